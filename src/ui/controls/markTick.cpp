/*
 * Draws an 8 by 8 pixel tick as a dark blue triangle pointing up, and passes every press and
 * release to the callbacks set on it, along with the tick itself.
 */
#include "ui/controls/markTick.h"

#include <QPainter>

namespace tavisto {

MarkTick::MarkTick(QWidget* parent) : QWidget(parent)
{
    resize(8, 8);
}

void MarkTick::paintEvent(QPaintEvent* /*e*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    p.drawPolygon(QPolygonF({QPointF(4, 0), QPointF(8, 8), QPointF(0, 8)}));
}

void MarkTick::mousePressEvent(QMouseEvent* e)
{
    if (pressed) {
        pressed(*this, e);
    }
}

void MarkTick::mouseReleaseEvent(QMouseEvent* e)
{
    if (released) {
        released(*this, e);
    }
}

}  // namespace tavisto
