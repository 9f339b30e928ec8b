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

class Voice;
class frmMain;

class MainKeys : public QObject {
    Q_OBJECT
public:
    MainKeys(frmMain& window, Voice& voice);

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
    // Up, Down and Enter: the song list's rows, marker adjusting, status items.
    void songListKeyDown(int keyCode, int shift);
    // The deck's letter and keypad keys without Ctrl or Alt; true when the key goes no further.
    bool deckKeyDown(int keyCode, int shift);

    frmMain& window_;
    Voice& voice_;
    int statusItem_ = 0;
    // The key last previewed and where: a key ignored by a control goes on
    // to its parents, and is not handled again there.
    struct SeenKey {
        const QEvent* event = nullptr;
        int type = 0;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
        quint64 timestamp = 0;
        bool operator==(const SeenKey& o) const
        {
            return event == o.event && type == o.type && key == o.key && modifiers == o.modifiers &&
                   autoRepeat == o.autoRepeat && timestamp == o.timestamp;
        }
    };
    SeenKey lastKey_;
    QPointer<QWidget> lastKeyWidget_;
};

}  // namespace tavisto
