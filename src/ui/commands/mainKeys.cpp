// The keys of a main window: the keypad and single letters drive the deck
// without looking, whichever control has the focus. A key runs the same
// command as its button, also while the button is disabled: the operation
// checks its own preconditions.

#include "ui/controls/clickLabel.h"
#include "ui/commands/mainKeys.h"

#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/accessibility/statusSpeaker.h"
#include "ui/speech/voice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace tavisto {
namespace {

enum KeyCode : int {
    kEnter = 13,
    kShiftKey = 16,
    kEsc = 27,
    kEnd = 35,
    kHome = 36,
    kUp = 38,
    kDown = 40,
    kPad0 = 96,
    kShiftMask = 1,
    kCtrlMask = 2,
    kAltMask = 4,
};

// The deck's code for a toolkit key, 0 for keys without a binding.
int keyCodeOf(const QKeyEvent& e)
{
    const int k = e.key();
    if ((e.modifiers() & Qt::KeypadModifier) && k >= Qt::Key_0 && k <= Qt::Key_9) {
        return kPad0 + (k - Qt::Key_0);
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        return 'A' + (k - Qt::Key_A);
    }
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnter;
    case Qt::Key_Shift:
        return kShiftKey;
    case Qt::Key_Escape:
        return kEsc;
    case Qt::Key_End:
        return kEnd;
    case Qt::Key_Home:
        return kHome;
    case Qt::Key_Up:
        return kUp;
    case Qt::Key_Down:
        return kDown;
    default:
        return 0;
    }
}

int shiftOf(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? kShiftMask : 0) | ((m & Qt::ControlModifier) ? kCtrlMask : 0) |
           ((m & Qt::AltModifier) ? kAltMask : 0);
}

}  // namespace

MainKeys::MainKeys(frmMain& window, Voice& voice) : QObject(&window), window_(window), voice_(voice)
{
    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);
}

