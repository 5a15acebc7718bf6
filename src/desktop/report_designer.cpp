/*
 * Edits a report template as text beside a PDF preview of what it prints, in one dialog. Typing
 * restarts a pause timer; when it runs out, the text is parsed on the window's thread and, if well
 * formed, written to a scratch copy that a worker thread exports to PDF. One render runs at a
 * time, and requests arriving meanwhile collapse into a single follow-up that takes the text as it
 * is then. The template's own file changes only on saving, which repeats the parse and refuses a
 * faulty text. Closing by button, window frame or Escape passes the same question about unsaved
 * changes.
 */
#include "report_designer.h"

#include "atomic_file.h"
#include "error.h"
#include "gbk_codec.h"
#include "report_template.h"
#include "user_interaction.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvo {
namespace {

// A new template: one empty A4 page, so that the preview has something to show from the start.
const char kEmptyTemplate[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Top="20" Height="40" Width="718">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="718" Height="24" Text="" Font.Name="宋体" Font.Height="-16"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

// The GBK family in the declaration: the text is stored in that code page.
bool DeclaresGbk(const QString& text) {
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the first 200 characters are searched, so the declaration has to stand at the start.
    // The encoding name is compared in lower case: encoding="GB2312" gives gb2312 and counts as
    // GBK, while utf-8 or no declaration gives false.
    const auto m = decl.match(text.left(200));
    if (!m.hasMatch())
        return false;
    const QString enc = m.captured(1).toLower();
    return enc == u"gbk" || enc == u"gb2312" || enc == u"gb18030" || enc == u"cp936";
}

// The declaration is read through Latin-1, which maps each byte to one character and so cannot
// fail before the real encoding is known.
QString TemplateText(const QByteArray& bytes) {
    if (DeclaresGbk(QString::fromLatin1(bytes.left(200))))
        return gbk::Decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    // Undeclared GBK files exist (saved by hand), as the report reader also accepts.
    return utf8.hasError() ? gbk::Decode(bytes) : text;
}

} // namespace

// Shared by the window and the worker. The worker fills in pages and error, and the window reads
// them only after waiting for the thread to end, so no lock is needed.
struct TfrmReportDesigner::RenderResult {
    std::unique_ptr<TReportBase> report;
    QString pdf;
    int pages = 0;
    QString error;
};

TfrmReportDesigner::TfrmReportDesigner(const QString& templatePath, TReportMaker remake, IUserInteraction& ui,
                                       QWidget* parent)
    : QDialog(parent), templatePath_(templatePath), remake_(std::move(remake)), ui_(ui) {
    setObjectName(QStringLiteral("frmReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(templatePath).fileName());
    setSizeGripEnabled(true);
    resize(1280, 800);

    memTemplate = new QPlainTextEdit(this);
    memTemplate->setObjectName(QStringLiteral("memTemplate"));
    memTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    memTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    document_ = new QPdfDocument(this);
    pdfPreview = new QPdfView(this);
    pdfPreview->setObjectName(QStringLiteral("pdfPreview"));
    pdfPreview->setDocument(document_);
    pdfPreview->setPageMode(QPdfView::PageMode::MultiPage);
    pdfPreview->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(memTemplate);
    split->addWidget(pdfPreview);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Where the cursor is, to find what an error message names.
    auto* place = new QLabel(this);
    place->setObjectName(QStringLiteral("lblCursor"));
    connect(memTemplate, &QPlainTextEdit::cursorPositionChanged, place, [this, place] {
        const QTextCursor c = memTemplate->textCursor();
        place->setText(QStringLiteral("第 %1 行，第 %2 列").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(place);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    // Loaded before textChanged is connected below, so filling the editor neither counts as an
    // edit nor starts the timer.
    QFile f(templatePath_);
    if (f.open(QIODevice::ReadOnly))
        memTemplate->setPlainText(TemplateText(f.readAll()));
    else
        memTemplate->setPlainText(QString::fromUtf8(kEmptyTemplate));

    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &TfrmReportDesigner::StartRender);
    // Starting a running single-shot timer restarts it, so a burst of typing leads to one render,
    // kPauseMs after the last change.
    connect(memTemplate, &QPlainTextEdit::textChanged, this, [this] {
        modified_ = true;
        pause_.start();
    });
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // A template that could not be opened starts as modified, so closing the window untouched
    // still offers to save the initial text.
    modified_ = !f.isOpen();
    // The first preview as soon as the event loop runs.
    QTimer::singleShot(0, this, &TfrmReportDesigner::StartRender);
}

TfrmReportDesigner::~TfrmReportDesigner() {
    // The render works on this window's scratch folder and on the run's tables.
    if (worker_) {
        // Waiting here, before the members are destroyed, keeps the scratch folder alive while the
        // worker writes to it; a QThread must also not be deleted while it runs.
        worker_->wait();
        delete worker_;
    }
}

// The encoding follows the declaration as it stands in the editor now, not the one the file was
// loaded with. Changing encoding="gbk" to "utf-8" therefore changes the stored bytes too, and an
// undeclared GBK file comes out as UTF-8.
QByteArray TfrmReportDesigner::EditedBytes() const {
    const QString text = memTemplate->toPlainText();
    return DeclaresGbk(text) ? gbk::Encode(text) : text.toUtf8();
}

// Stopping the timer avoids a second render of the same text when the pause would have run out.
void TfrmReportDesigner::RenderNow() {
    pause_.stop();
    StartRender();
}

void TfrmReportDesigner::StartRender() {
    // Only a flag is kept, not the text: ten requests during one render cause one more render,
    // started by RenderDone.
    if (worker_) {
        pending_ = true;
        return;
    }
    pending_ = false;
    const QByteArray bytes = EditedBytes();
    const QString name = QFileInfo(templatePath_).fileName();
    // Parsing first reports a faulty template at once with its line and column, without building a
    // report or starting a thread. The preview already shown stays.
    try {
        (void)ReadReportTemplate(bytes, name);
    } catch (const TTemplateError& e) {
        lblStatus->setText(QStringLiteral("第 %1 行第 %2 列：%3").arg(e.Line()).arg(e.Column()).arg(e.Reason()));
        Q_EMIT previewFinished(0, e.Message());
        return;
    }
    if (!scratch_.isValid()) {
        lblStatus->setText(QStringLiteral("无法建立预览的临时文件夹"));
        Q_EMIT previewFinished(0, lblStatus->text());
        return;
    }
    // Each render in a folder of its own: the viewer may still hold the previous file. The template
    // keeps its file name, which some forms are recognised by.
    ++renders_;
    const QString folder = scratch_.filePath(QString::number(renders_));
    auto result = std::make_shared<RenderResult>();
    try {
        if (!QDir().mkpath(folder))
            throw Error(QStringLiteral("无法建立预览的临时文件夹"));
        const QString copy = folder + u'/' + name;
        ReplaceFileContents(copy, bytes);
        // The report is made on the window's thread; only its export runs in the worker.
        result->report = remake_();
        result->report->SetTemplatePath(copy);
        result->pdf = folder + QStringLiteral("/preview.pdf");
    } catch (const std::exception& e) {
        lblStatus->setText(QString::fromUtf8(e.what()));
        Q_EMIT previewFinished(0, lblStatus->text());
        return;
    }
    lblStatus->setText(QStringLiteral("正在生成预览…"));
    running_ = result;
    // The lambda holds its own reference to the result and does not touch the window. Exceptions
    // are turned into text because one leaving the thread function would end the program.
    worker_ = QThread::create([result] {
        try {
            result->pages = result->report->ExportPdf(result->pdf);
        } catch (const std::exception& e) {
            result->error = QString::fromUtf8(e.what());
        }
        // Released inside the worker, so the report is gone before RenderDone can start the next
        // one.
        result->report.reset();
    });
    connect(worker_, &QThread::finished, this, &TfrmReportDesigner::RenderDone, Qt::QueuedConnection);
    worker_->start();
}

void TfrmReportDesigner::RenderDone() {
    if (!worker_)
        return;
    // The finished signal comes slightly before the thread has really ended, so the wait must
    // precede the delete.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    const std::shared_ptr<RenderResult> result = std::move(running_);
    if (result->error.isEmpty() && result->pages > 0) {
        const QString old = previewPdf_;
        // The viewer lets go of the old PDF and loads the new one before the old folder is removed
        // below, since an open file can block its deletion.
        document_->close();
        document_->load(result->pdf);
        previewPdf_ = result->pdf;
        previewPages_ = result->pages;
        lblStatus->setText(QStringLiteral("预览：共 %1 页").arg(result->pages));
        if (!old.isEmpty())
            QDir(QFileInfo(old).path()).removeRecursively();
    } else {
        lblStatus->setText(result->error.isEmpty() ? QStringLiteral("报表没有内容") : result->error);
    }
    Q_EMIT previewFinished(result->error.isEmpty() ? result->pages : 0, result->error);
    // worker_ is already null here, so this call starts a render instead of setting the flag
    // again.
    if (pending_)
        StartRender();
}

bool TfrmReportDesigner::Save() {
    const QByteArray bytes = EditedBytes();
    const QString name = QFileInfo(templatePath_).fileName();
    try {
        (void)ReadReportTemplate(bytes, name);
    } catch (const TTemplateError& e) {
        ui_.ShowInfo(QStringLiteral("报表模板“%1”有错误，未保存：第 %2 行第 %3 列：%4")
                         .arg(name)
                         .arg(e.Line())
                         .arg(e.Column())
                         .arg(e.Reason()),
                     QStringLiteral("提示"));
        QTextCursor at(memTemplate->document()->findBlockByNumber(e.Line() - 1));
        at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, e.Column() - 1));
        memTemplate->setTextCursor(at);
        return false;
    }
    try {
        ReplaceFileContents(templatePath_, bytes);
    } catch (const Error& e) {
        ui_.ShowInfo(QStringLiteral("报表模板“%1”保存失败：%2").arg(name, e.Message()), QStringLiteral("提示"));
        return false;
    }
    modified_ = false;
    lblStatus->setText(QStringLiteral("已保存：") + QDir::toNativeSeparators(templatePath_));
    return true;
}

// True means the window may close. A failed save counts like Cancel, so the edits stay open in the
// editor.
bool TfrmReportDesigner::AskToKeepChanges() {
    if (!modified_)
        return true;
    switch (ui_.AskYesNoCancel(QStringLiteral("报表模板“%1”已修改，是否保存？").arg(QFileInfo(templatePath_).fileName()),
                               QStringLiteral("提示"))) {
    case TButton::Yes:
        return Save();
    case TButton::No:
        return true;
    default:
        return false;
    }
}

void TfrmReportDesigner::closeEvent(QCloseEvent* event) {
    if (!AskToKeepChanges()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject() on a visible dialog, which would ask again if the flag
    // were still set.
    modified_ = false;
    QDialog::closeEvent(event);
}

// Escape arrives here directly, without a close event, so the question has to be asked here as
// well.
void TfrmReportDesigner::reject() {
    if (!AskToKeepChanges())
        return;
    modified_ = false;
    QDialog::reject();
}

} // namespace ruvo
