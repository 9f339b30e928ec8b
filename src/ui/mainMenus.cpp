// The menu bar of a main window and the program-wide check settings it shows.

#include "ui/frmAbout.h"
#include "ui/frmHelp.h"
#include "ui/frmMain.h"
#include "ui/frmReader.h"
#include "ui/imageLists.h"
#include "ui/songListPanel.h"
#include "ui/songListView.h"
#include "ui/tavistoApp.h"

#include <QDebug>
#include <QGuiApplication>
#include <QActionGroup>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

#include <functional>

namespace tavisto {
namespace {

using C = CommandId;
// Where a menu's items stand; Sep draws a separator line.
constexpr C Sep = C::Count;

// First part of the File menu; buildMenus puts a named separator and Clear History between it and
// kFileTail.
constexpr C kFileItems[] = {C::New, C::Open, C::NewWindow, C::OpenWindow, C::Close, Sep, C::Export, C::Import};
constexpr C kFileTail[] = {C::CopySongList, C::WriteSongList, C::PasteSongList, C::ReadSongList, Sep,
                           C::RecStopExport, C::RecStopShutdown, C::PlayStopShutdown, C::Hibernate, C::Suspend,
                           Sep, C::Exit};
constexpr C kEditItems[] = {C::Undo,
                            Sep,
                            C::AddMarkAtRecPos,
                            C::AddSongDelimiterAtRecPos,
                            Sep,
                            C::AddMarkAtPlayPos,
                            C::AddSongDelimiterAtPlayPos,
                            Sep,
                            C::EditSelectedComment,
                            C::RenumberSongs,
                            C::DeleteSelectedMark,
                            C::DeleteSelectedSongDelimiter,
                            C::DeleteNextOfSelectedSongDelimiter,
                            C::JoinSelectedSongs,
                            C::JoinCheckedSongs,
                            C::DeleteSelectedSong,
                            C::DeleteSongsInPlayList,
                            C::DeleteSongsOutPlayList,
                            C::FadeInOutSelectedSong,
                            C::InsertBlankToSelectedSong,
                            Sep,
                            C::Cut,
                            C::Copy,
                            C::Paste,
                            C::PasteToTapeEnd,
                            C::SelectAll,
                            Sep,
                            C::DeleteAll,
                            Sep,
                            C::AdjustSelectedMarkerBackward,
                            C::AdjustSelectedMarkerForward};
constexpr C kRecordItems[] = {C::RecStart,    C::RecLevelCheck, C::ArmRecStart, C::PingPongRecStart,
                              C::IntermittentRecStart, C::RecStop, C::ArmRecStop, Sep,
                              C::RecOverHold, C::RecPeakHold,   Sep,            C::SetRecordable};
constexpr C kPlayItems[] = {C::PlayStart,   C::Forward,         C::Rewind,      C::PlayPrev,  C::PlayNext,
                            C::Head,        C::Tail,            C::MonitorStart, C::StopPlayOrMonitor, Sep,
                            C::PlayList,    C::CheckAll,        C::Check,       C::Uncheck,   Sep,
                            C::PlayOverHold, C::PlayPeakHold,   Sep,            C::Repeat,    C::FastPlayAccel,
                            Sep,            C::DoVoiceSongName, C::DoVoiceMarkComment};
constexpr C kSettingItems[] = {C::Format,          C::Timer,         C::ExtTimer,  C::OtherSetting, C::Reader,
                               C::ExtendedSetting, C::TavistoVolume, C::PlayMixer, C::RecMixer};
constexpr C kHelpItems[] = {C::ShowHelp, C::About};
// The song list's popup menu; it is not in the menu bar.
constexpr C kSongMenuItems[] = {C::EditComment,    C::MovePlayPos,          C::JoinWithPrevSong,
                                C::JoinWithNextSong, C::JoinSongs,          C::DeleteMark,
                                C::DeleteThisSong, C::ExportThisSong,       C::AdjustMarkerBackward,
                                C::AdjustMarkerForward, C::FadeInOutThisSong, C::InsertBlankToThisSong};

// N comes from the array's size. Sep adds a separator, any other id the command's shared action,
// so menu, toolbar and popup show one action with one checked and enabled state.
template <std::size_t N>
void addItems(QMenu* menu, const MainCommands& commands, const C (&items)[N])
{
    for (const C id : items) {
        if (id == Sep) {
            menu->addSeparator();
        } else {
            menu->addAction(commands.action(id));
        }
    }
}

// The object name makes the menu findable by name.
QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

void frmMain::showHelpTopic(const QString& topic)
{
    // The help window is made on first use, parented to this window, and reused for every later
    // topic.
    if (!helpWindow_) {
        helpWindow_ = new frmHelp(this);
    }
    helpWindow_->showTopic(QString::fromStdString(app_.helpPath), topic);
}

void frmMain::defineCommands()
{
    // Binds command ids to handlers; binding happens here, the menus are laid out in buildMenus.
    MainCommands& c = *commands;
    MarkerCommands& mc = deck.markerCommands;
    Recorder& rec = deck.recorder;
    Player& player = deck.player;
    // Reads an action's checked state when the handler runs; Qt flips a checkable action before it
    // triggers, so the handler sees the new state.
    const auto checked = [&c](C id) { return c.action(id)->isChecked(); };

    c.define(C::New, [this] { mnuNew_Click(); });
    c.define(C::Open, [this] { mnuOpen_Click(); });
    c.define(C::NewWindow, [this] { mnuNewWindow_Click(); });
    c.define(C::OpenWindow, [this] { mnuOpenWindow_Click(); });
    c.define(C::Close, [this] { mnuClose_Click(); });
    c.define(C::ClearHistory, [this] { mnuClearHistory_Click(); });
    // Program-wide settings: each handler stores the value, then every window refreshes its items.
    c.define(C::RecStopExport, [this, checked] { setRecStopExport(app_, checked(C::RecStopExport)); });
    c.define(C::RecStopShutdown, [this, checked] { setRecStopShutdownAll(app_, checked(C::RecStopShutdown)); });
    c.define(C::PlayStopShutdown, [this, checked] { setPlayStopShutdownAll(app_, checked(C::PlayStopShutdown)); });
    c.define(C::Hibernate, [this, checked] { setHibernateAll(app_, checked(C::Hibernate)); });
    c.define(C::Suspend, [this, checked] { setSuspendAll(app_, checked(C::Suspend)); });
    c.define(C::Exit, [this] { mnuExit_Click(); });

    c.define(C::Undo, [this] { deck.undo.undo(); });
    c.define(C::AddMarkAtRecPos, [&mc] { mc.addMarkAtRecPos(); });
    c.define(C::AddSongDelimiterAtRecPos, [&mc] { mc.addSongDelimiterAtRecPos(); });
    c.define(C::AddMarkAtPlayPos, [&mc] { mc.addMarkAtPlayPos(); });
    c.define(C::AddSongDelimiterAtPlayPos, [&mc] { mc.addSongDelimiterAtPlayPos(); });
    c.define(C::DeleteSelectedMark, [&mc] { mc.deleteSelectedMark(); });
    c.define(C::SelectAll, [this] { lvwSongList->selectAll(); });
    c.define(C::AdjustSelectedMarkerBackward, [&mc] { mc.adjustSelectedMarkerBackward(); });
    c.define(C::AdjustSelectedMarkerForward, [&mc] { mc.adjustSelectedMarkerForward(); });

    c.define(C::RecStart, [&rec] { rec.recStartCommand(false, false, false); });
    c.define(C::RecLevelCheck, [&rec] { rec.startRecStartArm(true); });
    c.define(C::ArmRecStart, [&rec] { rec.startRecStartArm(false); });
    c.define(C::PingPongRecStart, [&rec] { rec.startPingPongRecording(); });
    c.define(C::IntermittentRecStart, [&rec] { rec.startIntermittentRecording(); });
    c.define(C::RecStop, [&rec] { rec.recStopCommand(false, false); });
    c.define(C::ArmRecStop, [&rec] { rec.startRecStopArm(); });
    c.define(C::SetRecordable, [this] { mnuSetRecordable_Click(); });
    // The record buttons (and X, C) read Shift and Ctrl themselves.
    c.define(C::RecStartButton, [&rec, &c] { rec.recStartCommand(true, (c.shift() & 1) != 0, (c.shift() & 2) != 0); });
    c.define(C::RecStopButton, [&rec, &c] { rec.recStopCommand(true, (c.shift() & 1) != 0); });

    c.define(C::PlayStart, [&player] { player.startPlaying(false); });
    // From the menu fast play runs until another command, as the sticky
    // buttons do: a menu item has no release.
    c.define(C::Forward, [&player] { player.fastPlayPressed(1); });
    c.define(C::Rewind, [&player] { player.fastPlayPressed(-1); });
    c.define(C::PlayPrev, [&player] { player.playPrev(); });
    c.define(C::PlayNext, [&player] { player.playNext(); });
    c.define(C::Head, [&player] { player.playHead(); });
    c.define(C::Tail, [&player] { player.playTail(); });
    c.define(C::MonitorStart, [&player] { player.startMonitoring(); });
    c.define(C::StopPlayOrMonitor, [&player] { player.stopPlayingOrMonitoring(); });
    // Play list, repeat and acceleration go through the player's program-wide setters.
    c.define(C::PlayList, [&player, checked] { player.setPlayListAll(checked(C::PlayList)); });
    c.define(C::CheckAll, [this] { songList->doCheckAll(); });
    c.define(C::Check, [this] { songList->mnuCheck_Click(); });
    c.define(C::Uncheck, [this] { songList->mnuUncheck_Click(); });
    c.define(C::Repeat, [&player, checked] { player.setRepeatAll(checked(C::Repeat)); });
    c.define(C::FastPlayAccel, [&player, checked] { player.setFastPlayAccelAll(checked(C::FastPlayAccel)); });
    c.define(C::DoVoiceSongName, [this, checked] { setVoiceSongNameAll(app_, checked(C::DoVoiceSongName)); });
    c.define(C::DoVoiceMarkComment,
             [this, checked] { setVoiceMarkCommentAll(app_, checked(C::DoVoiceMarkComment)); });
    // The pair changes the setting only when the pressed one ends up down.
    c.define(C::FastPlayMomental, [&player, checked] {
        if (checked(C::FastPlayMomental)) {
            player.setFastPlayMomentalAll(true);
        }
    });
    c.define(C::FastPlaySticky, [&player, checked] {
        if (checked(C::FastPlaySticky)) {
            player.setFastPlayMomentalAll(false);
        }
    });

    c.define(C::Reader, [this] {
        // Modal, on the stack: the dialog is gone when exec returns; its help requests open in
        // this window's help.
        frmReader dialog(app_.voice, this);
        dialog.setHelpHandler([this](const QString& topic) { showHelpTopic(topic); });
        dialog.exec();
    });
    c.define(C::ShowHelp, [this] { showHelpTopic(QStringLiteral("Abstruct.htm")); });
    c.define(C::About, [this] {
        frmAbout about(app_.voice, this);
        about.exec();
    });

    c.define(C::MovePlayPos, [&player] { player.movePlayPos(); });
    // The popup's delete and adjust items run the same code as the Edit menu's selected-marker
    // items.
    c.define(C::DeleteMark, [&mc] { mc.deleteSelectedMark(); });
    c.define(C::AdjustMarkerBackward, [&mc] { mc.adjustSelectedMarkerBackward(); });
    c.define(C::AdjustMarkerForward, [&mc] { mc.adjustSelectedMarkerForward(); });
}

void frmMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    MainCommands& c = *commands;

