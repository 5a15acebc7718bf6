/*
 * Draws a command's icon in four sizes, each from scratch so that edges and text stay sharp, and
 * gathers them in one QIcon from which Qt picks the fitting one.
 */
#include "tool_icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ruvo {

QIcon ToolIcon(const QString& symbol, unsigned rgb) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // This overload ignores the alpha bits, so a plain 0xRRGGBB value is opaque.
        const QColor base = QColor::fromRgb(rgb);
        QLinearGradient gradient(0, 0, 0, size);
        gradient.setColorAt(0, base.lighter(135));
        gradient.setColorAt(1, base.darker(115));
        QPainterPath tile;
        // Margin and outline scale with the icon: 1 pixel at 16, 3 at 48.
        const qreal m = size / 16.0;
        tile.addRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), size / 5.0, size / 5.0);
        p.fillPath(tile, gradient);
        p.setPen(QPen(base.darker(150), m));
        p.drawPath(tile);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        // Two characters need a smaller font to fit side by side: 15 pixels instead of 24 at size
        // 48.
        font.setPixelSize(symbol.size() > 1 ? size * 5 / 16 : size / 2);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, symbol);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace ruvo
