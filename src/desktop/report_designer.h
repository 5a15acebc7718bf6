#pragma once
// The report designer of the customisation state: the template's text in an editor with a live
// preview beside it. A pause in typing renders the edited text on a worker thread; saving replaces
// the template atomically and refuses a text that does not parse, naming its line and column.

#include "report_factory.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QPushButton;
class QThread;

namespace ruvo {

class IUserInteraction;

class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    // `remake` gives a report configured for the run (tables, project, section) for every preview;
    // it must stay callable while the window lives.
    TfrmReportDesigner(const QString& templatePath, TReportMaker remake, IUserInteraction& ui,
                       QWidget* parent = nullptr);
    ~TfrmReportDesigner() override;

    // Parses and writes the edited text over the template; false after a message when the text does
    // not parse or the file cannot be written.
    bool Save();
    // Renders the edited text now (or as soon as the render under way ends).
    void RenderNow();
    bool Modified() const { return modified_; }
    // The last preview that rendered: its PDF and its pages (0 before the first).
    QString PreviewPdf() const { return previewPdf_; }
    int PreviewPages() const { return previewPages_; }
    // How long typing must pause before the preview follows.
    static constexpr int kPauseMs = 600;

    QPlainTextEdit* memTemplate = nullptr;
    QPdfView* pdfPreview = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

Q_SIGNALS:
    // After each finished render: the pages written, or 0 with the reason in `error`.
    void previewFinished(int pages, const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QByteArray EditedBytes() const;
    void StartRender();
    void RenderDone();
    bool AskToKeepChanges();

    QString templatePath_;
    TReportMaker remake_;
    IUserInteraction& ui_;
    QTemporaryDir scratch_;
    QTimer pause_;
    QPdfDocument* document_ = nullptr;
    QThread* worker_ = nullptr;
    struct RenderResult;
    std::shared_ptr<RenderResult> running_;
    bool pending_ = false;
    bool modified_ = false;
    int renders_ = 0;
    QString previewPdf_;
    int previewPages_ = 0;
};

} // namespace ruvo