    mnuFile = addMenu(bar, "mnuFile", QStringLiteral("ファイル(&F)"));
    addItems(mnuFile, c, kFileItems);
    // The named separator stays before Clear History; refreshHistoryMenu runs last, once both
    // exist.
    mnuHistorySeparator = mnuFile->addSeparator();
    mnuHistorySeparator->setObjectName(QStringLiteral("mnuHistorySeparator"));
    mnuClearHistory = c.action(C::ClearHistory);
    mnuFile->addAction(mnuClearHistory);
    mnuFile->addSeparator();
    addItems(mnuFile, c, kFileTail);

    mnuEdit = addMenu(bar, "mnuEdit", QStringLiteral("編集(&E)"));
    // Its items follow the selected row when it opens.
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmMain::mnuEdit_Click);
    addItems(mnuEdit, c, kEditItems);
    mnuRecord = addMenu(bar, "mnuRecord", QStringLiteral("録音(&R)"));
    addItems(mnuRecord, c, kRecordItems);
    mnuPlay = addMenu(bar, "mnuPlay", QStringLiteral("再生(&P)"));
    addItems(mnuPlay, c, kPlayItems);
    addItems(addMenu(bar, "mnuSetting", QStringLiteral("設定(&S)")), c, kSettingItems);

    mnuDebug = addMenu(bar, "mnuDebug", QStringLiteral("デバッグ(&D)"));
    // Each debug handler is connected with this window as context, so Qt drops it when the window
    // is destroyed.
    mnuDebug->addAction(QStringLiteral("prepareForUndo"), this, [this] { deck.undo.prepareForUndo(false); });
    mnuDebug->addAction(QStringLiteral("frmWindowのListUp"), this, [this] {
        // One message box per open window, with its index and title.
        const std::vector<frmMain*> windows = app_.windows();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            myMsgBox(std::to_string(i) + " " + windows[i]->windowTitle().toStdString(), vbOKOnly, "");
        }
    });
    mnuDebug->addAction(QStringLiteral("show app.EXEName"), this, [this] {
        myMsgBox("app.EXEName is " + QCoreApplication::applicationName().toStdString(), vbOKOnly, "");
    });
    mnuDebug->addAction(QStringLiteral("debug.print curFrmMain.caption"), this, [this] {
        if (app_.currentWindow) {
            qDebug() << app_.currentWindow->windowTitle();
        }
    });

    addItems(addMenu(bar, "mnuHelp", QStringLiteral("ヘルプ(&H)")), c, kHelpItems);

    // Parented to the window so it lives as long as the window.
    mnuSongList = new QMenu(this);
    mnuSongList->setObjectName(QStringLiteral("mnuSongList"));
    addItems(mnuSongList, c, kSongMenuItems);

    // The shared actions are also kept in named members, so other window code reaches them
    // directly.
    mnuNew = c.action(C::New);
    mnuOpen = c.action(C::Open);
    mnuNewWindow = c.action(C::NewWindow);
    mnuOpenWindow = c.action(C::OpenWindow);
    mnuClose = c.action(C::Close);
    mnuExit = c.action(C::Exit);
    mnuReader = c.action(C::Reader);
    mnuDoVoiceSongName = c.action(C::DoVoiceSongName);
    mnuDoVoiceMarkComment = c.action(C::DoVoiceMarkComment);
    mnuAbout = c.action(C::About);
    mnuUndo = c.action(C::Undo);
    mnuSelectAll = c.action(C::SelectAll);
    mnuRecStart = c.action(C::RecStart);
    mnuRecStop = c.action(C::RecStop);
    mnuMonitorStart = c.action(C::MonitorStart);
    mnuStopPlayOrMonitor = c.action(C::StopPlayOrMonitor);
    mnuPlayList = c.action(C::PlayList);
    mnuCheckAll = c.action(C::CheckAll);
    mnuCheck = c.action(C::Check);
    mnuUncheck = c.action(C::Uncheck);
    mnuFormat = c.action(C::Format);
    mnuSetRecordable = c.action(C::SetRecordable);
    refreshHistoryMenu();
}

