/*
 * Turns laid-out pages into QPainter calls. PaintReportPage scales each item's rectangle to device
 * pixels and passes it to the painting code for its kind, in list order, so later items cover
 * earlier ones. WriteReportPdf and PaintReport share that painting: the first gives its writer the
 * matching resolution, the second scales the painter to its device. Both set a page's layout
 * before starting that page. Items point into the template, which must stay alive while painting,
 * and fonts need the application that EnsureReportGuiApplication can provide.
 */
#include "report_renderer.h"

#include "atomic_file.h"
#include "error.h"
#include "report_fonts.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>

namespace ruvo {

namespace {

// Layout units to device pixels. Gaps, line spacing and frame widths need this factor just as
// rectangles do.
constexpr double S = kReportDeviceScale;

QRectF Device(const QRectF& r) { return QRectF(r.x() * S, r.y() * S, r.width() * S, r.height() * S); }

// Thin frames are raised to one device pixel so they stay visible. The square cap runs half a pen
// width past each end, which closes the corners where separately drawn sides meet.
QPen FramePen(const TReportFrame& f) {
    QPen pen(f.color);
    pen.setWidthF(std::max(1.0, f.width * S));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// QPageSize gets the portrait size and the orientation turns it: a 297 x 210 mm page becomes 210 x
// 297 with Landscape. Margins are zero because item positions count from the corner of the paper.
QPageLayout LayoutFor(const TLaidOutPage& page) {
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void PaintFrame(QPainter& p, const QRectF& r, const TReportFrame& f) {
    if (!f.sides || !f.color.isValid())
        return;
    p.setPen(FramePen(f));
    if (f.sides & TReportFrame::Left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.sides & TReportFrame::Right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (f.sides & TReportFrame::Top)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.sides & TReportFrame::Bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Paints fill, then text, then frame, so that the fill cannot cover the inner half of the frame
// lines.
void PaintMemo(QPainter& p, const TPlacedView& item, const QRectF& r) {
    const TReportView& v = *item.view;
    if (const QColor fill = item.Fill(); fill.isValid())
        p.fillRect(r, fill);
    if (!item.lines.isEmpty()) {
        const QFont font = ReportQFont(item.Font());
        const QFontMetricsF fm(font);
        const QRectF inner = r.adjusted(v.gapX * S, v.gapY * S, -v.gapX * S, -v.gapY * S);
        const double lh = item.lineHeight * S;
        // No spacing counts after the last line: three lines of 20 pixels with a spacing of 2 take
        // 58, not 60.
        const double textHeight = item.lines.size() * lh - v.lineSpacing * S;
        double y = inner.top();
        // Text taller than the box gets a negative offset when centred: 58 pixels in 40 start 9
        // above the inner top, so both ends overflow equally. Bottom alignment lets it overflow at
        // the top only.
        if (v.vAlign == TVAlign::Center)
            y += (inner.height() - textHeight) / 2;
        else if (v.vAlign == TVAlign::Bottom)
            y = inner.bottom() - textHeight;
        // Widths are measured once here, for the clip decision and again for the alignment of each
        // line.
        double widest = 0;
        std::vector<double> advances;
        advances.reserve(std::size_t(item.lines.size()));
        for (const QString& line : item.lines) {
            advances.push_back(fm.horizontalAdvance(line));
            widest = std::max(widest, advances.back());
        }
        // Text that overflows its box is cut at the box, as on screen; most texts fit and skip the clip.
        const bool clip = textHeight > inner.height() + 1 || widest > inner.width() + 1;
        if (clip) {
            p.save();
            // The clip is the whole box, not the inner one, so long text may still use the gaps.
            p.setClipRect(r);
        }
        p.setFont(font);
        p.setPen(item.Font().color);
        for (qsizetype i = 0; i < item.lines.size(); ++i) {
            const double adv = advances[std::size_t(i)];
            double x = inner.left();
            if (v.hAlign == THAlign::Right)
                x = inner.right() - adv;
            else if (v.hAlign == THAlign::Center)
                x = inner.left() + (inner.width() - adv) / 2;
            // drawText takes the baseline, hence the ascent added to the top of the line.
            p.drawText(QPointF(x, y + double(i) * lh + fm.ascent()), item.lines[i]);
        }
        if (clip)
            p.restore();
    }
    // Drawn after the clip is restored; inside it, the outer half of each frame line would be
    // lost.
    PaintFrame(p, r, v.frame);
}

void PaintShape(QPainter& p, const TReportView& v, const QRectF& r) {
    p.setPen(v.frame.color.isValid() ? FramePen(v.frame) : QPen(Qt::NoPen));
    p.setBrush(v.fill.isValid() ? QBrush(v.fill) : QBrush(Qt::NoBrush));
    switch (v.shape) {
    case TShapeKind::Rectangle:
        p.drawRect(r);
        break;
    case TShapeKind::RoundRectangle: {
        // An eighth of the shorter side: a 200 x 80 box gets corners of radius 10.
        const double radius = std::min(r.width(), r.height()) / 8;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case TShapeKind::Ellipse:
        p.drawEllipse(r);
        break;
    case TShapeKind::Triangle: {
        const QPointF pts[] = {QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(pts, 3);
        break;
    }
    case TShapeKind::Diagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case TShapeKind::Diagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    // The painter is shared by the whole page, so the brush is not left set for the items that
    // follow.
    p.setBrush(Qt::NoBrush);
}

// Without stretching, one image pixel counts as one layout unit, placed at the top left and cut at
// the box. With keepAspect the image is fitted and centred: 400 x 200 in a 300 x 300 box becomes
// 300 x 150, 75 below the top. Otherwise it fills the box, distorted if need be.
void PaintPicture(QPainter& p, const TPlacedView& item, const QRectF& r) {
    const TReportView& v = *item.view;
    if (!item.image.isNull() && r.width() > 0 && r.height() > 0) {
        QRectF target = r;
        if (!v.stretchPicture) {
            target.setSize(QSizeF(item.image.width() * S, item.image.height() * S));
        } else if (v.keepAspect) {
            const QSizeF size = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(r.left() + (r.width() - size.width()) / 2, r.top() + (r.height() - size.height()) / 2,
                            size.width(), size.height());
        }
        p.save();
        p.setClipRect(r);
        p.drawImage(target, item.image);
        p.restore();
    }
    PaintFrame(p, r, v.frame);
}

} // namespace

void PaintReportPage(QPainter& painter, const TLaidOutPage& page) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TPlacedView& item : page.items) {
        const QRectF r = Device(item.rect);
        switch (item.view->kind) {
        case TViewKind::Memo:
            PaintMemo(painter, item, r);
            break;
        case TViewKind::Line:
            if (item.view->frame.color.isValid()) {
                painter.setPen(FramePen(item.view->frame));
                painter.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
            }
            break;
        case TViewKind::Shape:
            PaintShape(painter, *item.view, r);
            break;
        case TViewKind::Picture:
            PaintPicture(painter, item, r);
            break;
        }
    }
}

void WriteReportPdf(const TLaidOutReport& report, const QString& path, const QString& title) {
    if (report.pages.empty())
        throw Error(QStringLiteral("报表没有页面，无法生成 %1").arg(path));
    // The PDF is made in memory and then replaces the file whole: a failed or killed run never leaves
    // half a report where the old one was.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At this resolution one painter unit is one device pixel, so the pages need no transform
        // here.
        writer.setResolution(int(kReportDeviceDpi));
        writer.setCreator(QStringLiteral("ruvo"));
        writer.setTitle(title);
        writer.setPageLayout(LayoutFor(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
        for (std::size_t i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                // The layout applies to the page that newPage starts, so it must be set first;
                // this lets page sizes differ within a report.
                writer.setPageLayout(LayoutFor(report.pages[i]));
                writer.newPage();
            }
            PaintReportPage(painter, report.pages[i]);
        }
        // Ending the painter completes the PDF, so the buffer is read only after this.
        if (!painter.end())
            throw Error(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    }
    if (buffer.data().isEmpty())
        throw Error(QStringLiteral("无法写入 PDF 文件 %1").arg(path));
    ReplaceFileContents(path, buffer.data());
}

void PaintReport(const TLaidOutReport& report, QPagedPaintDevice& device) {
    if (report.pages.empty())
        throw Error(QStringLiteral("报表没有页面，无法打印"));
    device.setPageLayout(LayoutFor(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("打印机无法开始打印"));
    // A device with twice kReportDeviceDpi gives a scale of 2. The horizontal resolution serves
    // both axes.
    const double scale = device.logicalDpiX() / kReportDeviceDpi;
    for (std::size_t i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(LayoutFor(report.pages[i]));
            device.newPage();
        }
        // Without the reset the scales would multiply from page to page: 2, then 4, then 8.
        painter.resetTransform();
        painter.scale(scale, scale);
        PaintReportPage(painter, report.pages[i]);
    }
    painter.end();
}

// The caller owns the result and must keep it for as long as it measures or paints text.
std::unique_ptr<QGuiApplication> EnsureReportGuiApplication() {
    if (QCoreApplication::instance())
        return nullptr;
    // An explicitly chosen platform or an available display is respected; offscreen is only the
    // fallback.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "ruvo";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    // A caller that keeps the application in a static destroys it at exit, in the reverse order of
    // construction. Qt's font cache is made on the first use of a font; made now, before the caller's
    // static is complete, it outlives the application, which then empties it (made later, it would be
    // gone first and its font engines would never be freed).
    (void)QFontMetrics(QFont()).height();
    return app;
}

} // namespace ruvo
