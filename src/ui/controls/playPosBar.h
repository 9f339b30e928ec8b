#pragma once
// picPlayPos: the position bar of the current song with its red play line.
// The line moves only when its pixel column changes.

#include <QWidget>

#include <functional>

namespace tavisto {

class PlayPosBar : public QWidget {
    Q_OBJECT
public:
    explicit PlayPosBar(QWidget* parent = nullptr);

    // -1: no line.
    int lineX() const { return lineX_; }
    void setLineX(int x);

    // A button went down at x (pixels).
    std::function<void(int x)> pressed;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int lineX_ = -1;
};

}  // namespace tavisto
