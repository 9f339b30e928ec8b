/*
 * Gives each command of a main window its operation and lays the shared actions out in the menu
 * bar, the song list's pop-up menu and the tool bar. The define functions attach lambdas that call
 * into the window, its deck's player, recorder and marker commands, or program-wide switches;
 * buildMenus and buildToolbar then place the actions of MainCommands by constant item tables, so
 * one action appears in every place that lists it. Check commands read their new state from their
 * own action, which is already toggled when the function runs.
 */
#include "ui/commands/mainMenus.h"

#include "ui/editing/editCommands.h"
#include "ui/editing/editResult.h"
#include "ui/dialogs/frmAbout.h"
#include "ui/program/programSwitches.h"
#include "ui/dialogs/frmHelp.h"
#include "ui/window/frmMain.h"
#include "ui/settings/frmReader.h"
#include "ui/controls/imageLists.h"
#include "ui/editing/importCommands.h"
#include "ui/volume/mixerCommands.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/program/tavistoApp.h"
#include "ui/timer/timerCommands.h"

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

// File menu items before the history part; kFileTail follows after ClearHistory and a separator
// that buildMenus adds between them.
constexpr C kFileItems[] = {C::New, C::Open, C::NewWindow, C::OpenWindow, C::Close, Sep, C::Export, C::Import};
constexpr C kFileTail[] = {C::CopySongList, C::WriteSongList, C::PasteSongList, C::ReadSongList, Sep,
                           C::RecStopExport, C::RecStopShutdown, C::PlayStopShutdown, C::Hibernate, C::Suspend,
                           Sep, C::Exit};
// Sep entries split the Edit menu into groups: undo, marks at the recording position, marks at the
// playing position, edits of the selected song, clipboard, delete all, and marker adjusting.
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
// Entries of the song list's pop-up menu; this table has no separators.
constexpr C kSongMenuItems[] = {C::EditComment,    C::MovePlayPos,          C::JoinWithPrevSong,
                                C::JoinWithNextSong, C::JoinSongs,          C::DeleteMark,
                                C::DeleteThisSong, C::ExportThisSong,       C::AdjustMarkerBackward,
                                C::AdjustMarkerForward, C::FadeInOutThisSong, C::InsertBlankToThisSong};

// Adds the shared action of each id, so its enabling and check follow refresh(); Sep is turned
// into a separator line and never passed to action().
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

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// Shift held takes the larger step.
MarkerStep markerStep()
{
    // Reads the keyboard when the command runs, not the shift passed to MainCommands::run, so both
    // Alt+Shift+Up in the song list and Shift held on a menu click take the large step.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? MarkerStep::large : MarkerStep::normal;
}

}  // namespace

MainMenus::MainMenus(frmMain& window, TavistoApp& app) : QObject(&window), window_(window), app_(app) {}

// Each call below only attaches functions; a later define of the same id replaces an earlier one,
// so this order decides which definition stays.
void MainMenus::defineCommands()
{
    defineTimerCommands(window_, app_);
    defineFileCommands();
    defineEditCommands();
    defineRecordCommands();
    definePlayCommands();
    defineSetupCommands();
    definePopupCommands();
    defineImportCommands(window_, app_.editServices());
    installEditCommands(window_, app_.editServices());
}

bool MainMenus::checked(CommandId id) const
{
    // The main action's check state: from a menu item the trigger has already toggled it, and from
    // a tool button addToolButton has copied the button's state into it, so this is the new state.
    return window_.commands->action(id)->isChecked();
}

void MainMenus::defineFileCommands()
{
    MainCommands& c = *window_.commands;
    c.define(C::New, [this] { window_.mnuNew_Click(); });
    c.define(C::Open, [this] { window_.mnuOpen_Click(); });
    c.define(C::NewWindow, [this] { window_.mnuNewWindow_Click(); });
    c.define(C::OpenWindow, [this] { window_.mnuOpenWindow_Click(); });
    c.define(C::Close, [this] { window_.mnuClose_Click(); });
    c.define(C::ClearHistory, [this] { window_.mnuClearHistory_Click(); });
    c.define(C::RecStopExport, [this] { ProgramSwitches::setRecStopExport(app_, checked(C::RecStopExport)); });
    c.define(C::RecStopShutdown, [this] { ProgramSwitches::setRecStopShutdownAll(app_, checked(C::RecStopShutdown)); });
    c.define(C::PlayStopShutdown, [this] { ProgramSwitches::setPlayStopShutdownAll(app_, checked(C::PlayStopShutdown)); });
    c.define(C::Hibernate, [this] { ProgramSwitches::setHibernateAll(app_, checked(C::Hibernate)); });
    c.define(C::Suspend, [this] { ProgramSwitches::setSuspendAll(app_, checked(C::Suspend)); });
    c.define(C::Exit, [this] { window_.mnuExit_Click(); });
    defineMixerCommands(window_, app_.volume());
    // Without runExport, Export and ExportThisSong stay undefined, hence disabled and giving
    // notAvailableText.
    if (app_.runExport) {
        // Export passes whether an automatic export is running and what the window returns from
        // takeAfterAutoExport.
        c.define(C::Export, [this] {
            app_.requestExport(window_, window_.autoExportRunning(), window_.takeAfterAutoExport());
        });
        c.define(C::ExportThisSong, [this] { app_.requestExport(window_, false); });
    }
}

