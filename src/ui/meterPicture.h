#pragma once
// picLevel: one level meter drawn from its meter state (bars and held peak
// marks); a click clears the held peaks.

#include "engine/levelMeter.h"

#include <QWidget>

#include <functional>

namespace tavisto {

class MeterPicture : public QWidget {
    Q_OBJECT
public:
    explicit MeterPicture(QWidget* parent = nullptr);

    // The meter to draw; it outlives the picture.
    void setMeter(const LevelMeter* meter) { meter_ = meter; }
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    const LevelMeter* meter_ = nullptr;
};

}  // namespace tavisto
