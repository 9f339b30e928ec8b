// The menu bar of a main window and the program-wide check settings it shows.

#include "ui/frmAbout.h"
#include "ui/frmHelp.h"
#include "ui/frmMain.h"
#include "ui/frmReader.h"
#include "ui/imageLists.h"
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
void frmMain::runSeam(const std::function<void()>& seam)
{
    if (seam) {
        seam();
    }
}

QAction* frmMain::addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                              std::function<void()> action)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    // Screen readers read the caption without the access-key marker.
    QString spoken = caption;
    spoken.remove(QLatin1Char('&'));
    a->setToolTip(spoken.simplified());
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
    }
    if (action) {
        connect(a, &QAction::triggered, this, [action] { action(); });
    }
    return a;
}

QAction* frmMain::addCheckItem(QMenu* menu, const char* name, const QString& caption, bool on,
                               std::function<void(bool)> setter)
{
    QAction* a = addMenuItem(menu, name, caption, QKeySequence(), nullptr);
    a->setCheckable(true);
    a->setChecked(on);
    // A click inverts the mark, which shows the program-wide value.
    connect(a, &QAction::triggered, this, [setter](bool checked) { setter(checked); });
    return a;
}

QAction* frmMain::addLaterItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* a = addMenuItem(menu, name, caption, shortcut, nullptr);
    a->setEnabled(false);
    a->setProperty("later", true);
    return a;
}

void frmMain::showHelpTopic(const QString& topic)
{
    if (!helpWindow_) {
        helpWindow_ = new frmHelp(this);
    }
    helpWindow_->showTopic(QString::fromStdString(app_.helpPath), topic);
}

