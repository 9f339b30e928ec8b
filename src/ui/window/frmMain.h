#pragma once
// A main window: owns one tape (or none), its file menu and history, and
// answers the logic layers' questions with the program's own dialogs.

#include "app/fileHistory.h"
#include "engine/deck.h"
#include "ui/commands/mainCommands.h"
#include "ui/window/windowDeckView.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QIcon;
class QKeyEvent;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QTreeWidgetItem;
class QWidget;

namespace tavisto {

class frmHelp;
class MainDisplays;
class MainKeys;
class MainMenus;
class SongListPanel;
class SongListView;
class StatusSpeaker;
}  // namespace tavisto

namespace tavisto {

class TavistoApp;

class frmMain : public QMainWindow {
    Q_OBJECT
    // Before the deck, which keeps it as its view and message port.
    WindowDeckView deckView_;

public:
    // Window load: joins the program's windows, becomes the current one and
    // reads its settings.
    explicit frmMain(TavistoApp& app, QWidget* parent = nullptr);
    ~frmMain() override;

    Deck deck;
    FileHistory history;

    // The window's message boxes, for the logic layers' questions.
    MessagePort& messages() { return deckView_; }

    // Sets the non-zero fields of the recording format and applies it.
    void setWaveFormat(std::int32_t rate, std::int16_t channels, std::int16_t bits, std::int16_t tag);
    // Stops everything, makes f the tape's format, rebuilds buffers and
    // cache for it, stores it as the last format and marks an open tape's
    // header modified.
    void waveFormatChanged(const WaveFormat& f);
    // The format command's rule: no audio on the tape (it would be read in
    // the new format) and no input in use.
    bool formatChangeAllowed() const;
    // Speaks why the format cannot change now.
    void sayWhyFormatIsFixed();

    // The settings dialogs, by menu name. mnuFormat_Click says why when the
    // format cannot change.
    void mnuFormat_Click();
    void mnuOtherSetting_Click();
    void mnuExtendedSetting_Click();
    // Recording, playing or monitoring.
    bool isBusy() const;

    // A new window placed beside this one, with this one's settings, format
    // and proposed file name, without a tape.
    frmMain* addWindow();
    frmMain* openWithNewWindow(const std::string& path);
    std::string askNewTapeName();
    void addToFileHistory(const std::string& path);
    // The file menu shows the history's entries.
    void refreshHistoryMenu();

    void loadWindowSettings();
    void saveWindowSettings();
    // Format, window, General and MP3, Reader and Timer: at exit.
    void saveAllSettings();

    // Opens a topic of the help folder ("Abstruct.htm") in the help viewer.
    void showHelpTopic(const QString& topic);
    // Enabling, checks, pictures and the intermittent lamp from the deck's
    // state: the one place that decides how the deck looks.
    void refreshCommands();
    // Window keys (MainKeys): the keypad hook and the key preview call these.
    bool Form_KeyDown(int keyCode, int shift);
    void Form_KeyUp(int keyCode, int shift);

    // Shows or hides what only -d shows.
    void setDebugVisible(bool visible);

    // File commands, by menu name.
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuNewWindow_Click();
    void mnuOpenWindow_Click();
    void mnuClose_Click();
    void mnuExit_Click();
    void mnuHistory_Click(int index, bool ctrlHeld);
    void mnuClearHistory_Click();
    void mnuSetRecordable_Click();

    // The program's spoken message box and the plain system one; virtual
    // so that a test window can answer them.
    virtual int myMsgBox(const std::string& text, int style, const std::string& caption);
    int systemMsgBox(const std::string& text, int style, const std::string& caption);
    // Speaks text through the user's screen reader: an event, a reply to
    // the key just pressed, a focus text (speechPort.h).
    virtual void speakText(const std::string& text);
    virtual void speakReply(const std::string& text);
    virtual void speakFocusText(const std::string& text);
    // What the last edit did, for the undo to say what it takes back, while
    // the undo snapshot is still the one that edit took (editResult.h).
    std::string lastEditUndone;
    std::uint64_t lastEditSnapshot = 0;

