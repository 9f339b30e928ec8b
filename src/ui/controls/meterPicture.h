#pragma once
// picLevel: one level meter drawn from its meter state (bars and held peak
// marks); a click clears the held peaks. Screen readers get the held peaks
// and the over as the meter's value.

#include "engine/levelMeter.h"

#include <QElapsedTimer>
#include <QWidget>

#include <array>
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
    // Repaints when what the meter shows moved by a pixel, at most about 20
    // times a second (a later change is drawn when the period is over);
    // a still meter costs nothing. UI thread.
    void refresh();
    // What the meter holds, as the status item speaks it ("" with nothing held).
    QString levelText() const;
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The meter in pixels: what a paint draws and refresh compares.
    struct Shape {
        bool shown = false;
        int bars = 0;
        std::array<int, 2> length{};
        std::array<int, 2> peakRight{};  // -1: no mark
        bool operator==(const Shape& o) const
        {
            return shown == o.shown && bars == o.bars && length == o.length && peakRight == o.peakRight;
        }
    };
    Shape shape() const;

    const LevelMeter* meter_ = nullptr;
    const WaveFormat* format_ = nullptr;
    Shape painted_;
    QElapsedTimer sincePaint_;
    bool paintPending_ = false;
};

}  // namespace tavisto
