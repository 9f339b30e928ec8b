/*
 * Passes mouse presses and releases to the pressed and released callbacks, when they are set and
 * the label is enabled, and then lets QLabel handle them as usual.
 */
#include "ui/controls/clickLabel.h"

#include <QMouseEvent>

namespace tavisto {

void ClickLabel::mousePressEvent(QMouseEvent* e)
{
    if (pressed && isEnabled()) {
        pressed(e);
    }
    QLabel::mousePressEvent(e);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (released && isEnabled()) {
        released(e);
    }
    QLabel::mouseReleaseEvent(e);
}

}  // namespace tavisto
