#pragma once
// picLevel: one level meter drawn from its meter state (bars and held peak
// marks); a click clears the held peaks. Screen readers get the held peaks
// and the over as the meter's value.

#include "engine/levelMeter.h"

#include <QWidget>

#include <functional>

namespace tavisto {

class MeterPicture : public QWidget {
    Q_OBJECT
public:
    explicit MeterPicture(QWidget* parent = nullptr);

    // The meter to draw and the format its levels are read in; both
    // outlive the picture.
    void setMeter(const LevelMeter* meter, const WaveFormat* format)
    {
        meter_ = meter;
        format_ = format;
    }
    // What the meter holds, as the status item speaks it ("" with nothing held).
    QString levelText() const;
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    const LevelMeter* meter_ = nullptr;
    const WaveFormat* format_ = nullptr;
};

}  // namespace tavisto
