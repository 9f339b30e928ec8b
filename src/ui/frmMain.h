#pragma once
// A main window: owns one tape (or none), its file menu and history, and
// answers the logic layers' questions with the program's own dialogs.

#include "app/fileHistory.h"
#include "base/messagePort.h"
#include "engine/deck.h"
#include "engine/deckView.h"
#include "ui/mainCommands.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class frmHelp;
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
class BufferPicture;
class ClickLabel;
class MarkTick;
class MeterPicture;
class MainKeys;
class MainMenus;
class PlayPosBar;
class SongListPanel;
class SongListView;
}  // namespace tavisto

namespace tavisto {

class TavistoApp;

class frmMain : public QMainWindow, public MessagePort, public DeckView {
    Q_OBJECT
public:
    // Window load: joins the program's windows, becomes the current one and
    // reads its settings.
    explicit frmMain(TavistoApp& app, QWidget* parent = nullptr);
    ~frmMain() override;

    Deck deck;
    FileHistory history;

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

    static void setCurrentWindow(TavistoApp& app, frmMain* w);
    static void setRecordableWindow(TavistoApp& app, frmMain* w);
    static frmMain* findWindowByTape(TavistoApp& app, const std::string& path);
    static bool isAnyWindowBusy(TavistoApp& app);
    // Speaking of song names and mark comments during playback: stored once
    // and checked in every window.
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

    int myMsgBox(const std::string& text, int style, const std::string& caption) override;
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override;

    // --- displays (the window's view of its deck)
    void updateCaption() override;
    void updateRecPosDisplay() override;
    void updatePlayPosDisplay() override;
    void updatePicMarkers() override;
    void updatePlayListInfo() override;
    void setFileOpened(bool opened) override;
    void setRecStatus(const std::string& text) override;
    void setPlayStatus(const std::string& text) override;
    void levelDisplayChanged(int meter) override;
    void speakText(const std::string& text) override;
    void deckChanged() override;
    void recordingStoppedByItself() override;
    void updateTimerLabels() override;
    void recordingStopped() override;
    void armPowerOff() override;
    // A timer start while recording: the songs so far are exported as after
    // a stop by itself, with no power-off after them.
    void exportWithoutPowerOff();
    void beep() override;
    void setUndoEnabled(bool enabled) override;
    bool isShiftDown() const override;
    void updateFormatDisplay();
    // A length in bytes of this tape as "00:00:00.0"; the recording date at a position.
    std::string formatTime(double bytes) const;
    std::string recordingDateText(double pos, bool fourDigitYear) const;
    void picPlayPos_MouseDown(int x);
    void picLevel_Click(int meter);
    void lblOver_Click(int meter);
    void lblTimerSetting_MouseUp(bool rightButton);

    // --- the song list (SongListPanel shows it; the deck's calls arrive here)
    void refreshSongList() override;
    void updateListItem(int i) override;
    void selectMarkerRow(int markerIndex) override;
    void setRowSelected(int row, bool selected) override;
    std::vector<int> selectedRows() const override;

    // The row the song list's popup menu was opened on (its commands act on it).
    int popupMarker() const;
    // Makes this window the keypad's target (on activation).
    void takeKeyHook();

    // Every command of the window; a feature gives its command an action
    // with commands->define and the command comes alive.
    MainCommands* commands = nullptr;
    SongListPanel* songList = nullptr;
    MainKeys* keys = nullptr;
    MainMenus* menus = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuNew;
    QAction* mnuOpen;
    QAction* mnuNewWindow;
    QAction* mnuOpenWindow;
    QAction* mnuClose;
    QAction* mnuSetRecordable;
    QAction* mnuHistorySeparator;
    std::vector<QAction*> mnuHistory;
    QAction* mnuClearHistory;
    QAction* mnuExit;
    QMenu* mnuDebug = nullptr;
    QAction* mnuReader;
    QAction* mnuDoVoiceSongName;
    QAction* mnuDoVoiceMarkComment;
    QAction* mnuAbout;
    QMenu* mnuEdit = nullptr;
    QAction* mnuUndo;
    QAction* mnuSelectAll;
    QMenu* mnuRecord = nullptr;
    QAction* mnuRecStart;
    QAction* mnuRecStop;
    QAction* mnuMonitorStart;
    QMenu* mnuPlay = nullptr;
    QAction* mnuStopPlayOrMonitor;
    QAction* mnuPlayList;
    QAction* mnuCheckAll;
    QAction* mnuCheck;
    QAction* mnuUncheck;
    QAction* mnuFormat;

