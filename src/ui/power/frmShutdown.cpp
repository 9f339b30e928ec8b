/*
 * A modal countdown before an automatic power-off. armShutdown sets a deadline 30 seconds ahead on
 * the injected clock, speaks the prompt and runs the dialog's own event loop. A 300 ms timer
 * drives tick, which refreshes the label and accessible name and accepts once the deadline passes.
 * The cancel button, or losing activation after having had it, rejects. armShutdown returns
 * whether the deadline was reached.
 */
#include "ui/power/frmShutdown.h"

#include "base/speechPort.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace tavisto {
namespace {

constexpr double kCountdownSeconds = 30;

double steadySeconds()
{
    using namespace std::chrono;
    // Any steady origin will do, since only the distance to the deadline is used.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QString countdownText(int seconds)
{
    return QStringLiteral("あと%1秒で電源を落とします").arg(seconds);
}

}  // namespace

frmShutdown::frmShutdown(SpeechPort& speech, std::function<double()> clock, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      speech_(speech),
      clock_(clock ? std::move(clock) : std::function<double()>(steadySeconds))
{
    setObjectName(QStringLiteral("frmShutdown"));
    setWindowTitle(QStringLiteral("Tavisto　自動電源オフ"));
    lblCountDown = new QLabel(countdownText(static_cast<int>(kCountdownSeconds)), this);
    lblCountDown->setObjectName(QStringLiteral("lblCountDown"));
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Default button, so the Enter key the spoken prompt names cancels.
    cmdCancel->setDefault(true);
    Timer1 = new QTimer(this);
    // Well under a second, so each new whole second shows within 300 ms.
    Timer1->setInterval(300);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCountDown);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Timer1, &QTimer::timeout, this, &frmShutdown::tick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmShutdown::armShutdown()
{
    // Everything is reset on each arm, so the same dialog can be shown again.
    deadline_ = clock_() + kCountdownSeconds;
    ranOut_ = false;
    wasActive_ = false;
    lblCountDown->setText(countdownText(static_cast<int>(kCountdownSeconds)));
    // The button's accessible name carries the countdown, so a screen reader focused on it hears
    // the time left.
    cmdCancel->setAccessibleName(lblCountDown->text() + QStringLiteral("　キャンセル"));
    if (QScreen* screen = QApplication::primaryScreen()) {
        // adjustSize first, so rect() has its final size before centring.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    // Whoever is near must hear it, whatever has the focus.
    speech_.speakText(lblCountDown->text().toStdString() + "。キャンセルするにはエンターキーを押してください");
    Timer1->start();
    // Blocks in a nested event loop until tick accepts or the user rejects.
    exec();
    Timer1->stop();
    return ranOut_;
}

void frmShutdown::tick()
{
    // Floor of the time left: 29.7 s shows 29, and at 0.4 s floor gives 0 and the countdown ends.
    const int seconds = static_cast<int>(std::floor(deadline_ - clock_()));
    if (seconds > 0) {
        const QString text = countdownText(seconds);
        // Ticks within the same whole second change nothing.
        if (text != lblCountDown->text()) {
            lblCountDown->setText(text);
            cmdCancel->setAccessibleName(text + QStringLiteral("　キャンセル"));
            // Speaks at 20 and 10 seconds; armShutdown spoke the 30.
            if (seconds % 10 == 0) {
                speech_.speakText(text.toStdString());
            }
        }
        return;
    }
    Timer1->stop();
    // Set before accept, so the deactivation as the dialog closes is not taken for a cancel in
    // changeEvent.
    ranOut_ = true;
    accept();
}

void frmShutdown::changeEvent(QEvent* event)
{
    // Activating any other window is the user saying "not now" (once the
    // countdown itself has been active: it starts out inactive).
    if (event->type() == QEvent::ActivationChange && isVisible() && !ranOut_) {
        if (isActiveWindow()) {
            wasActive_ = true;
        } else if (wasActive_) {
            reject();
        }
    }
    QDialog::changeEvent(event);
}

}  // namespace tavisto