void MainMenus::defineEditCommands()
{
    MainCommands& c = *window_.commands;
    MarkerCommands& mc = window_.deck.markerCommands;
    c.define(C::Undo, [this] { EditResult::undo(window_); });
    c.define(C::AddMarkAtRecPos, [&mc] { mc.addMarkAtRecPos(); });
    c.define(C::AddSongDelimiterAtRecPos, [&mc] { mc.addSongDelimiterAtRecPos(); });
    c.define(C::AddMarkAtPlayPos, [&mc] { mc.addMarkAtPlayPos(); });
    c.define(C::AddSongDelimiterAtPlayPos, [&mc] { mc.addSongDelimiterAtPlayPos(); });
    c.define(C::DeleteSelectedMark, [&mc] { mc.deleteSelectedMark(); });
    // Selects every row of the song list, then speaks a result text built with the tape's song
    // count.
    c.define(C::SelectAll, [this] {
        window_.lvwSongList->selectAll();
        window_.speakText(editResultText("すべての曲を選択しました", songCount(window_.deck.tape)));
    });
    c.define(C::AdjustSelectedMarkerBackward, [&mc] { mc.adjustSelectedMarkerBackward(markerStep()); });
    c.define(C::AdjustSelectedMarkerForward, [&mc] { mc.adjustSelectedMarkerForward(markerStep()); });
}

void MainMenus::defineRecordCommands()
{
    MainCommands& c = *window_.commands;
    Recorder& rec = window_.deck.recorder;
    c.define(C::RecStart, [&rec] { rec.recStartCommand(RecordStart::now); });
    // RecLevelCheck and ArmRecStart both arm the start; only the flag passed differs, true for the
    // level check.
    c.define(C::RecLevelCheck, [&rec] { rec.startRecStartArm(true); });
    c.define(C::ArmRecStart, [&rec] { rec.startRecStartArm(false); });
    c.define(C::PingPongRecStart, [&rec] { rec.startPingPongRecording(); });
    c.define(C::IntermittentRecStart, [&rec] { rec.startIntermittentRecording(); });
    c.define(C::RecStop, [&rec] { rec.recStopCommand(RecordStop::now); });
    c.define(C::ArmRecStop, [&rec] { rec.startRecStopArm(); });
    c.define(C::SetRecordable, [this] { window_.mnuSetRecordable_Click(); });
    // The record buttons (and X, C) read Shift (arm) and Ctrl (ping-pong)
    // themselves; the record button says why a read-only tape won't record.
    c.define(C::RecStartButton, [this, &rec, &c] {
        const Tape& tape = window_.deck.tape;
        // Only an opened file marked read-only blocks the start; the user gets a message box and
        // nothing is recorded.
        if (tape.fileOpened && tape.tapeFileReadOnly) {
            window_.messages().myMsgBox("このテープファイルは読み取り専用です", vbOKOnly | vbExclamation, "");
            return;
        }
        // Shift wins over Ctrl: shift 1 or 3 arms the start, 2 starts ping-pong recording, 0
        // starts at once. The X key passes only its Shift bit, so from the keyboard it never
        // reaches ping-pong.
        rec.recStartCommand((c.shift() & 1) ? RecordStart::armed
                            : (c.shift() & 2) ? RecordStart::pingPong
                                              : RecordStart::now);
    });
    // The Shift bit arms the stop; otherwise recording stops at once.
    c.define(C::RecStopButton, [&rec, &c] { rec.recStopCommand((c.shift() & 1) ? RecordStop::armed : RecordStop::now); });
}

