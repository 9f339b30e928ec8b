#pragma once
// The 30-second countdown before an automatic power-off. Any other window
// taking the activation cancels it, as does the cancel button.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tavisto {

class SpeechPort;

class frmShutdown : public QDialog {
    Q_OBJECT
public:
    // clock: seconds on any steady scale (the system's steady clock when empty).
    explicit frmShutdown(SpeechPort& speech, std::function<double()> clock = {}, QWidget* parent = nullptr);

    // Shows the countdown modally; true when it ran out (power off now),
    // false when the user cancelled it.
    bool armShutdown();

    QLabel* lblCountDown;
    QPushButton* cmdCancel;
    QTimer* Timer1;

protected:
    void changeEvent(QEvent* event) override;

private:
    void tick();

    SpeechPort& speech_;
    std::function<double()> clock_;
    double deadline_ = 0;
    bool ranOut_ = false;
    bool wasActive_ = false;
};

}  // namespace tavisto
