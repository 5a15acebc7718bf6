#pragma once
// The start window shown while the program starts: the picture of the settings archive, or the
// program's title on its own background.

#include <QWidget>

class QLabel;

namespace ruvo {

class TfrmStart : public QWidget {
    Q_OBJECT
public:
    TfrmStart(const QByteArray& image, const QString& title, QWidget* parent = nullptr);
    QLabel* lblStarting = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QString title_;
};

} // namespace ruvo
