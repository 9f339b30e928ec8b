/*
 * A white bar that draws a one-pixel red line at lineX_, or no line at -1. setLineX repaints only
 * the old and new columns. A press while the bar is enabled passes its x to the callback.
 */
#include "ui/controls/playPosBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavisto {

PlayPosBar::PlayPosBar(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void PlayPosBar::setLineX(int x)
{
    if (x == lineX_) {
        return;
    }
    // Only the two columns are repainted: the old line and the new one.
    if (lineX_ >= 0) {
        // Example: moving the line from 40 to 41 repaints just columns 40 and 41. -1 clears the
        // old column only.
        update(QRect(lineX_, 0, 1, height()));
    }
    lineX_ = x;
    if (x >= 0) {
        update(QRect(x, 0, 1, height()));
    }
}

void PlayPosBar::paintEvent(QPaintEvent* /*e*/)
{
    if (lineX_ < 0) {
        return;
    }
    QPainter p(this);
    p.setPen(QColor(255, 0, 0));
    p.drawLine(lineX_, 0, lineX_, height() - 1);
}

void PlayPosBar::mousePressEvent(QMouseEvent* e)
{
    if (pressed && isEnabled()) {
        // The position is real-valued, and the cast drops the fraction.
        pressed(static_cast<int>(e->position().x()));
    }
}

}  // namespace tavisto