    QToolBar* Toolbar1;
    QAction* tbCheckAll;
    QAction* tbExport;
    QWidget* picTimerSetting;
    ClickLabel* lblTimerSetting;
    QPushButton* cmdRecStart;
    QPushButton* cmdRecStop;
    QFrame* shpIntermittent;
    QPushButton* cmdAddSongDelimiterAtRecPos;
    QPushButton* cmdAddMarkAtRecPos;
    QLabel* lblRecPos;
    QLabel* lblRecPos2;
    QPushButton* cmdMonitorStart;
    MeterPicture* picLevel[2];
    QLabel* lblRecLevelL;
    QLabel* lblRecLevelR;
    QLabel* lblPlayLevelL;
    QLabel* lblPlayLevelR;
    ClickLabel* lblOver[2];
    ClickLabel* picOver[2];  // the over lamp (shpOver) is the picture's own colour
    QLabel* lblRecBlank;
    QLabel* lblPlayBlank;
    QLabel* shpBlank[2];
    BufferPicture* picBufferDisplay;
    QPushButton* cmdPlayStart;
    QPushButton* cmdPlayStop;
    QPushButton* cmdAddSongDelimiterAtPlayPos;
    QPushButton* cmdAddMarkAtPlayPos;
    QLabel* lblPlayPos;
    QLabel* lblPlayPos2;
    QPushButton* cmdRewind;
    QPushButton* cmdForward;
    PlayPosBar* picPlayPos;
    QWidget* picMarkers;
    std::vector<MarkTick*> imgMark;
    QPushButton* cmdPrev;
    QPushButton* cmdNext;
    QPushButton* cmdHead;
    QPushButton* cmdTail;
    ClickLabel* lblFormat;
    SongListView* lvwSongList;
    QMenu* mnuSongList;
    QLabel* statusPlay;          // panel "playStatus"
    QLabel* statusRec;           // panel "recStatus"
    QLabel* statusPlayListTotal; // panel "playListTotal"
    // Hidden helpers the commands, hand-over and drag and drop use.
    QWidget* picKeyHookCatcher;
    QPushButton* cmdMessageCatcher;
    QWidget* picTemp;
    QWidget* picInsert;
    QLabel* lblInsert;
    QWidget* picBorder1;
    QWidget* picBorder2;
    QTimer* Timer1;
    // The Export command runs for the export after a stop by itself: the
    // dialog then works unattended.
    bool autoExportRunning() const { return autoExport_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ::frmHelp* helpWindow_ = nullptr;  // made on first use, owned by the window
    bool autoExport_ = false;
    // The export after a recording stopped by itself, then power-off when asked.
    void exportAfterAutoStop(bool powerOffAfter);
    void buildControls();
    void applyResize();
    bool isNormalState() const;
    // Leaves the program's windows, handing the current and recordable roles on.
    void leaveWindows();
    std::string showOpenDialog();
    void timer1Tick();
    // A button of the command; fast play answers press and release instead of clicks.
    QPushButton* transportButton(const char* name, const QString& tip, const char* picture, CommandId command,
                                 bool runOnClick = true);
    QPushButton* markerButton(const char* name, const QString& tip, const QString& glyph, CommandId command);
    void releaseButtonFocus(QPushButton* button);
    void markTickPressed(MarkTick& tick, QMouseEvent* e);
    void markTickReleased(MarkTick& tick, QMouseEvent* e);

    TavistoApp& app_;
    // Song list column widths until the list is built, then the list's own.
    std::array<double, 5> columnWidths_{};
    int playLineX_ = -1;
    bool unloaded_ = false;
    // Armed buttons alternate their pictures on every engine tick.
    bool blinkPhase_ = false;
};

}  // namespace tavisto
