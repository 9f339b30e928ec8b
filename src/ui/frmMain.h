#pragma once
// A main window: owns one tape (or none), its file menu and history, and
// answers the logic layers' questions with the program's own dialogs.

#include "app/fileHistory.h"
#include "base/messagePort.h"
#include "engine/deck.h"
#include "engine/deckView.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <string>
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
class BufferPicture;
class ClickLabel;
class MarkTick;
class MeterPicture;
class PlayPosBar;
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
    // Only an open tape that holds no audio and is not recording may change
    // its format: audio already recorded would be read in the new one.
    bool formatChangeAllowed() const;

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
    static void setVoiceSongNameAll(TavistoApp& app, bool on);
    static void setVoiceMarkCommentAll(TavistoApp& app, bool on);
    static void setRecStopExport(TavistoApp& app, bool on);
    static void setRecStopShutdownAll(TavistoApp& app, bool on);
    static void setPlayStopShutdownAll(TavistoApp& app, bool on);
    // Hibernate and standby exclude each other: setting one clears the other.
    static void setHibernateAll(TavistoApp& app, bool on);
    static void setSuspendAll(TavistoApp& app, bool on);
    // Opens a topic of the help folder ("Abstruct.htm") in the help viewer.
    void showHelpTopic(const QString& topic);
    // The edit menu opens: its items follow the selected row.
    void mnuEdit_Click();
    // Window keys: key code as the deck's keys name them (keypad 0 = 96,
    // letters upper case, Up 38 ...), shift 1 Shift, 2 Ctrl, 4 Alt. True when
    // the key goes no further.
    bool Form_KeyDown(int keyCode, int shift);
    void Form_KeyUp(int keyCode, int shift);
    // Speaks the status item before (-1) or after (1) the last one spoken.
    void speakStatusItem(int direction);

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
    void setRecStartPicture(const std::string& key) override;
    void setRecStopPicture(const std::string& key) override;
    void levelDisplayChanged(int meter) override;
    void speakText(const std::string& text) override;
    void updateCommandStates() override;
    void beep() override;
    void timer2Enabled() override;
    void setTransportPicture(const std::string& button, const std::string& key) override;
    void selectMarkerRow(int markerIndex) override;
    void playSwitchesChanged() override;
    void setUndoEnabled(bool enabled) override;
    bool isShiftDown() const override;
    void updateFormatDisplay();
    void picPlayPos_MouseDown(int x);
    void picLevel_Click(int meter);
    void lblOver_Click(int meter);
    void lblTimerSetting_MouseUp(bool rightButton);

    // --- the song list
    void refreshSongList() override;
    void markersToListView();
    void updateListItem(int i) override;
    void updateListItemIcon(int i);
    void adjustToBeVisible(int i);
    void selectSongRow(int i);
    std::string getRowText(int i, bool forSpeech) const;
    void setRowSelected(int row, bool selected) override;
    std::vector<int> selectedRows() const override;
    void toggleCheck(int i);
    void checkSong(int i);
    void uncheckSong(int i);
    void doCheckAll();
    void mnuCheck_Click();
    void mnuUncheck_Click();
    // Opens mnuSongList for marker i: at the row (keyboard) or at the pointer.
    void showPopup(int i, bool atRow);
    void lvwSongList_ItemClick(int row);
    void lvwSongList_DblClick();
    void lvwSongList_MouseDown(Qt::MouseButton button, const QPoint& viewportPos);
    void lvwSongList_MouseUp();
    void lvwSongList_GotFocus();
    double rowHeight() const { return rowHeight_; }
    // The column widths as shown (pixels), stored under the "…ColWidth" keys.
    std::array<double, 5> columnWidths() const;

    // Actions that later parts of the program fill in. Unset, nothing happens.
    struct Seams {
        std::function<void()> recStart, recStop, monitorStart, playStart, playStop;
        std::function<void()> prev, next, head, tail;
        std::function<void()> formatDialog, simpleTimer, extendedTimer, keyHookTarget, export_, import_;
        std::function<void()> copySongList, writeSongList, pasteSongList, readSongList;
        // Popup items by name ("mnuEditComment", ...) for marker i.
        std::function<void(const std::string& item, int i)> songMenu;
    };
    Seams seams;

    QMenu* mnuFile;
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
    QMenu* mnuDebug;
    QAction* mnuReader;
    QAction* mnuDoVoiceSongName;
    QAction* mnuDoVoiceMarkComment;
    QAction* mnuAbout;
    QMenu* mnuEdit;
    QAction* mnuUndo;
    QAction* mnuSelectAll;
    QMenu* mnuRecord;
    QAction* mnuRecStart;
    QAction* mnuRecStop;
    QAction* mnuMonitorStart;
    QMenu* mnuPlay;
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
    QTimer* Timer2;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class frmHelp* helpWindow_ = nullptr;  // made on first use, owned by the window
    void buildMenus();
    void buildToolbar();
    QAction* addToolButton(const char* key, const QString& tip, const QIcon& icon, std::function<void(bool)> action);
    // Runs a seam when the feature behind it is present; does nothing otherwise.
    static void runSeam(const std::function<void()>& seam);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                         std::function<void()> action);
    QAction* addCheckItem(QMenu* menu, const char* name, const QString& caption, bool on,
                          std::function<void(bool)> setter);
    // A command whose feature comes later: shown with its caption, disabled.
    QAction* addLaterItem(QMenu* menu, const char* name, const QString& caption,
                          const QKeySequence& shortcut = QKeySequence());
    // Sets the check mark and toolbar button of a program-wide setting in every window.
    static void setCheckAll(TavistoApp& app, const char* menuName, const char* buttonName, bool on);
    bool keyPreview(QObject* watched, QKeyEvent* event);
    void buildControls();
    void buildSongList();
    void buildSongMenu();
    void applyResize();
    void refreshHistoryMenu();
    bool isNormalState() const;
    std::string showOpenDialog();
    void timer1Tick();
    QPushButton* transportButton(const char* name, const QString& tip, const char* picture,
                                 std::function<void()>* seam);
    QPushButton* markerButton(const char* name, const QString& tip, const QString& glyph, int (MarkerCommands::*command)());
    void releaseButtonFocus(QPushButton* button);
    // Enables the actions, menus and widgets of that object name.
    void enableByName(const char* name, bool on);
    QTreeWidgetItem* rowItem(int i) const;
    void markTickPressed(MarkTick& tick, QMouseEvent* e);
    void markTickReleased(MarkTick& tick, QMouseEvent* e);
    std::string formatTime(double bytes) const;
    std::string recordingDateText(double pos, bool fourDigitYear) const;
    int songMenuMarker_ = -1;

    TavistoApp& app_;
    // Song list column widths until the list is built, then the list's own.
    std::array<double, 5> columnWidths_{};
    double rowHeight_ = 16;
    int playLineX_ = -1;
    Qt::MouseButton listButton_ = Qt::NoButton;
    int draggingMarker_ = -1;
    bool undoEnabled_ = false;
    bool unloaded_ = false;
    int statusItem_ = 0;
    const QEvent* lastKeyEvent_ = nullptr;
    QPointer<QWidget> lastKeyWidget_;
};

}  // namespace tavisto