void MainMenus::definePlayCommands()
{
    MainCommands& c = *window_.commands;
    Player& player = window_.deck.player;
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
    // Play list, repeat and accelerated fast play take their new value from the action's check
    // state.
    c.define(C::PlayList, [this, &player] { player.setPlayListAll(checked(C::PlayList)); });
    c.define(C::CheckAll, [this] { window_.songList->doCheckAll(); });
    c.define(C::Check, [this] { window_.songList->mnuCheck_Click(); });
    c.define(C::Uncheck, [this] { window_.songList->mnuUncheck_Click(); });
    c.define(C::Repeat, [this, &player] { player.setRepeatAll(checked(C::Repeat)); });
    c.define(C::FastPlayAccel, [this, &player] { player.setFastPlayAccelAll(checked(C::FastPlayAccel)); });
    c.define(C::DoVoiceSongName, [this] { ProgramSwitches::setVoiceSongNameAll(app_, checked(C::DoVoiceSongName)); });
    c.define(C::DoVoiceMarkComment,
             [this] { ProgramSwitches::setVoiceMarkCommentAll(app_, checked(C::DoVoiceMarkComment)); });
    // The pair changes the setting only when the pressed one ends up down.
    c.define(C::FastPlayMomental, [this, &player] {
        if (checked(C::FastPlayMomental)) {
            player.setFastPlayMomentalAll(true);
        }
    });
    c.define(C::FastPlaySticky, [this, &player] {
        if (checked(C::FastPlaySticky)) {
            player.setFastPlayMomentalAll(false);
        }
    });
}

void MainMenus::defineSetupCommands()
{
    MainCommands& c = *window_.commands;
    c.define(C::Format, [this] { window_.mnuFormat_Click(); });
    c.define(C::OtherSetting, [this] { window_.mnuOtherSetting_Click(); });
    c.define(C::ExtendedSetting, [this] { window_.mnuExtendedSetting_Click(); });
    // A modal dialog on the stack: exec() returns when it closes, and it is destroyed at the end
    // of the lambda. Its help requests open topics in this window.
    c.define(C::Reader, [this] {
        frmReader dialog(app_.voice, &window_);
        dialog.setHelpHandler([this](const QString& topic) { window_.showHelpTopic(topic); });
        dialog.exec();
    });
    c.define(C::ShowHelp, [this] { window_.showHelpTopic(QStringLiteral("Abstruct.htm")); });
    c.define(C::About, [this] {
        frmAbout about(app_.voice, &window_);
        about.exec();
    });
}

void MainMenus::definePopupCommands()
{
    MainCommands& c = *window_.commands;
    MarkerCommands& mc = window_.deck.markerCommands;
    Player& player = window_.deck.player;
    // Pop-up entries reuse the selected-row operations: DeleteMark and the marker adjusting call
    // the same functions as their Edit menu counterparts.
    c.define(C::MovePlayPos, [&player] { player.movePlayPos(); });
    c.define(C::DeleteMark, [&mc] { mc.deleteSelectedMark(); });
    c.define(C::AdjustMarkerBackward, [&mc] { mc.adjustSelectedMarkerBackward(markerStep()); });
    c.define(C::AdjustMarkerForward, [&mc] { mc.adjustSelectedMarkerForward(markerStep()); });
}

