/*
 * Shows reports by one of three routes: a scratch PDF handed to the viewer, the modal designer on
 * the template, or pages painted on a printer. The printer and the scratch folder are created on
 * first use and then kept, so later runs reuse them.
 */
#include "report_windows.h"

#include "error.h"
#include "message_boxes.h"
#include "pdf_window.h"
#include "report_designer.h"
#include "report_renderer.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace ruvo {

TReportWindows::TReportWindows(QWidget* parent) : parent_(parent) {}
TReportWindows::~TReportWindows() = default;

void TReportWindows::Preview(TReportBase& report) {
    if (!previews_ || !previews_->isValid())
        previews_ = std::make_unique<QTemporaryDir>();
    const QString pdf = previews_->filePath(QFileInfo(report.TemplatePath()).completeBaseName() + QStringLiteral(".pdf"));
    report.ExportPdf(pdf);
    ShowPdf(pdf);
}

void TReportWindows::Design(TReportBase& report, const TReportMaker& remake) {
    TWindowInteraction ui(parent_);
    TfrmReportDesigner designer(report.TemplatePath(), remake, ui, parent_);
    // The designer needs ui in its constructor, so the parent can be switched to the designer only
    // once that exists.
    ui.SetParent(&designer);
    designer.exec();
}

void TReportWindows::ShowPdf(const QString& pdfPath) {
    if (viewer_)
        viewer_(pdfPath);
    else
        TfrmPDFReader::ShowPdf(pdfPath, TfrmPDFReader::Show, parent_);
}

bool TReportWindows::Print(const TLaidOutReport& report, bool askPrinter) {
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Cancelling the dialog ends the run before anything is painted, and false tells the caller
    // so.
    if (askPrinter && !withoutDialog_) {
        QPrintDialog dialog(printer_.get(), parent_);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    printer_->setFullPage(true);
    PaintReport(report, *printer_);
    return true;
}

void TReportWindows::SetPrinterForTests(std::unique_ptr<QPrinter> printer) {
    printer_ = std::move(printer);
    withoutDialog_ = true;
}

} // namespace ruvo
