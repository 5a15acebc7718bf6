#pragma once
// The report runs' windows in the desktop program: the preview, the PDF viewer and the printer. The
// report engine lays pages out without widgets; printing them on a real printer happens here.

#include "report_factory.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace ruvo {

class TReportWindows : public IReportWindows {
public:
    explicit TReportWindows(QWidget* parent = nullptr);
    ~TReportWindows() override;

    // The report rendered to a scratch PDF and shown in the PDF viewer.
    void Preview(TReportBase& report) override;
    // The designer window on the report's template, modal.
    void Design(TReportBase& report, const TReportMaker& remake) override;
    void ShowPdf(const QString& pdfPath) override;
    // The print dialog on the run's printer when asked, then the pages painted on that printer.
    bool Print(const TLaidOutReport& report, bool askPrinter) override;

    // Tests print to a file: the given printer is used and no dialog is shown.
    void SetPrinterForTests(std::unique_ptr<QPrinter> printer);
    // Where PDFs are shown instead of the modal reader (the main window's dialogs).
    void SetPdfViewer(std::function<void(const QString&)> viewer) { viewer_ = std::move(viewer); }
    QPrinter* Printer() const { return printer_.get(); }

private:
    QWidget* parent_;
    std::unique_ptr<QPrinter> printer_;
    bool withoutDialog_ = false;
    std::function<void(const QString&)> viewer_;
    std::unique_ptr<QTemporaryDir> previews_;
};

} // namespace ruvo
