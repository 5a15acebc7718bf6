/*
 * Puts a frameless splash window in the middle of the primary screen and paints it in one of two
 * ways: the supplied picture, or a gradient with a wave and the title. Which one is settled in the
 * constructor by whether the image data decodes.
 */
#include "start_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ruvo {

TfrmStart::TfrmStart(const QByteArray& image, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), title_(title) {
    setObjectName(QStringLiteral("frmStart"));
    setFixedSize(420, 260);
    // Empty or undecodable data leaves the pixmap null, and paintEvent then draws its own
    // background.
    picture_.loadFromData(image);
    lblStarting = new QLabel(QStringLiteral("正在启动程序..."), this);
    lblStarting->setObjectName(QStringLiteral("lblStarting"));
    lblStarting->hide();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmStart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) {
        // The picture is stretched to the window, whatever its proportions.
        p.drawPixmap(rect(), picture_);
        return;
    }
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1e, 0x5a, 0x96));
    sky.setColorAt(1, QColor(0x7f, 0xb8, 0xe0));
    p.fillRect(rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // A line of water along the bottom.
    QPainterPath wave;
    wave.moveTo(0, height() - 60);
    // The control points alternate 10 pixels below and above the base line. At height 260 the base
    // is 200 and the controls 210 and 190, so the curve swings between 205 and 195.
    for (int x = 0; x <= width(); x += 30)
        wave.quadTo(x + 15, height() - (x / 30 % 2 ? 70 : 50), x + 30, height() - 60);
    wave.lineTo(width(), height());
    wave.lineTo(0, height());
    p.fillPath(wave, QColor(255, 255, 255, 90));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The bottom 60 pixels are left out so that the title is centred above the water.
    p.drawText(rect().adjusted(20, 0, -20, -60), Qt::AlignCenter | Qt::TextWordWrap, title_);
}

} // namespace ruvo
