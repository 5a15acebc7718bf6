/*
 * Wraps a Qt PDF view in a dialog that either becomes a plain child filling a panel or stays a
 * window of its own. Both factories build the same dialog, view and document first and differ only
 * in how they parent and flag the dialog. Loading and unloading keep the stored path in step with
 * the document. View and document are children of the dialog, so they live exactly as long as it
 * does.
 */
#include "pdf_control.h"

#include "error.h"

#include <QDialog>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// None and Unknown leave the switch and share the general text at the end, as would a value
// outside the listed ones.
QString ReasonOf(QPdfDocument::Error e) {
    switch (e) {
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("文件不存在");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("不是有效的PDF文件");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("文件有密码保护");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("不支持的加密方式");
    case QPdfDocument::Error::DataNotYetAvailable: return QStringLiteral("文件未读完");
    case QPdfDocument::Error::None: break;
    case QPdfDocument::Error::Unknown: break;
    }
    return QStringLiteral("未知错误");
}

} // namespace

struct TPDFControl::Impl {
    QPointer<QDialog> form; // owned here unless a panel took it as its child
    bool embedded = false;
    QPdfView* view = nullptr;
    QPdfDocument* document = nullptr;
    QString path;
};

TPDFControl::TPDFControl() : d(std::make_unique<Impl>()) {
    d->form = new QDialog;
    d->form->setObjectName(QStringLiteral("FrmPDF"));
    d->form->setWindowTitle(QStringLiteral("FrmPDF"));
    d->form->resize(1289, 636);
    d->document = new QPdfDocument(d->form);
    d->view = new QPdfView(d->form);
    d->view->setObjectName(QStringLiteral("PDF"));
    d->view->setDocument(d->document);
    d->view->setPageMode(QPdfView::PageMode::MultiPage);
    d->view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    auto* layout = new QVBoxLayout(d->form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
}

// A panel or main window that owns the form may have deleted it already. The QPointer is then
// null, and the document, a child of the form, is gone too, so it is touched only inside this
// check.
TPDFControl::~TPDFControl() {
    if (d->form) {
        d->document->close();
        delete d->form.data();
    }
}

std::unique_ptr<TPDFControl> TPDFControl::CreateEmbedded(QWidget& panel) {
    std::unique_ptr<TPDFControl> c(new TPDFControl);
    c->d->embedded = true;
    QDialog* form = c->d->form;
    // Passing Qt::Widget drops the dialog's window flag, which turns the form into an ordinary
    // child of the panel. Re-parenting also hides a widget, hence the explicit show() below.
    form->setParent(&panel, Qt::Widget);
    auto* layout = panel.layout();
    if (!layout) {
        layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(form);
    form->show();
    return c;
}

std::unique_ptr<TPDFControl> TPDFControl::CreateStandalone(bool bordered, QWidget* mainWindow) {
    std::unique_ptr<TPDFControl> c(new TPDFControl);
    QDialog* form = c->d->form;
    // The one-argument setParent would clear the window type and embed the form, so the flags are
    // passed along.
    if (mainWindow)
        form->setParent(mainWindow, form->windowFlags());
    Qt::WindowFlags flags = Qt::Dialog;
    if (!bordered)
        flags |= Qt::FramelessWindowHint;
    form->setWindowFlags(flags);
    form->setSizeGripEnabled(bordered);
    if (mainWindow) {
        // With a form of 1289 x 636 and a main window centred on (960, 540), the top left corner
        // becomes (316, 223).
        QRect r(QPoint(), form->size());
        r.moveCenter(mainWindow->frameGeometry().center());
        form->move(r.topLeft());
    }
    return c;
}

void TPDFControl::LoadDocument(const QString& path) {
    // The path is cleared before loading and set again only on success. After a failure
    // DocumentPath() is therefore empty and the previous file is closed as well.
    d->path.clear();
    d->document->close();
    const QPdfDocument::Error e = d->document->load(path);
    if (e != QPdfDocument::Error::None) {
        d->document->close();
        throw Error(QStringLiteral("无法打开PDF文件“%1”：%2").arg(QFileInfo(path).fileName(), ReasonOf(e)));
    }
    d->path = path;
    d->view->pageNavigator()->jump(0, {}, d->view->zoomFactor());
}

void TPDFControl::UnloadDocument() {
    d->document->close();
    d->path.clear();
}

// Blocks in exec() until the window closes. An embedded viewer, or one whose form is already gone,
// returns at once.
void TPDFControl::ShowModalViewer() {
    if (d->form && !d->embedded)
        d->form->exec();
}

QWidget* TPDFControl::Form() const { return d->form; }
QPdfView* TPDFControl::View() const { return d->view; }
QPdfDocument* TPDFControl::Document() const { return d->document; }
QString TPDFControl::DocumentPath() const { return d->path; }

} // namespace ruvo
