#include "picturebox.h"

#include "focusmark.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace riderar {

PictureBox::PictureBox(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    if (!hasFocus()) {
        QLabel::paintEvent(event);
        return;
    }
    // The picture as shown, on the back colour, with the ring drawn into its edge pixels.
    const qreal ratio = devicePixelRatioF();
    QImage shown(size() * ratio, QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    shown.fill(palette().color(backgroundRole()));
    {
        QPainter onImage(&shown);
        onImage.drawPixmap(0, 0, pixmap());
    }
    markFocusOn(shown);
    QPainter painter(this);
    painter.drawImage(0, 0, shown);
}

} // namespace riderar
