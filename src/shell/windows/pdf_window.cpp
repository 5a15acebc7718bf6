/*
 * Loads the PDF while the window is constructed and shows its pages one below the other, fitted to
 * the width. The constructor reports no failure, so callers ask Loaded afterwards, which is true
 * when the document's status is Ready.
 */
#include "pdf_window.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace ruvo {

TfrmPdfWindow::TfrmPdfWindow(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPdfView"));
    setWindowTitle(QFileInfo(path).fileName());
    document = new QPdfDocument(this);
    document->load(path);
    view = new QPdfView(this);
    view->setObjectName(QStringLiteral("pdfView"));
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    resize(900, 1000);
}

bool TfrmPdfWindow::Loaded() const { return document->status() == QPdfDocument::Status::Ready; }

} // namespace ruvo
