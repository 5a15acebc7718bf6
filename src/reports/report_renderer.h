#pragma once
// Drawing laid-out report pages with QPainter: vector text in the embedded report fonts, frames,
// lines, shapes and pictures. The same painting goes to a PDF file and to a printer.

#include "report_layout.h"

#include <QString>

#include <memory>

class QGuiApplication;
class QPainter;
class QPrinter;

namespace ruvo {

// Paints one page in device pixels at kReportDeviceDpi (the painter's transform maps them to its device).
void PaintReportPage(QPainter& painter, const TLaidOutPage& page);

// Writes the pages to a PDF file (fonts embedded as subsets). Throws Error when the file cannot be
// written or the report has no pages.
void WriteReportPdf(const TLaidOutReport& report, const QString& path, const QString& title = {});

// Prints the pages on `printer` (any output format it is set to), page size taken from each page.
// Throws Error when printing cannot start.
void PrintReport(const TLaidOutReport& report, QPrinter& printer);

// Rendering measures fonts, which needs a QGuiApplication. Headless callers (the command-line tool,
// tests, benchmarks) get one on the offscreen platform when none runs yet; null when one exists.
std::unique_ptr<QGuiApplication> EnsureReportGuiApplication();

} // namespace ruvo
