#pragma once
// A main window: owns one tape (or none), its file menu and history, and
// answers the logic layers' questions with the program's own dialogs.

#include "app/fileHistory.h"
#include "app/windowTape.h"
#include "base/messagePort.h"
#include "tape/tapeView.h"

#include <QMainWindow>

#include <array>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace tavisto {

class TavistoApp;

class frmMain : public QMainWindow, public MessagePort, public TapeView {
    Q_OBJECT
public:
    // Window load: joins the program's windows, becomes the current one and
    // reads its settings.
    explicit frmMain(TavistoApp& app, QWidget* parent = nullptr);
    ~frmMain() override;

    WindowTape deck;
    FileHistory history;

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

    void updateCaption() override { refreshCaption(); }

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
    QLabel* lblTape;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void refreshHistoryMenu();
    void refreshCaption();
    bool isNormalState() const;
    std::string showOpenDialog();

    TavistoApp& app_;
    // Song list column widths, kept for the list that shows them.
    std::array<double, 5> columnWidths_{};
    bool unloaded_ = false;
};

}  // namespace tavisto
