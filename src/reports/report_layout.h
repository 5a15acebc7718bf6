#pragma once
// Band layout: fills the pages of a template from its datasets. Page header and column header
// repeat on every page, detail rows follow their master row (PID = ID), stretched bands grow with
// their wrapped texts, and a band that does not fit moves to the next page or, when it may split (or is
// taller than a page), continues there line by line. Runs twice so that [TotalPages#] is known.
// A data band's filter leaves out the rows it rejects; the aggregates of footers, summaries and page
// footers add up the rows as they print (page footers per page), so no dataset is walked twice.

#include "report_dataset.h"
#include "report_expression.h"
#include "report_template.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <vector>

namespace ruvo {

// One view on a page. `view` points into the template, which must outlive the laid-out report.
struct TPlacedView {
    const TReportView* view = nullptr;
    QRectF rect;       // layout units from the page's top left corner
    QStringList lines; // memo: the visual lines of this piece
    double lineHeight = 0;
    QImage image; // picture
    bool highlighted = false; // memo: its highlight condition held for this row

    const TReportFont& Font() const { return highlighted ? view->highlight.font : view->font; }
    QColor Fill() const { return highlighted && view->highlight.fill.isValid() ? view->highlight.fill : view->fill; }
};

struct TLaidOutPage {
    double widthMm = 210;
    double heightMm = 297;
    std::vector<TPlacedView> items;
};

struct TLaidOutReport {
    std::vector<TLaidOutPage> pages;
    // Expression errors and missing datasets, each once.
    QStringList messages;
};

struct TReportSources {
    QHash<QString, const TReportDataSet*> dataSets; // by user name
    const TReportVariables* variables = nullptr;
    QHash<QString, QImage> pictures; // replace the image of the picture views of these names
};

// Lays out every page of the template. Needs a QGuiApplication (fonts are measured).
TLaidOutReport LayOutReport(const TReportTemplate& tmpl, const TReportSources& sources);

} // namespace ruvo