    // The deck's calls that reach beyond the displays.
    void setFileOpened(bool opened);
    void recordingStoppedByItself();
    void refreshSongList();
    // The timers follow a recording's start and end; an automatic stop asks
    // for the power-off countdown.
    void updateTimerLabels();
    void recordingStopped();
    void armPowerOff();
    // A timer start while recording: the songs so far are exported as after
    // a stop by itself, with no power-off after them.
    void exportWithoutPowerOff();

    // The row the song list's popup menu was opened on (its commands act on it).
    int popupMarker() const;
    // Makes this window the keypad's target (on activation).
    void takeKeyHook();

    // Every command of the window; a feature gives its command an action
    // with commands->define and the command comes alive.
    MainCommands* commands = nullptr;
    SongListPanel* songList = nullptr;
    MainDisplays* displays = nullptr;
    MainKeys* keys = nullptr;
    // Says what the user's commands and the deck's ends change in the status.
    std::unique_ptr<StatusSpeaker> statusSpeaker;
    MainMenus* menus = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuHistorySeparator;
    std::vector<QAction*> mnuHistory;
    QAction* mnuClearHistory;
    QMenu* mnuDebug = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuRecord = nullptr;
    QMenu* mnuPlay = nullptr;

    QToolBar* Toolbar1;
    QAction* tbCheckAll;
    QAction* tbExport;
    QPushButton* cmdRecStart;
    QPushButton* cmdRecStop;
    QPushButton* cmdAddSongDelimiterAtRecPos;
    QPushButton* cmdAddMarkAtRecPos;
    QPushButton* cmdMonitorStart;
    QPushButton* cmdPlayStart;
    QPushButton* cmdPlayStop;
    QPushButton* cmdAddSongDelimiterAtPlayPos;
    QPushButton* cmdAddMarkAtPlayPos;
    QPushButton* cmdRewind;
    QPushButton* cmdForward;
    QPushButton* cmdPrev;
    QPushButton* cmdNext;
    QPushButton* cmdHead;
    QPushButton* cmdTail;
    SongListView* lvwSongList;
    QMenu* mnuSongList;
    // Where a drag would drop its songs.
    QWidget* picInsert;
    QLabel* lblInsert;
    QWidget* picBorder1;
    QWidget* picBorder2;
    QTimer* Timer1;
    // The Export command runs for the export after a stop by itself: the
    // dialog then works unattended.
    bool autoExportRunning() const { return autoExport_; }
    // What follows that export (the power-off), for the command to hand on.
    std::function<void()> takeAfterAutoExport() { return std::exchange(afterAutoExport_, {}); }

signals:
    // The deck told the window of a change (transport, position, songs,
    // tape); the window's own displays have followed it.
    void deckShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Files dropped on the window outside the song list open as its tape.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    frmHelp* helpWindow_ = nullptr;  // made on first use, owned by the window
    bool autoExport_ = false;
    std::function<void()> afterAutoExport_;
    // The export after a recording stopped by itself, then power-off when asked.
    void exportAfterAutoStop(bool powerOffAfter);
    void buildControls();
    // The parts of buildControls, in its order.
    void buildToolbar();
    void buildRecordButtons();
    void buildRecordMarkerButtons();
    void buildPlayButtons();  // with the marker, rewind and fast-forward buttons of playback
    void buildSongButtons();  // previous and next song, head and tail of the tape
    void buildInsertMarks(QWidget* central);  // where dragged songs would go
    void applyResize();
    bool isNormalState() const;
    std::string showOpenDialog();
    void timer1Tick();
    // A button of the command; fast play answers press and release instead of clicks.
    QPushButton* transportButton(const char* name, const QString& tip, const char* picture, CommandId command,
                                 bool runOnClick = true);
    QPushButton* markerButton(const char* name, const QString& tip, const QString& glyph, CommandId command);

    TavistoApp& app_;
    // Song list column widths until the list is built, then the list's own.
    std::array<double, 5> columnWidths_{};
    bool unloaded_ = false;
    // Armed buttons alternate their pictures on every engine tick.
    bool blinkPhase_ = false;
};

}  // namespace tavisto
