#pragma once
// The keys of a main window: every key the window's controls get passes here
// first, so the keypad and single letters drive the deck whichever control
// has the focus, and Ctrl+Up / Ctrl+Down speak the status items.

#include <QObject>
#include <QPointer>

class QEvent;
class QKeyEvent;
class QWidget;

namespace tavisto {

class TavistoApp;
class frmMain;

class MainKeys : public QObject {
    Q_OBJECT
public:
    MainKeys(frmMain& window, TavistoApp& app);

    // Key code as the deck's keys name them (keypad 0 = 96, letters upper
    // case, Up 38 ...), shift 1 Shift, 2 Ctrl, 4 Alt. True when the key goes
    // no further.
    bool Form_KeyDown(int keyCode, int shift);
    void Form_KeyUp(int keyCode, int shift);
    // Speaks the status item before (-1) or after (1) the last one spoken.
    void speakStatusItem(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPreview(QObject* watched, QKeyEvent* event);

    frmMain& window_;
    TavistoApp& app_;
    int statusItem_ = 0;
    const QEvent* lastKeyEvent_ = nullptr;
    QPointer<QWidget> lastKeyWidget_;
};

}  // namespace tavisto
