#pragma once
// Places a control of the main window at its design position, given in twips
// at 15 twips a pixel. The toolbar row (420 twips) sits above the central
// area, so tops count from below it.

#include <QWidget>

namespace tavisto {

constexpr int kTwipsPerPixel = 15;
constexpr int kToolbarTwips = 420;

// Without a size the control takes its own.
inline void place(QWidget* w, int left, int top, int width = 0, int height = 0)
{
    const int x = left / kTwipsPerPixel;
    const int y = (top - kToolbarTwips) / kTwipsPerPixel;
    if (width > 0 && height > 0) {
        w->setGeometry(x, y, width / kTwipsPerPixel, height / kTwipsPerPixel);
    } else {
        w->move(x, y);
        w->adjustSize();
    }
}

}  // namespace tavisto
