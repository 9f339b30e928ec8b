#pragma once
// imgMark: one tick under the position bar standing for a mark of the
// current song.

#include <QWidget>

#include <functional>

class QMouseEvent;

namespace tavisto {

class MarkTick : public QWidget {
    Q_OBJECT
public:
    explicit MarkTick(QWidget* parent = nullptr);

    int marker = -1;  // the marker index the tick stands for
    std::function<void(MarkTick&, QMouseEvent*)> pressed;
    std::function<void(MarkTick&, QMouseEvent*)> released;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

}  // namespace tavisto
