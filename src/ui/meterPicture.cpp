/*
 * Draws one level meter from the LevelMeter state given by setMeter, and forwards a click to the
 * clicked callback before repainting. Nothing is painted until a meter is set and its display is
 * shown. Screen readers see a progress bar whose value is levelText, which needs both the meter
 * and the format set.
 */
#include "ui/meterPicture.h"

#include "ui/accessibleFactory.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace tavisto {
namespace {

// A bar whose length is the level: the nearest role Qt passes on to screen
// readers (an indicator reaches them as an unknown object).
class MeterAccessible : public QAccessibleWidget {
public:
    explicit MeterAccessible(MeterPicture* meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            // widget() is the MeterPicture passed to the constructor, so this cast holds.
            return static_cast<const MeterPicture*>(widget())->levelText();
        }
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

MeterPicture::MeterPicture(QWidget* parent) : QWidget(parent)
{
    installAccessibleFactory<MeterPicture, MeterAccessible>();
    // Fills the widget with the black Window colour behind the bars; paintEvent reads the green
    // WindowText colour back as the ink.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(0, 220, 0));
    setPalette(pal);
}

QString MeterPicture::levelText() const
{
    if (!meter_ || !format_) {
        return {};
    }
    return QString::fromStdString(meter_->getLevelText(*format_)).trimmed();
}

void MeterPicture::paintEvent(QPaintEvent* /*e*/)
{
    if (!meter_ || !meter_->display().shown) {
        return;
    }
    const MeterDisplay& d = meter_->display();
    QPainter p(this);
    const double w = width();
    const double h = height();
    const QColor ink = palette().color(QPalette::WindowText);
    const int barCount = d.stereo ? 2 : 1;
    for (int i = 0; i < barCount; ++i) {
        // Stereo puts its bars at 10% and 60% of the height and mono puts one bar at 35%, each 30%
        // tall: at h=100, stereo bars cover rows 10..40 and 60..90.
        const double topShare = d.stereo ? (i == 0 ? 0.1 : 0.6) : 0.35;
        const int top = static_cast<int>(std::lround(topShare * h));
        const int barHeight = static_cast<int>(std::lround(0.3 * h));
        const MeterBar& bar = d.bars[i];
        // Levels run on a 0..65536 scale: a level of 32768 at width 200 fills 100 pixels.
        p.fillRect(QRect(0, top, static_cast<int>(bar.level * w / 65536), barHeight), ink);
        if (bar.peakMarkShown) {
            const int right = static_cast<int>(bar.peakMark * w / 65536);
            // The 2-pixel mark ends at the peak's x position and is drawn to its left.
            p.fillRect(QRect(right - 2, top, 2, barHeight), ink);
        }
    }
}

void MeterPicture::mousePressEvent(QMouseEvent* /*e*/)
{
    if (clicked) {
        clicked();
    }
    // Repaints at once so that whatever the callback changed is drawn.
    update();
}

}  // namespace tavisto
