/*
 * Shows a PDF in a maximised modal window or prints it without one, both starting from the static
 * ShowPdf. Printing loads the file at once and renders it page by page, while showing defers the
 * load until the window has appeared. The document is the shared state: the view, the page box and
 * the printing code read from it, so SetUp has to succeed before PrintTo has anything to print. A
 * replaceable factory, common to all windows, supplies the printer.
 */
#include "pdf_window.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// The function-local static is constructed on first use, so the factory can be set at any point of
// start-up. It stays empty until SetPrinterFactory fills it, and callers test for that.
TfrmPDFReader::PrinterFactory& Factory() {
    static TfrmPDFReader::PrinterFactory factory;
    return factory;
}

} // namespace

void TfrmPDFReader::SetPrinterFactory(PrinterFactory factory) { Factory() = std::move(factory); }

TfrmPDFReader::TfrmPDFReader(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPDFReader"));
    setWindowTitle(QStringLiteral("PDF 阅读器"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tlbTools_ = new QToolBar(QStringLiteral("工具栏"), this);
    tlbTools_->setObjectName(QStringLiteral("tlbTools"));
    tlbTools_->hide();

    document = new QPdfDocument(this);
    pdfReader = new QPdfView(this);
    pdfReader->setObjectName(QStringLiteral("pdfReader"));
    pdfReader->setDocument(document);
    pdfReader->setPageMode(QPdfView::PageMode::MultiPage);
    pdfReader->setZoomMode(QPdfView::ZoomMode::FitToWidth);

    viewerBar = new QToolBar(this);
    viewerBar->setObjectName(QStringLiteral("pdfReaderTools"));
    auto* prev = viewerBar->addAction(QStringLiteral("上一页"));
    page_ = new QSpinBox(viewerBar);
    page_->setObjectName(QStringLiteral("pdfPage"));
    page_->setMinimum(1);
    page_->setMaximum(1);
    viewerBar->addWidget(page_);
    pages_ = new QLabel(QStringLiteral(" / 0 "), viewerBar);
    viewerBar->addWidget(pages_);
    auto* next = viewerBar->addAction(QStringLiteral("下一页"));
    viewerBar->addSeparator();
    auto* zoomOut = viewerBar->addAction(QStringLiteral("缩小"));
    auto* zoomIn = viewerBar->addAction(QStringLiteral("放大"));
    auto* fitWidth = viewerBar->addAction(QStringLiteral("适合宽度"));
    auto* fitPage = viewerBar->addAction(QStringLiteral("适合页面"));
    viewerBar->addSeparator();
    auto* print = viewerBar->addAction(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("pdfPrint"));
    layout->addWidget(tlbTools_);
    layout->addWidget(viewerBar);
    layout->addWidget(pdfReader, 1);

    QPdfPageNavigator* nav = pdfReader->pageNavigator();
    // Page numbers are zero-based here and one-based in the page box. The range check makes
    // "previous" on the first page, "next" on the last and any jump in an empty document do
    // nothing.
    auto jump = [this, nav](int page) {
        if (page >= 0 && page < document->pageCount())
            nav->jump(page, {}, nav->currentZoom());
    };
    connect(prev, &QAction::triggered, this, [nav, jump] { jump(nav->currentPage() - 1); });
    connect(next, &QAction::triggered, this, [nav, jump] { jump(nav->currentPage() + 1); });
    // editingFinished fires when the user completes an entry, not on setValue(), so the update
    // made by UpdatePage cannot trigger another jump.
    connect(page_, &QSpinBox::editingFinished, this, [this, jump] { jump(page_->value() - 1); });
    connect(nav, &QPdfPageNavigator::currentPageChanged, this, [this] { UpdatePage(); });
    connect(document, &QPdfDocument::pageCountChanged, this, [this] { UpdatePage(); });
    auto zoomBy = [this](double factor) {
        // QPdfView applies its zoom factor only in Custom mode, so a fit mode has to be left
        // first. The clamp holds the factor between 0.1 and 10: zooming in from 9 would give 11.25
        // and stops at 10.
        pdfReader->setZoomMode(QPdfView::ZoomMode::Custom);
        pdfReader->setZoomFactor(std::clamp(pdfReader->zoomFactor() * factor, 0.1, 10.0));
    };
    connect(zoomOut, &QAction::triggered, this, [zoomBy] { zoomBy(1 / 1.25); });
    connect(zoomIn, &QAction::triggered, this, [zoomBy] { zoomBy(1.25); });
    connect(fitWidth, &QAction::triggered, this, [this] { pdfReader->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    connect(fitPage, &QAction::triggered, this, [this] { pdfReader->setZoomMode(QPdfView::ZoomMode::FitInView); });
    connect(print, &QAction::triggered, this, [this] { PrintWithDialog(); });
    resize(1000, 800);
}

TfrmPDFReader::~TfrmPDFReader() { document->close(); }

void TfrmPDFReader::UpdatePage() {
    const int count = document->pageCount();
    // The maximum is set before the value because a spin box cuts values to its range. On the
    // fifth of 12 pages the box gets maximum 12 and value 5. An empty document keeps the range 1
    // to 1 while the label says 0.
    page_->setMaximum(std::max(count, 1));
    page_->setValue(pdfReader->pageNavigator()->currentPage() + 1);
    pages_->setText(QStringLiteral(" / %1 ").arg(count));
}

bool TfrmPDFReader::ShowPdf(const QString& path, unsigned char mode, QWidget* parent) {
    if (!QFileInfo(path).isFile())
        return false;
    TfrmPDFReader window(parent);
    window.path_ = path;
    window.mode_ = mode;
    if (mode == Print) {
        // Printing needs no window: open, render, done.
        if (!window.SetUp(path))
            return false;
        std::unique_ptr<QPrinter> printer = Factory() ? Factory()() : std::make_unique<QPrinter>(QPrinter::HighResolution);
        // A factory may return a null printer, which counts as a failed print.
        return printer && window.PrintTo(*printer);
    }
    if (parent) {
        QRect r(QPoint(), window.size());
        r.moveCenter(parent->frameGeometry().center());
        window.move(r.topLeft());
    }
    // The size and position set before this are what the window falls back to when the user leaves
    // the maximised state.
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return window.exec() == QDialog::Accepted;
}

void TfrmPDFReader::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can receive further show events, for instance after being hidden. Without this flag
    // each would reload the file and throw the reader back to page one.
    if (started_)
        return;
    started_ = true;
    // The file opens once the window is on screen, so a large file does not hold up showing it.
    QTimer::singleShot(0, this, [this] {
        if (mode_ == Show)
            SetUp(path_);
    });
}

// Whatever was open is closed first, so a failed load leaves the viewer empty rather than on the
// old file. The stored path also supplies the print job's name in PrintTo.
bool TfrmPDFReader::SetUp(const QString& path) {
    path_ = path;
    document->close();
    if (document->load(path) != QPdfDocument::Error::None)
        return false;
    tlbTools_->hide();
    pdfReader->pageNavigator()->jump(0, {}, pdfReader->zoomFactor());
    UpdatePage();
    return true;
}

bool TfrmPDFReader::PrintTo(QPrinter& printer) {
    const int count = document->pageCount();
    if (count <= 0)
        return false;
    printer.setDocName(QFileInfo(path_).fileName());
    int from = 0, to = count - 1;
    // A chosen range is turned into zero-based indexes inside the document. In a 10-page file, 3
    // to 5 gives 2 to 4 and 8 to 20 gives 7 to 9. An end before the start is raised to the start,
    // so one page is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage() - 1, 0, count - 1);
        to = std::clamp(printer.toPage() - 1, from, count - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = from; i <= to; ++i) {
        // painter.begin() has already opened the first sheet, so a new one is requested only from
        // the second page on. Otherwise the job would start with a blank sheet.
        if (i > from && !printer.newPage())
            return false;
        // Each page as an image at the printer's resolution, fitted into the printable area.
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        const QSizeF pts = document->pagePointSize(i);
        // An empty page size would divide by zero below. The page is skipped, but its sheet has
        // been opened already.
        if (pts.isEmpty())
            continue;
        // The smaller ratio fits the whole page and keeps its proportions. A 600 x 800 point page
        // on a 4800 x 6600 pixel area has ratios 8 and 8.25, so it is drawn at 4800 x 6400.
        const double scale = std::min(area.width() / pts.width(), area.height() / pts.height());
        const QSizeF target = pts * scale;
        // Rendered at no more than 300 dpi: a 1200 dpi page image would take half a gigabyte.
        const double dpi = std::min<double>(printer.resolution(), 300);
        // A point is 1/72 inch, so at 300 dpi that 600 x 800 page is rendered as 2500 x 3333
        // pixels. drawImage then stretches the image to the target size.
        const QImage image = document->render(i, (pts * (dpi / 72.0)).toSize());
        if (image.isNull())
            return false;
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
    }
    return painter.end();
}

void TfrmPDFReader::PrintWithDialog() {
    if (document->pageCount() <= 0)
        return;
    std::unique_ptr<QPrinter> printer = Factory() ? Factory()() : std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The print dialog appears only when no factory is set. The range picked there is stored in
    // the printer, which is how it reaches PrintTo.
    if (!Factory()) {
        QPrintDialog dialog(printer.get(), this);
        dialog.setMinMax(1, document->pageCount());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintTo(*printer);
}

} // namespace ruvo