void frmMain::buildMenus()
{
    Settings& s = app_.settings;
    QMenuBar* bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = addMenuItem(mnuFile, "mnuNew", QStringLiteral("新規(&N)..."), {}, [this] { mnuNew_Click(); });
    mnuOpen = addMenuItem(mnuFile, "mnuOpen", QStringLiteral("開く(&O)..."), {}, [this] { mnuOpen_Click(); });
    mnuNewWindow = addMenuItem(mnuFile, "mnuNewWindow", QStringLiteral("別ウインドウで新規(&S)..."), {},
                               [this] { mnuNewWindow_Click(); });
    mnuOpenWindow = addMenuItem(mnuFile, "mnuOpenWindow", QStringLiteral("別ウインドウで開く(&H)..."), {},
                                [this] { mnuOpenWindow_Click(); });
    mnuClose = addMenuItem(mnuFile, "mnuClose", QStringLiteral("閉じる(&C)"), {}, [this] { mnuClose_Click(); });
    mnuFile->addSeparator();
    addMenuItem(mnuFile, "mnuExport", QStringLiteral("&WAV/MP3/WMAファイルの作成..."), {},
                [this] { runSeam(seams.export_); });
    addMenuItem(mnuFile, "mnuImport", QStringLiteral("W&AVファイルの読み込み..."), {},
                [this] { runSeam(seams.import_); });
    mnuHistorySeparator = mnuFile->addSeparator();
    mnuHistorySeparator->setObjectName(QStringLiteral("mnuHistorySeparator"));
    mnuClearHistory = addMenuItem(mnuFile, "mnuClearHistory", QStringLiteral("ファイルヒストリをクリアする"), {},
                                  [this] { mnuClearHistory_Click(); });
    mnuFile->addSeparator();
    addMenuItem(mnuFile, "mnuCopySongList", QStringLiteral("曲名リストをクリップボードにコピー(&B)"), {},
                [this] { runSeam(seams.copySongList); });
    addMenuItem(mnuFile, "mnuWriteSongList", QStringLiteral("曲名リストのファイルを作成(&F)..."), {},
                [this] { runSeam(seams.writeSongList); });
    addMenuItem(mnuFile, "mnuPasteSongList", QStringLiteral("曲名リストをクリップボードから読みこむ(&R)"), {},
                [this] { runSeam(seams.pasteSongList); });
    addMenuItem(mnuFile, "mnuReadSongList", QStringLiteral("曲名リストをファイルから読みこむ(&Y)..."), {},
                [this] { runSeam(seams.readSongList); });
    mnuFile->addSeparator();
    addCheckItem(mnuFile, "mnuRecStopExport", QStringLiteral("録音が自動停止したらWAV/MP3/WMAに変換する(&J)"),
                 s.recStopExport, [this](bool on) { setRecStopExport(app_, on); });
    addCheckItem(mnuFile, "mnuRecStopShutdown", QStringLiteral("録音が自動停止したら電源を落とす(&D)"),
                 s.recStopShutdown, [this](bool on) { setRecStopShutdownAll(app_, on); });
    addCheckItem(mnuFile, "mnuPlayStopShutdown", QStringLiteral("再生が自動停止したら電源を落とす(&T)"),
                 s.playStopShutdown, [this](bool on) { setPlayStopShutdownAll(app_, on); });
    addCheckItem(mnuFile, "mnuHibernate", QStringLiteral("シャットダウンの代わりに休止状態にする"), s.useHibernate,
                 [this](bool on) { setHibernateAll(app_, on); });
    addCheckItem(mnuFile, "mnuSuspend", QStringLiteral("シャットダウンの代わりにスタンバイにする"), s.useSuspend,
                 [this](bool on) { setSuspendAll(app_, on); });
    mnuFile->addSeparator();
    mnuExit = addMenuItem(mnuFile, "mnuExit", QStringLiteral("終了(&X)"), {}, [this] { mnuExit_Click(); });

    mnuEdit = bar->addMenu(QStringLiteral("編集(&E)"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    connect(mnuEdit, &QMenu::aboutToShow, this, &frmMain::mnuEdit_Click);
    mnuUndo = addMenuItem(mnuEdit, "mnuUndo", QStringLiteral("元に戻す"), QKeySequence(QStringLiteral("Ctrl+Z")),
                          [this] { deck.undo.mnuUndo(); });
    mnuUndo->setEnabled(false);
    mnuEdit->addSeparator();
    MarkerCommands& mc = deck.markerCommands;
    addMenuItem(mnuEdit, "mnuAddMarkAtRecPos", QStringLiteral("現在の録音位置にマークを追加"),
                QKeySequence(QStringLiteral("Shift+Ins")), [&mc] { mc.mnuAddMarkAtRecPos(); });
    addMenuItem(mnuEdit, "mnuAddSongDelimiterAtRecPos", QStringLiteral("現在の録音位置で曲を分割(&B)"),
                QKeySequence(QStringLiteral("Ctrl+B")), [&mc] { mc.mnuAddSongDelimiterAtRecPos(); });
    mnuEdit->addSeparator();
    addMenuItem(mnuEdit, "mnuAddMarkAtPlayPos", QStringLiteral("現在の再生位置にマークを追加"),
                QKeySequence(QStringLiteral("Ctrl+Ins")), [&mc] { mc.mnuAddMarkAtPlayPos(); });
    addMenuItem(mnuEdit, "mnuAddSongDelimiterAtPlayPos", QStringLiteral("現在の再生位置で曲を分割"),
                QKeySequence(QStringLiteral("Ctrl+S")), [&mc] { mc.mnuAddSongDelimiterAtPlayPos(); });
    mnuEdit->addSeparator();
    addMenuItem(mnuEdit, "mnuEditSelectedComment", QStringLiteral("曲名 / コメントの編集"), QKeySequence(Qt::Key_F2),
                [this] {
                    if (seams.songMenu && deck.markers.selectedMarker >= 0) {
                        seams.songMenu("mnuEditComment", deck.markers.selectedMarker);
                    }
                });
    addLaterItem(mnuEdit, "mnuRenumberSongs", QStringLiteral("曲名の一括編集(&R)..."));
    addMenuItem(mnuEdit, "mnuDeleteSelectedMark", QStringLiteral("選択されているマークを削除"),
                QKeySequence(Qt::Key_Delete), [&mc] { mc.mnuDeleteSelectedMark(); });
    addLaterItem(mnuEdit, "mnuDeleteSelectedSongDelimiter", QStringLiteral("選択されている曲を1つ前の曲とつなげる(&P)"));
    addLaterItem(mnuEdit, "mnuDeleteNextOfSelectedSongDelimiter",
                 QStringLiteral("選択されている曲を次の曲とつなげる(&N)"));
    addLaterItem(mnuEdit, "mnuJoinSelectedSongs", QStringLiteral("選択されている複数曲をつなげる(&J)"));
    addLaterItem(mnuEdit, "mnuJoinCheckedSongs", QStringLiteral("プレイリスト中の曲を繋げる(&I)"));
    addLaterItem(mnuEdit, "mnuDeleteSelectedSong", QStringLiteral("選択されている曲を削除"),
                 QKeySequence(QStringLiteral("Shift+Del")));
    addLaterItem(mnuEdit, "mnuDeleteSongsInPlayList", QStringLiteral("プレイリスト中の曲を全て削除(&D)"));
    addLaterItem(mnuEdit, "mnuDeleteSongsOutPlayList", QStringLiteral("プレイリスト中の曲以外を全て削除(&O)"));
    addLaterItem(mnuEdit, "mnuFadeInOutSelectedSong", QStringLiteral("フェードイン・アウト(&F)"));
    addLaterItem(mnuEdit, "mnuInsertBlankToSelectedSong", QStringLiteral("ブランク挿入(&L)"));
    mnuEdit->addSeparator();
    addLaterItem(mnuEdit, "mnuCut", QStringLiteral("切り取り(&T)"), QKeySequence(QStringLiteral("Ctrl+X")));
    addLaterItem(mnuEdit, "mnuCopy", QStringLiteral("コピー(&C)"), QKeySequence(QStringLiteral("Ctrl+C")));
    addLaterItem(mnuEdit, "mnuPaste", QStringLiteral("貼り付け(&V)"), QKeySequence(QStringLiteral("Ctrl+V")));
    addLaterItem(mnuEdit, "mnuPasteToTapeEnd", QStringLiteral("テープの最後に貼り付け(&E)"));
    mnuSelectAll = addMenuItem(mnuEdit, "mnuSelectAll", QStringLiteral("すべて選択(&S)"),
                               QKeySequence(QStringLiteral("Ctrl+A")), [this] { lvwSongList->selectAll(); });
    mnuEdit->addSeparator();
    addLaterItem(mnuEdit, "mnuDeleteAll", QStringLiteral("全曲削除(&A)"));
    mnuEdit->addSeparator();
    // Alt+Up / Alt+Down are the window's keys; the captions name them.
    addMenuItem(mnuEdit, "mnuAdjustSelectedMarkerBackward",
                QStringLiteral("選択されている曲頭あるいはマークの位置を少し前に Alt+↑"), {},
                [&mc] { mc.mnuAdjustSelectedMarkerBackward(); });
    addMenuItem(mnuEdit, "mnuAdjustSelectedMarkerForward",
                QStringLiteral("選択されている曲頭あるいはマークの位置を少し後に Alt+↓"), {},
                [&mc] { mc.mnuAdjustSelectedMarkerForward(); });

    Recorder& rec = deck.recorder;
    mnuRecord = bar->addMenu(QStringLiteral("録音(&R)"));
    mnuRecord->setObjectName(QStringLiteral("mnuRecord"));
    mnuRecStart = addMenuItem(mnuRecord, "mnuRecStart", QStringLiteral("録音開始(&S)"), QKeySequence(Qt::Key_F5),
                              [&rec] { rec.recStartCommand(false, false, false); });
    addMenuItem(mnuRecord, "mnuRecLevelCheck", QStringLiteral("録音レベルチェック(&L)"),
                QKeySequence(QStringLiteral("Shift+F5")), [&rec] { rec.startRecStartArm(true); });
    addMenuItem(mnuRecord, "mnuArmRecStart", QStringLiteral("（次の）曲が始まったら録音開始"), QKeySequence(Qt::Key_F7),
                [&rec] { rec.startRecStartArm(false); });
    addMenuItem(mnuRecord, "mnuPingPongRecStart", QStringLiteral("ピンポン録音開始(&P)"),
                QKeySequence(QStringLiteral("Ctrl+F5")), [&rec] { rec.startPingPongRecording(); });
    addMenuItem(mnuRecord, "mnuIntermittentRecStart", QStringLiteral("間欠録音開始"),
                QKeySequence(QStringLiteral("Ctrl+Shift+F5")), [&rec] { rec.mnuIntermittentRecStart(); });
    mnuRecStop = addMenuItem(mnuRecord, "mnuRecStop", QStringLiteral("録音停止(&T)"), QKeySequence(Qt::Key_F6),
                             [&rec] { rec.recStopCommand(false, false); });
    mnuRecStop->setEnabled(false);
    addMenuItem(mnuRecord, "mnuArmRecStop", QStringLiteral("今の曲が終わったら録音停止"), QKeySequence(Qt::Key_F8),
                [&rec] { rec.startRecStopArm(); })
        ->setEnabled(false);
    mnuRecord->addSeparator();
    addLaterItem(mnuRecord, "mnuRecOverHold", QStringLiteral("&Over点灯ホールド"))->setCheckable(true);
    addLaterItem(mnuRecord, "mnuRecPeakHold", QStringLiteral("ピークホールド(&H)"))->setCheckable(true);
    mnuRecord->addSeparator();
    mnuSetRecordable = addMenuItem(mnuRecord, "mnuSetRecordable", QStringLiteral("このウインドウを録音可能にする(&R)"),
                                   {}, [this] { mnuSetRecordable_Click(); });

    Player& player = deck.player;
    mnuPlay = bar->addMenu(QStringLiteral("再生(&P)"));
    mnuPlay->setObjectName(QStringLiteral("mnuPlay"));
    addMenuItem(mnuPlay, "mnuPlayStart", QStringLiteral("再生開始(&S)            テンキー 2 (NumLock On)"), {},
                [this] { runSeam(seams.playStart); });
    addMenuItem(mnuPlay, "mnuForward", QStringLiteral("早送り(&F)                テンキー 3 (NumLock On)"), {}, nullptr);
    addMenuItem(mnuPlay, "mnuRewind", QStringLiteral("巻き戻し(&R)             テンキー 1 (NumLock On)"), {}, nullptr);
    addMenuItem(mnuPlay, "mnuPlayPrev", QStringLiteral("前の曲(&P)               テンキー 7 (NumLock On)"),
                QKeySequence(Qt::Key_F11), [this] { runSeam(seams.prev); });
    addMenuItem(mnuPlay, "mnuPlayNext", QStringLiteral("次の曲(&N)               テンキー 9 (NumLock On)"),
                QKeySequence(Qt::Key_F12), [this] { runSeam(seams.next); });
    addMenuItem(mnuPlay, "mnuHead",
                QStringLiteral("テープの先頭(&H)                                  Home"), {},
                [this] { runSeam(seams.head); });
    addMenuItem(mnuPlay, "mnuTail",
                QStringLiteral("テープの終わり(&E)                                  End"), {},
                [this] { runSeam(seams.tail); });
    mnuMonitorStart = addMenuItem(mnuPlay, "mnuMonitorStart", QStringLiteral("モニタ開始(&M)"),
                                  QKeySequence(Qt::Key_F9), [this] { runSeam(seams.monitorStart); });
    mnuStopPlayOrMonitor = addMenuItem(mnuPlay, "mnuStopPlayOrMonitor",
                                       QStringLiteral("再生、モニタの停止(&T)　テンキー 0 (NumLock On)"), {},
                                       [this] { runSeam(seams.playStop); });
    mnuStopPlayOrMonitor->setEnabled(false);
    mnuPlay->addSeparator();
    mnuPlayList = addCheckItem(mnuPlay, "mnuPlayList", QStringLiteral("プレイリスト再生(&L)"), s.usePlayList,
                               [&player](bool on) { player.setPlayListAll(on); });
    mnuCheckAll = addMenuItem(mnuPlay, "mnuCheckAll", QStringLiteral("すべてプレイリストに追加/プレイリストからはずす(&A)"),
                              {}, [this] { doCheckAll(); });
    mnuCheck = addMenuItem(mnuPlay, "mnuCheck", QStringLiteral("選択されている曲をプレイリストに追加"),
                           QKeySequence(Qt::Key_F3), [this] { mnuCheck_Click(); });
    mnuUncheck = addMenuItem(mnuPlay, "mnuUncheck", QStringLiteral("選択されている曲をプレイリストからはずす"),
                             QKeySequence(Qt::Key_F4), [this] { mnuUncheck_Click(); });
    mnuPlay->addSeparator();
    addLaterItem(mnuPlay, "mnuPlayOverHold", QStringLiteral("&Over点灯ホールド"))->setCheckable(true);
    addLaterItem(mnuPlay, "mnuPlayPeakHold", QStringLiteral("ピークホールド(&H)"))->setCheckable(true);
    mnuPlay->addSeparator();
    addCheckItem(mnuPlay, "mnuRepeat", QStringLiteral("リピート再生(&L)"), s.useRepeat,
                 [&player](bool on) { player.setRepeatAll(on); });
    addCheckItem(mnuPlay, "mnuFastPlayAccel", QStringLiteral("早送り、巻き戻しの加速(&K)"), s.fastPlayAccel,
                 [&player](bool on) { player.setFastPlayAccelAll(on); });
    mnuPlay->addSeparator();
    mnuDoVoiceSongName = addCheckItem(mnuPlay, "mnuDoVoiceSongName", QStringLiteral("曲名の読み上げ"),
                                      s.doVoiceSongName, [this](bool on) { setVoiceSongNameAll(app_, on); });
    mnuDoVoiceMarkComment = addCheckItem(mnuPlay, "mnuDoVoiceMarkComment", QStringLiteral("マークコメントの読み上げ"),
                                         s.doVoiceMarkComment, [this](bool on) { setVoiceMarkCommentAll(app_, on); });

    QMenu* setting = bar->addMenu(QStringLiteral("設定(&S)"));
    setting->setObjectName(QStringLiteral("mnuSetting"));
    mnuFormat = addMenuItem(setting, "mnuFormat", QStringLiteral("フォーマット(&F)..."), {},
                            [this] { runSeam(seams.formatDialog); });
    addMenuItem(setting, "mnuTimer", QStringLiteral("簡単タイマー設定(&T)..."), {},
                [this] { runSeam(seams.simpleTimer); });
    addMenuItem(setting, "mnuExtTimer", QStringLiteral("拡張タイマー設定(&K)..."), {},
                [this] { runSeam(seams.extendedTimer); });
    addLaterItem(setting, "mnuOtherSetting", QStringLiteral("その他の設定(&S)..."));
    mnuReader = addMenuItem(setting, "mnuReader", QStringLiteral("読み上げソフトの指定(&D)..."), {}, [this] {
        frmReader dialog(app_.voice, this);
        dialog.setHelpHandler([this](const QString& topic) { showHelpTopic(topic); });
        dialog.exec();
    });
    addLaterItem(setting, "mnuExtendedSetting", QStringLiteral("高度な設定(&E)..."));
    addLaterItem(setting, "mnuTavistoVolume", QStringLiteral("Tavistoボリューム(&V)..."));
    addLaterItem(setting, "mnuPlayMixer", QStringLiteral("Windows標準再生ボリューム(&M)..."));
    addLaterItem(setting, "mnuRecMixer", QStringLiteral("Windows標準録音ボリューム(&R)..."));

    mnuDebug = bar->addMenu(QStringLiteral("デバッグ(&D)"));
    mnuDebug->setObjectName(QStringLiteral("mnuDebug"));
    mnuDebug->addAction(QStringLiteral("prepareForUndo"), this, [this] { deck.undo.prepareForUndo(false); });
    mnuDebug->addAction(QStringLiteral("frmWindowのListUp"), this, [this] {
        const std::vector<frmMain*> windows = app_.windows;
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

    QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addMenuItem(help, "mnuShowHelp", QStringLiteral("目次(&I)"), QKeySequence(Qt::Key_F1),
                [this] { showHelpTopic(QStringLiteral("Abstruct.htm")); });
    mnuAbout = addMenuItem(help, "mnuAbout", QStringLiteral("バージョン情報(&A)..."), {}, [this] {
        frmAbout about(app_.voice, this);
        about.exec();
    });
    refreshHistoryMenu();
}

QAction* frmMain::addToolButton(const char* key, const QString& tip, const QIcon& icon,
                                std::function<void(bool)> action)
{
    QAction* a = Toolbar1->addAction(icon, tip);
    a->setObjectName(QString::fromLatin1(key));
    a->setToolTip(tip);
    if (action) {
        connect(a, &QAction::triggered, this, [action](bool checked) { action(checked); });
    } else {
        a->setEnabled(false);
        a->setProperty("later", true);
    }
    return a;
}

void frmMain::buildToolbar()
{
    const Settings& s = app_.settings;
    const auto check = [this](const char* key, const QString& tip, const QIcon& icon, bool on,
                              std::function<void(bool)> setter) {
        // The button's new state is the setting's new value.
        QAction* a = addToolButton(key, tip, icon, std::move(setter));
        a->setCheckable(true);
        a->setChecked(on);
        return a;
    };
    check("repeat", QStringLiteral("リピート再生"), QIcon(), s.useRepeat,
          [this](bool on) { deck.player.setRepeatAll(on); });
    check("playList", QStringLiteral("プレイリスト再生"), QIcon(), s.usePlayList,
          [this](bool on) { deck.player.setPlayListAll(on); });
    tbCheckAll = addToolButton("checkAll", QStringLiteral("すべてプレイリストに追加/プレイリストからはずす"),
                               songListIcon(QStringLiteral("Checked")), [this](bool) { doCheckAll(); });
    Toolbar1->addSeparator();
    check("recStopExport", QStringLiteral("録音が自動停止したらWAV/MP3/WMAに変換する"), QIcon(), s.recStopExport,
          [this](bool on) { setRecStopExport(app_, on); });
    check("recStopShutdown", QStringLiteral("録音が自動停止したら電源を落とす"), QIcon(), s.recStopShutdown,
          [this](bool on) { setRecStopShutdownAll(app_, on); });
    check("playStopShutdown", QStringLiteral("再生が自動停止したら電源を落とす"), QIcon(), s.playStopShutdown,
          [this](bool on) { setPlayStopShutdownAll(app_, on); });
    Toolbar1->addSeparator();
    addToolButton("tavistoVolume", QStringLiteral("Tavistoボリューム"), QIcon(), nullptr);
    addToolButton("recMixer", QStringLiteral("Windows標準録音ボリューム"), QIcon(), nullptr);
    addToolButton("playMixer", QStringLiteral("Windows標準再生ボリューム"), QIcon(), nullptr);
    addToolButton("settings", QStringLiteral("その他の設定"), QIcon(), nullptr);
    tbExport = addToolButton("export", QStringLiteral("WAV/MP3/WMAファイルの作成"), QIcon(),
                             [this](bool) { runSeam(seams.export_); });
    Toolbar1->addSeparator();
    check("fastPlayAccel", QStringLiteral("早送り、巻き戻しの加速"), transportPicture(QStringLiteral("forwarding")),
          s.fastPlayAccel, [this](bool on) { deck.player.setFastPlayAccelAll(on); });
    Toolbar1->addSeparator();
    auto* group = new QActionGroup(Toolbar1);
    for (const bool momentary : {true, false}) {
        QAction* a = check(momentary ? "fastPlayMomental" : "fastPlaySticky",
                           momentary ? QStringLiteral("押している間だけ（早送り/巻き戻し）")
                                     : QStringLiteral("一度押したらそのまま（早送り/巻き戻し）"),
                           transportPicture(QStringLiteral("forward")), s.isFastPlayMomental == momentary,
                           [this, momentary](bool pressed) {
                               if (pressed) {
                                   deck.player.setFastPlayMomentalAll(momentary);
                               }
                           });
        group->addAction(a);
    }
}

void frmMain::mnuEdit_Click()
{
    const Tape& tape = deck.tape;
    const int i = deck.markers.selectedMarker;
    const bool valid = i >= 0 && i < tape.numMarkers;
    // The song edits keep their state until their commands are there.
    enableByName("mnuDeleteSelectedMark", valid && tape.markers[static_cast<std::size_t>(i)].kind == MARKER_MARK);
}

void frmMain::setCheckAll(TavistoApp& app, const char* menuName, const char* buttonName, bool on)
{
    for (frmMain* w : app.windows) {
        if (auto* a = w->findChild<QAction*>(QString::fromLatin1(menuName))) {
            a->setChecked(on);
        }
        if (buttonName) {
            if (auto* b = w->findChild<QAction*>(QString::fromLatin1(buttonName))) {
                b->setChecked(on);
            }
        }
    }
}

void frmMain::setRecStopExport(TavistoApp& app, bool on)
{
    app.settings.recStopExport = on;
    setCheckAll(app, "mnuRecStopExport", "recStopExport", on);
}

void frmMain::setRecStopShutdownAll(TavistoApp& app, bool on)
{
    app.settings.recStopShutdown = on;
    setCheckAll(app, "mnuRecStopShutdown", "recStopShutdown", on);
}

void frmMain::setPlayStopShutdownAll(TavistoApp& app, bool on)
{
    app.settings.playStopShutdown = on;
    setCheckAll(app, "mnuPlayStopShutdown", "playStopShutdown", on);
}

void frmMain::setHibernateAll(TavistoApp& app, bool on)
{
    app.settings.useHibernate = on;
    setCheckAll(app, "mnuHibernate", nullptr, on);
    // Hibernate and standby exclude each other.
    if (on && app.settings.useSuspend) {
        setSuspendAll(app, false);
    }
}

void frmMain::setSuspendAll(TavistoApp& app, bool on)
{
    app.settings.useSuspend = on;
    setCheckAll(app, "mnuSuspend", nullptr, on);
    if (on && app.settings.useHibernate) {
        setHibernateAll(app, false);
    }
}

void frmMain::setVoiceSongNameAll(TavistoApp& app, bool on)
{
    app.settings.doVoiceSongName = on;
    setCheckAll(app, "mnuDoVoiceSongName", nullptr, on);
}

void frmMain::setVoiceMarkCommentAll(TavistoApp& app, bool on)
{
    app.settings.doVoiceMarkComment = on;
    setCheckAll(app, "mnuDoVoiceMarkComment", nullptr, on);
}

void frmMain::playSwitchesChanged()
{
    const Settings& s = app_.settings;
    mnuPlayList->setChecked(s.usePlayList);
    if (auto* a = findChild<QAction*>(QStringLiteral("mnuRepeat"))) {
        a->setChecked(s.useRepeat);
    }
    if (auto* a = findChild<QAction*>(QStringLiteral("mnuFastPlayAccel"))) {
        a->setChecked(s.fastPlayAccel);
    }
    const std::pair<const char*, bool> buttons[] = {{"repeat", s.useRepeat},
                                                    {"playList", s.usePlayList},
                                                    {"fastPlayAccel", s.fastPlayAccel},
                                                    {"fastPlayMomental", s.isFastPlayMomental},
                                                    {"fastPlaySticky", !s.isFastPlayMomental}};
    for (const auto& b : buttons) {
        if (auto* a = findChild<QAction*>(QString::fromLatin1(b.first))) {
            a->setChecked(b.second);
        }
    }
}

}  // namespace tavisto