void frmMain::buildToolbar()
{
    MainCommands& c = *commands;
    // Adds a button for the command's shared action and returns that action.
    const auto tool = [&](const char* key, const QString& tip, C id, const QIcon& icon = QIcon()) {
        return c.addToolButton(Toolbar1, key, tip, icon, id);
    };
    tool("repeat", QStringLiteral("リピート再生"), C::Repeat);
    tool("playList", QStringLiteral("プレイリスト再生"), C::PlayList);
    tbCheckAll = tool("checkAll", QStringLiteral("すべてプレイリストに追加/プレイリストからはずす"), C::CheckAll,
                      songListIcon(QStringLiteral("Checked")));
    Toolbar1->addSeparator();
    tool("recStopExport", QStringLiteral("録音が自動停止したらWAV/MP3/WMAに変換する"), C::RecStopExport);
    tool("recStopShutdown", QStringLiteral("録音が自動停止したら電源を落とす"), C::RecStopShutdown);
    tool("playStopShutdown", QStringLiteral("再生が自動停止したら電源を落とす"), C::PlayStopShutdown);
    Toolbar1->addSeparator();
    tool("tavistoVolume", QStringLiteral("Tavistoボリューム"), C::TavistoVolume);
    tool("recMixer", QStringLiteral("Windows標準録音ボリューム"), C::RecMixer);
    tool("playMixer", QStringLiteral("Windows標準再生ボリューム"), C::PlayMixer);
    tool("settings", QStringLiteral("その他の設定"), C::OtherSetting);
    tbExport = tool("export", QStringLiteral("WAV/MP3/WMAファイルの作成"), C::Export);
    Toolbar1->addSeparator();
    tool("fastPlayAccel", QStringLiteral("早送り、巻き戻しの加速"), C::FastPlayAccel,
         transportPicture(QStringLiteral("forwarding")));
    Toolbar1->addSeparator();
    // A QActionGroup is exclusive by default, so checking one fast-play button unchecks the other;
    // only the handler of the one left checked changes the setting.
    auto* group = new QActionGroup(Toolbar1);
    group->addAction(tool("fastPlayMomental", QStringLiteral("押している間だけ（早送り/巻き戻し）"), C::FastPlayMomental,
                          transportPicture(QStringLiteral("forward"))));
    group->addAction(tool("fastPlaySticky", QStringLiteral("一度押したらそのまま（早送り/巻き戻し）"), C::FastPlaySticky,
                          transportPicture(QStringLiteral("forward"))));
}