void MainMenus::buildMenus()
{
    frmMain& w = window_;
    Deck& deck = w.deck;
    QMenuBar* bar = w.menuBar();
    MainCommands& c = *w.commands;

    w.mnuFile = addMenu(bar, "mnuFile", QStringLiteral("ファイル(&F)"));
    addItems(w.mnuFile, c, kFileItems);
    // The separator and the ClearHistory action are kept on the window and stand between the
    // kFileItems and kFileTail parts.
    w.mnuHistorySeparator = w.mnuFile->addSeparator();
    w.mnuHistorySeparator->setObjectName(QStringLiteral("mnuHistorySeparator"));
    w.mnuClearHistory = c.action(C::ClearHistory);
    w.mnuFile->addAction(w.mnuClearHistory);
    w.mnuFile->addSeparator();
    addItems(w.mnuFile, c, kFileTail);

    w.mnuEdit = addMenu(bar, "mnuEdit", QStringLiteral("編集(&E)"));
    // Its items follow the selected row when it opens.
    connect(w.mnuEdit, &QMenu::aboutToShow, &w, &frmMain::refreshCommands);
    addItems(w.mnuEdit, c, kEditItems);
    w.mnuRecord = addMenu(bar, "mnuRecord", QStringLiteral("録音(&R)"));
    addItems(w.mnuRecord, c, kRecordItems);
    w.mnuPlay = addMenu(bar, "mnuPlay", QStringLiteral("再生(&P)"));
    addItems(w.mnuPlay, c, kPlayItems);
    // The settings and help menus are not kept on the window; only their items are reached,
    // through the shared actions.
    addItems(addMenu(bar, "mnuSetting", QStringLiteral("設定(&S)")), c, kSettingItems);

    w.mnuDebug = addMenu(bar, "mnuDebug", QStringLiteral("デバッグ(&D)"));
    // Debug items are plain actions of this menu, not commands: refresh() never disables them and
    // no rule applies.
    w.mnuDebug->addAction(QStringLiteral("prepareForUndo"), this, [&deck] { deck.undo.prepareForUndo(false); });
    w.mnuDebug->addAction(QStringLiteral("frmWindowのListUp"), this, [this] {
        const std::vector<frmMain*> windows = app_.windows.all();
        // Shows one message box per open window, numbered from 0, with its title.
        for (std::size_t i = 0; i < windows.size(); ++i) {
            window_.myMsgBox(std::to_string(i) + " " + windows[i]->windowTitle().toStdString(), vbOKOnly, "");
        }
    });
    w.mnuDebug->addAction(QStringLiteral("show app.EXEName"), this, [this] {
        window_.myMsgBox("app.EXEName is " + QCoreApplication::applicationName().toStdString(), vbOKOnly, "");
    });
    w.mnuDebug->addAction(QStringLiteral("debug.print curFrmMain.caption"), this, [this] {
        if (app_.windows.current()) {
            qDebug() << app_.windows.current()->windowTitle();
        }
    });

    addItems(addMenu(bar, "mnuHelp", QStringLiteral("ヘルプ(&H)")), c, kHelpItems);

    // The song pop-up belongs to the window but is not added to the menu bar.
    w.mnuSongList = new QMenu(&w);
    w.mnuSongList->setObjectName(QStringLiteral("mnuSongList"));
    addItems(w.mnuSongList, c, kSongMenuItems);

    // Called last, once mnuFile, mnuHistorySeparator and mnuClearHistory are all assigned.
    window_.refreshHistoryMenu();
}

void MainMenus::buildToolbar()
{
    frmMain& w = window_;
    MainCommands& c = *w.commands;
    QToolBar* Toolbar1 = w.Toolbar1;
    // The icon defaults to empty; tbCheckAll and tbExport keep the returned actions on the window.
    const auto tool = [&](const char* key, const QString& tip, C id, const QIcon& icon = QIcon()) {
        return c.addToolButton(Toolbar1, key, tip, icon, id);
    };
    // These two buttons carry no icon and show the same check as the Play menu's Repeat and
    // PlayList items.
    tool("repeat", QStringLiteral("リピート再生"), C::Repeat);
    tool("playList", QStringLiteral("プレイリスト再生"), C::PlayList);
    w.tbCheckAll = tool("checkAll", QStringLiteral("すべてプレイリストに追加/プレイリストからはずす"), C::CheckAll,
                      songListIcon(QStringLiteral("Checked")));
    Toolbar1->addSeparator();
    tool("recStopExport", QStringLiteral("録音が自動停止したらWAV/MP3/WMAに変換する"), C::RecStopExport);
    tool("recStopShutdown", QStringLiteral("録音が自動停止したら電源を落とす"), C::RecStopShutdown);
    tool("playStopShutdown", QStringLiteral("再生が自動停止したら電源を落とす"), C::PlayStopShutdown);
    Toolbar1->addSeparator();
    tool("tavistoVolume", QStringLiteral("Tavistoボリューム"), C::TavistoVolume);
    tool("recMixer", QStringLiteral("システム標準録音ボリューム"), C::RecMixer);
    tool("playMixer", QStringLiteral("システム標準再生ボリューム"), C::PlayMixer);
    tool("settings", QStringLiteral("その他の設定"), C::OtherSetting);
    w.tbExport = tool("export", QStringLiteral("WAV/MP3/WMAファイルの作成"), C::Export);
    Toolbar1->addSeparator();
    tool("fastPlayAccel", QStringLiteral("早送り、巻き戻しの加速"), C::FastPlayAccel,
         transportPicture(QStringLiteral("forwarding")));
    Toolbar1->addSeparator();
    // The group, exclusive by default, lets only one of the two tool actions be checked; pressing
    // the one already down leaves it down, and its command then sets the same value again.
    auto* group = new QActionGroup(Toolbar1);
    group->addAction(tool("fastPlayMomental", QStringLiteral("押している間だけ（早送り/巻き戻し）"), C::FastPlayMomental,
                          transportPicture(QStringLiteral("forward"))));
    group->addAction(tool("fastPlaySticky", QStringLiteral("一度押したらそのまま（早送り/巻き戻し）"), C::FastPlaySticky,
                          transportPicture(QStringLiteral("forward"))));
}

}  // namespace tavisto
