#pragma once
// Drawing laid-out report pages with QPainter: vector text in the embedded report fonts, frames,
// lines, shapes and pictures. The same painting goes to a PDF file and to a printer.

#include "report_layout.h"

#include <QString>

#include <memory>

class QGuiApplication;
class QPainter;
class QPagedPaintDevice;

namespace ruvo {

// Paints one page in device pixels at kReportDeviceDpi (the painter's transform maps them to its device).
void PaintReportPage(QPainter& painter, const TLaidOutPage& page);

// Writes the pages to a PDF file (fonts embedded as subsets). Throws Error when the file cannot be
// written or the report has no pages.
void WriteReportPdf(const TLaidOutReport& report, const QString& path, const QString& title = {});

// Paints the pages on a paged device at its own resolution, page size taken from each page: a printer
// of the desktop program, or a PDF writer. Throws Error when painting cannot start.
void PaintReport(const TLaidOutReport& report, QPagedPaintDevice& device);

// Rendering measures fonts, which needs a QGuiApplication. Headless callers (the command-line tool,
// tests, benchmarks) get one on the offscreen platform when none runs yet; null when one exists.
std::unique_ptr<QGuiApplication> EnsureReportGuiApplication();

} // namespace ruvo
