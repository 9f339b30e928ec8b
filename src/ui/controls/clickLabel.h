#pragma once
// A label, lamp or picture that answers mouse buttons: the format label, the
// timer label, the over labels and lamps.

#include <QLabel>

#include <functional>

class QMouseEvent;

namespace tavisto {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    std::function<void(QMouseEvent*)> pressed;
    std::function<void(QMouseEvent*)> released;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

}  // namespace tavisto