bool MainKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (watched->isWindowType()) {
            // A key from the display system passes its window before any
            // widget: whatever comes next is a new key, even at the address
            // of the last one.
            lastKey_ = {};
        } else if (keyPreview(watched, static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool MainKeys::keyPreview(QObject* watched, QKeyEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != &window_) {
        return false;
    }
    // Each key once: where it is first delivered, not again on its way to
    // the parents. Events live on the stack, so a new key may come at the
    // address of the last: the same address alone proves nothing.
    const SeenKey seen{event, event->type(), event->key(), event->modifiers(), event->isAutoRepeat(),
                       event->timestamp()};
    if (seen == lastKey_ && lastKeyWidget_ && w != lastKeyWidget_ && w->isAncestorOf(lastKeyWidget_)) {
        return false;
    }
    lastKey_ = seen;
    lastKeyWidget_ = w;
    const int code = keyCodeOf(*event);
    if (code == 0) {
        return false;
    }
    const int shift = shiftOf(event->modifiers());
    const bool inList = w == window_.lvwSongList || w->parentWidget() == window_.lvwSongList;
    const bool taken = code == kHome || code == kEnd || ((code == kUp || code == kDown) && (shift & kCtrlMask));
    if (event->type() == QEvent::KeyRelease) {
        if (!event->isAutoRepeat()) {
            Form_KeyUp(code, shift);
        }
        return false;
    }
    // A plain Up or Down in the list is the list's own one-row move; with
    // Shift the list extends its selection, as joining several songs needs.
    if (inList && (code == kUp || code == kDown) && (shift == 0 || shift == kShiftMask)) {
        return false;
    }
    const bool consumed = Form_KeyDown(code, shift);
    return consumed || (inList && taken);
}

bool MainKeys::Form_KeyDown(int keyCode, int shift)
{
    const StatusSpeaker::UserAction action(*window_.statusSpeaker);
    if (keyCode == kUp || keyCode == kDown || keyCode == kEnter) {
        songListKeyDown(keyCode, shift);
        return true;
    }
    if (shift & (kCtrlMask | kAltMask)) {
        return false;
    }
    return deckKeyDown(keyCode, shift);
}

void MainKeys::songListKeyDown(int keyCode, int shift)
{
    const int sel = window_.deck.markers.selection().current();
    const bool alt = (shift & kAltMask) != 0;
    const bool ctrl = (shift & kCtrlMask) != 0;
    if (keyCode == kEnter) {
        if (alt) {
            window_.songList->lvwSongList_DblClick();
        } else if (sel >= 0 && sel < window_.deck.tape.numMarkers) {
            window_.songList->showPopup(sel, true);
        }
        return;
    }
    const int step = keyCode == kUp ? -1 : 1;
    if (alt) {
        window_.commands->run(
            step < 0 ? CommandId::AdjustSelectedMarkerBackward : CommandId::AdjustSelectedMarkerForward, shift);
    } else if (ctrl) {
        speakStatusItem(step);
    } else if (sel + step >= 0 && sel + step < window_.deck.tape.numMarkers) {
        window_.songList->selectSongRow(sel + step);
    }
}

bool MainKeys::deckKeyDown(int keyCode, int shift)
{
    Player& player = window_.deck.player;
    switch (keyCode) {
    case kPad0 + 7:
    case 'Q':
        window_.commands->run(CommandId::PlayPrev, shift);
        break;
    case kPad0 + 9:
    case 'W':
        window_.commands->run(CommandId::PlayNext, shift);
        break;
    case kPad0 + 2:
    case 'D':
        window_.commands->run(CommandId::PlayStart, shift);
        break;
    case kPad0:
        window_.commands->run(CommandId::StopPlayOrMonitor, shift);
        return true;
    case 'S':
        window_.commands->run(CommandId::StopPlayOrMonitor, shift);
        break;
    case kPad0 + 1:
    case 'A':
        player.fastPlayPressed(-1);
        break;
    case kPad0 + 3:
    case 'F':
        player.fastPlayPressed(1);
        break;
    case kPad0 + 5:
    case kShiftKey:
        if (!player.accelerating()) {
            player.setAccelerating(true);
        }
        break;
    case kHome:
    case 'E':
        window_.commands->run(CommandId::Head, shift);
        break;
    case kEnd:
    case 'R':
        window_.commands->run(CommandId::Tail, shift);
        break;
    case 'X':
        // As a click on the record button, which reads Shift itself.
        window_.commands->run(CommandId::RecStartButton, shift & kShiftMask);
        break;
    case 'C':
        window_.commands->run(CommandId::RecStopButton, shift & kShiftMask);
        break;
    case 'V':
        window_.commands->run(CommandId::ArmRecStart, shift);
        break;
    case kEsc:
        if (voice_.resolveReader() == readerEspeak) {
            voice_.stopSpeaking();
        }
        break;
    default:
        break;
    }
    return false;
}

void MainKeys::Form_KeyUp(int keyCode, int shift)
{
    const StatusSpeaker::UserAction action(*window_.statusSpeaker);
    if (shift & (kCtrlMask | kAltMask)) {
        return;
    }
    switch (keyCode) {
    case kPad0 + 1:
    case 'A':
    case kPad0 + 3:
    case 'F':
        // Momentary only; sticky fast play runs until another command.
        // A released key may go on playing (PlayAfterRewind).
        window_.deck.player.fastPlayReleased(true);
        break;
    case kPad0 + 5:
    case kShiftKey:
        window_.deck.player.setAccelerating(false);
        break;
    default:
        break;
    }
}

void MainKeys::speakStatusItem(int direction)
{
    statusItem_ = (statusItem_ + direction + 5) % 5;
    std::string text;
    const auto label = [](const QLabel* l) { return l->text().toStdString(); };
    switch (statusItem_) {
    case 0:
        text = window_.displays->lblTimerSetting->text().toStdString();
        break;
    case 1:
    case 2: {
        const bool rec = statusItem_ == 1;
        const std::string panel = label(rec ? window_.displays->statusRec : window_.displays->statusPlay);
        text = (panel.empty() ? std::string(rec ? "録音" : "再生") : panel) +
               window_.deck.waveIo.levelMeter(rec ? recMeter : playMeter).getLevelText(window_.deck.tape.format) + " " +
               label(rec ? window_.displays->lblRecPos : window_.displays->lblPlayPos) + " " + label(rec ? window_.displays->lblRecPos2 : window_.displays->lblPlayPos2);
        break;
    }
    case 3:
        text = "フォーマット " + window_.displays->lblFormat->text().toStdString();
        break;
    default:
        text = window_.deck.tape.numMarkers > 0 ? "曲名リスト " + window_.songList->getRowText(window_.deck.markers.selection().current(), true)
                                        : std::string("曲名リスト から");
        break;
    }
    window_.speakText(text);
}

}  // namespace tavisto