void frmMain::mnuEdit_Click()
{
    // Before the Edit menu opens, the commands are refreshed, so its items follow the selected
    // row.
    refreshCommands();
}

// Every window refreshes its commands, so the check marks of shared settings match in all windows.
void frmMain::refreshAllWindows(TavistoApp& app)
{
    for (frmMain* w : app.windows()) {
        w->refreshCommands();
    }
}

void frmMain::setRecStopExport(TavistoApp& app, bool on)
{
    app.settings.recStopExport = on;
    refreshAllWindows(app);
}

void frmMain::setRecStopShutdownAll(TavistoApp& app, bool on)
{
    app.settings.recStopShutdown = on;
    refreshAllWindows(app);
}

void frmMain::setPlayStopShutdownAll(TavistoApp& app, bool on)
{
    app.settings.playStopShutdown = on;
    refreshAllWindows(app);
}

// Turning hibernate on while standby is on turns standby off through setSuspendAll(false), which
// stops at its on check, so the calls never loop; windows refresh once for each change.
void frmMain::setHibernateAll(TavistoApp& app, bool on)
{
    app.settings.useHibernate = on;
    refreshAllWindows(app);
    // Hibernate and standby exclude each other.
    if (on && app.settings.useSuspend) {
        setSuspendAll(app, false);
    }
}

void frmMain::setSuspendAll(TavistoApp& app, bool on)
{
    // Mirrors setHibernateAll: turning standby on turns hibernate off.
    app.settings.useSuspend = on;
    refreshAllWindows(app);
    if (on && app.settings.useHibernate) {
        setHibernateAll(app, false);
    }
}

void frmMain::setVoiceSongNameAll(TavistoApp& app, bool on)
{
    // updatePlayPosDisplay reads this when the marker changes, to speak song names.
    app.settings.doVoiceSongName = on;
    refreshAllWindows(app);
}

void frmMain::setVoiceMarkCommentAll(TavistoApp& app, bool on)
{
    // Read the same way, to speak mark comments.
    app.settings.doVoiceMarkComment = on;
    refreshAllWindows(app);
}

}  // namespace tavisto
