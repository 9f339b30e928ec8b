/*
 * Draws a level meter as one or two green bars on black, scaled from the meter's 0 to 65536 levels
 * to the widget's width, with an optional peak mark on each. shape turns the meter state into
 * pixels. refresh compares that against the shape last painted and repaints at once, or after the
 * rest of a 50 ms period through a single-shot timer. paintEvent records what it drew and when.
 * Screen readers see a progress bar whose value is levelText.
 */
#include "ui/controls/meterPicture.h"

#include "ui/accessibility/accessibleFactory.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace tavisto {
namespace {

// The eye follows a bar at about 20 pictures a second; more only costs.
constexpr qint64 kRepaintPeriodMs = 50;

// A bar whose length is the level: the nearest role Qt passes on to screen
// readers (an indicator reaches them as an unknown object).
class MeterAccessible : public QAccessibleWidget {
public:
    explicit MeterAccessible(MeterPicture* meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return static_cast<const MeterPicture*>(widget())->levelText();
        }
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

MeterPicture::MeterPicture(QWidget* parent) : QWidget(parent)
{
    installAccessibleFactory<MeterPicture, MeterAccessible>();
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

MeterPicture::Shape MeterPicture::shape() const
{
    Shape s;
    if (!meter_ || !meter_->display().shown) {
        return s;
    }
    const MeterDisplay& d = meter_->display();
    const double w = width();
    s.shown = true;
    s.bars = d.stereo ? 2 : 1;
    for (int i = 0; i < s.bars; ++i) {
        const MeterBar& bar = d.bars[i];
        // Example: level 32768 on a 200-pixel-wide meter gives 32768 * 200 / 65536 = 100 pixels.
        s.length[static_cast<std::size_t>(i)] = static_cast<int>(bar.level * w / 65536);
        s.peakRight[static_cast<std::size_t>(i)] = bar.peakMarkShown ? static_cast<int>(bar.peakMark * w / 65536) : -1;
    }
    return s;
}

void MeterPicture::refresh()
{
    if (paintPending_ || shape() == painted_) {
        return;
    }
    // A timer never started counts as a full period gone, so the first change paints at once.
    const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : kRepaintPeriodMs;
    if (since >= kRepaintPeriodMs) {
        update();
        return;
    }
    // Only one timer waits at a time, and further calls return until it fires. The timer checks
    // the shape again, because the meter may have returned to what is painted.
    paintPending_ = true;
    // Example: 20 ms after the last paint, the timer waits 30 ms.
    QTimer::singleShot(static_cast<int>(kRepaintPeriodMs - since), this, [this] {
        paintPending_ = false;
        if (!(shape() == painted_)) {
            update();
        }
    });
}

void MeterPicture::paintEvent(QPaintEvent* /*e*/)
{
    const Shape s = shape();
    // This is recorded even when nothing is drawn, so refresh sees no change until the meter shows
    // again.
    painted_ = s;
    sincePaint_.start();
    if (!s.shown) {
        return;
    }
    QPainter p(this);
    const double h = height();
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < s.bars; ++i) {
        // Stereo bars start at 10% and 60% of the height, and a mono bar at 35%, each 30% high.
        // Example: for h = 25 the tops are 3 and 15 and the height is lround(7.5) = 8.
        const double topShare = s.bars == 2 ? (i == 0 ? 0.1 : 0.6) : 0.35;
        const int top = static_cast<int>(std::lround(topShare * h));
        const int barHeight = static_cast<int>(std::lround(0.3 * h));
        p.fillRect(QRect(0, top, s.length[static_cast<std::size_t>(i)], barHeight), ink);
        const int right = s.peakRight[static_cast<std::size_t>(i)];
        if (right >= 0) {
            // The peak mark is 2 pixels wide, ending just left of peakRight.
            p.fillRect(QRect(right - 2, top, 2, barHeight), ink);
        }
    }
}

void MeterPicture::mousePressEvent(QMouseEvent* /*e*/)
{
    if (clicked) {
        clicked();
    }
    // Repainted whether or not a handler is set.
    update();
}

}  // namespace tavisto
