/*
 * Main window of one tape deck: it owns the deck, builds its commands, menus, controls and keys,
 * and ties the tape file to the menus, file dialogs and settings file. The constructor reads the
 * saved format, column widths and window settings, and closing the last window writes them all
 * back. Several windows can be open at once in the application's window list, and a new one starts
 * from the settings this window has just saved. closeEvent marks the window unloaded, so the
 * destructor neither closes the tape nor leaves the list a second time.
 */
#include "ui/window/frmMain.h"

#include "base/lib.h"
#include "engine/waveFormatChoice.h"
#include "ui/controls/bufferPicture.h"
#include "ui/dialogs/frmAbout.h"
#include "ui/dialogs/frmMsgBox.h"
#include "ui/settings/frmReader.h"
#include "ui/desktop/keyHookLink.h"
#include "ui/controls/mainDisplays.h"
#include "ui/dialogs/frmHelp.h"
#include "ui/commands/mainKeys.h"
#include "ui/commands/mainMenus.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/accessibility/statusSpeaker.h"
#include "ui/program/tavistoApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

namespace tavisto {
namespace {

// Settings keys of the song list's five columns, in the same order as columnWidths_ and
// songList->columnWidths().
const char* const kColumnKeys[5] = {"SongNoColWidth", "CommentColWidth", "SongLengthColWidth", "MarkPosColWidth",
                                    "DateColWidth"};

const char* const kTapeFilter = "テープファイル (*.tap);;すべてのファイル (*)";

QString escapeAmpersands(const std::string& text)
{
    // Qt reads a single & in an action's text as a mnemonic marker, so each one is doubled and
    // file paths show as they are.
    return QString::fromStdString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

frmMain::frmMain(TavistoApp& app, QWidget* parent)
    : QMainWindow(parent), deckView_(*this), deck(app.program, deckView_, deckView_), app_(app)
{
    // The window deletes itself once closed; closeEvent and the destructor share the clean-up
    // through unloaded_.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setObjectName(QStringLiteral("frmMain"));
    app_.windows.setCurrent(this);

    deck.tape.autoNameLabel = "無題";
    // The built-in format stays wherever the settings file has no format entries, and the wave
    // buffers are set up only after the format is stored.
    WaveFormat format = builtInFormat();
    loadFormatSetting(app_.ini, format);
    deck.tape.format = format;
    deck.formatChanged();
    deck.waveIo.allocWriteWavBuffer();
    deck.waveIo.setupBufferParams();
    deck.waveIo.allocWaveBuffers();
    // Widths of the settings file, else the list measures its own (0).
    for (int i = 0; i < 5; ++i) {
        app_.ini.readColumnWidth(kColumnKeys[i], columnWidths_[static_cast<std::size_t>(i)]);
    }
    commands = new MainCommands(this);
    statusSpeaker =
        std::make_unique<StatusSpeaker>(deck, app_.voice, [this](const std::string& text) { speakText(text); });
    connect(commands, &MainCommands::runStarting, this, [this] { statusSpeaker->begin(); });
    connect(commands, &MainCommands::runFinished, this, [this] { statusSpeaker->end(); });
    menus = new MainMenus(*this, app_);
    menus->defineCommands();
    buildControls();
    menus->buildMenus();
    keys = new MainKeys(*this, app_.voice);
    // The list has the focus when the window comes up, also on a reopened
    // tape: a single Space must never start a recording.
    lvwSongList->setFocus();
    // A starting size of 637 by 415 pixels, which loadWindowSettings replaces with the saved size
    // when the window is in normal state.
    resize(9555 / 15, 6225 / 15);
    loadWindowSettings();
    setDebugVisible(app_.debugMode);
    setFileOpened(false);
    displays->updateFormatDisplay();
    displays->updateCaption();
    Timer1->start();
}

frmMain::~frmMain()
{
    // A window destroyed without closing (tests, program end) still leaves
    // the roles to the others and closes its tape.
    if (!unloaded_) {
        // closeEvent sets unloaded_, so a window that was already closed does not close its tape
        // or leave the window list twice.
        deck.tape.closeTapeFile();
        app_.windows.leave(*this);
    }
    // The widgets go while the deck they show is whole: a list being torn
    // down still reports a new current row.
    Timer1->stop();
    delete centralWidget();
    // Nulled so nothing later reaches the deleted list through this pointer.
    lvwSongList = nullptr;
}

void frmMain::showHelpTopic(const QString& topic)
{
    // A modal dialog blocks every window but its own: help asked for from
    // one is a window of that dialog, gone with it.
    const auto made = [this](QWidget* parent) {
        auto* help = new frmHelp(parent);
        help->setSpeaker([this](const QString& text) { speakText(text.toStdString()); });
        return help;
    };
    frmHelp* help = nullptr;
    // With a modal dialog up, its direct frmHelp child is reused or a new one is made; otherwise
    // the window keeps one help window, made on first use.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        help = modal->findChild<frmHelp*>(QString(), Qt::FindDirectChildrenOnly);
        if (!help) {
            help = made(modal);
        }
    } else {
        if (!helpWindow_) {
            helpWindow_ = made(this);
        }
        help = helpWindow_;
    }
    help->showTopic(QString::fromStdString(app_.helpPath), topic);
}

bool frmMain::Form_KeyDown(int keyCode, int shift)
{
    return keys->Form_KeyDown(keyCode, shift);
}

void frmMain::Form_KeyUp(int keyCode, int shift)
{
    keys->Form_KeyUp(keyCode, shift);
}

int frmMain::popupMarker() const
{
    return songList->popupMarker();
}

void frmMain::refreshSongList()
{
    songList->refresh();
    displays->updatePicMarkers();
    // An edit may have given the tape its first audio or changed the selected row.
    refreshCommands();
}

void frmMain::refreshHistoryMenu()
{
    // Old actions are deleted later rather than at once, because this can run from inside one of
    // their own triggered signals: a Ctrl-click on an entry opens a new window and adds the path
    // to the history.
    for (QAction* a : mnuHistory) {
        mnuFile->removeAction(a);
        a->deleteLater();
    }
    mnuHistory.clear();
    const std::vector<std::string>& entries = history.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* a = new QAction(escapeAmpersands(entries[i]), this);
        // Each action captures its index, which every rebuild keeps in step with
        // history.entries(); holding Ctrl at the click opens the entry in a new window.
        connect(a, &QAction::triggered, this, [this, i] {
            mnuHistory_Click(static_cast<int>(i),
                             (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
        });
        mnuFile->insertAction(mnuClearHistory, a);
        mnuHistory.push_back(a);
    }
    mnuHistorySeparator->setVisible(!entries.empty());
    mnuClearHistory->setVisible(!entries.empty());
}

bool frmMain::isNormalState() const
{
    // Geometry is read and saved only in this state, so the stored position is never that of a
    // minimised, maximised or full-screen window.
    return !isMinimized() && !isMaximized() && !isFullScreen();
}

void frmMain::setDebugVisible(bool visible)
{
    mnuDebug->menuAction()->setVisible(visible);
    displays->picBufferDisplay->setVisible(visible);
}

void frmMain::loadWindowSettings()
{
    IniFile& ini = app_.ini;
    std::string label = deck.tape.autoNameLabel;
    ini.readIniString("General", "AutoNameLabel", label);
    deck.tape.autoNameLabel = cutToAnsiBytes(label, 64);
    if (isNormalState()) {
        double left = x(), top = y(), width = this->width(), height = this->height();
        ini.readIniDouble("MainWindow", "Left", left);
        ini.readIniDouble("MainWindow", "Top", top);
        ini.readIniDouble("MainWindow", "Width", width);
        ini.readIniDouble("MainWindow", "Height", height);
        move(static_cast<int>(left), static_cast<int>(top));
        // Stored sizes are floored at 200 by 120, so tiny or zero values cannot hide the window;
        // for example, a saved width of 50 becomes 200.
        resize(std::max(200, static_cast<int>(width)), std::max(120, static_cast<int>(height)));
    }
    history.load(ini);
    refreshHistoryMenu();
    std::string lastTape = deck.tape.tapeFname;
    ini.readIniString("General", "LastTapeFile", lastTape);
    // The last tape's name is only stored here as the starting path for the file dialogs; nothing
    // is opened.
    deck.tape.tapeFname = lastTape;
}

void frmMain::saveWindowSettings()
{
    IniFile& ini = app_.ini;
    IniFile::Batch batch(ini);
    ini.writeIniString("General", "AutoNameLabel", deck.tape.autoNameLabel);
    // The live list gives the current widths; before the list exists, the widths read at
    // construction are written back unchanged.
    const std::array<double, 5> widths = songList ? songList->columnWidths() : columnWidths_;
    for (int i = 0; i < 5; ++i) {
        ini.writeColumnWidth(kColumnKeys[i], widths[static_cast<std::size_t>(i)]);
    }
    if (isNormalState()) {
        ini.writeIniNumber("MainWindow", "Left", x());
        ini.writeIniNumber("MainWindow", "Top", y());
        ini.writeIniNumber("MainWindow", "Width", width());
        ini.writeIniNumber("MainWindow", "Height", height());
    }
    history.save(ini);
    ini.writeIniString("General", "LastTapeFile", deck.tape.tapeFname);
    ini.writeIniBoolean("General", "LastTapeFileOpened", deck.tape.fileOpened);
    batch.commit();
}

void frmMain::saveAllSettings()
{
    IniFile& ini = app_.ini;
    IniFile::Batch batch(ini);
    saveFormatSetting(ini, deck.tape.format);
    saveWindowSettings();
    saveGeneralSettings(ini, app_.settings);
    app_.voice.saveReaderSetting(ini);
    saveTimerSetting(ini, app_.timers.simple);
    batch.commit();
}

void frmMain::addToFileHistory(const std::string& path)
{
    history.addToFileHistory(path);
    refreshHistoryMenu();
}

frmMain* frmMain::addWindow()
{
    // Saved first because the new window's constructor reads the settings file, so it starts with
    // this window's size, history and label.
    saveWindowSettings();
    auto* w = new frmMain(app_);
    if (isNormalState()) {
        // Offset by 20 pixels each way so the new window does not exactly cover this one; a window
        // that is not in normal state gives no offset.
        w->move(pos() + QPoint(20, 20));
    }
    const WaveFormat& f = deck.tape.format;
    // The format and tape name are copied after construction and replace what the new window read
    // from the settings.
    w->setWaveFormat(f.nSamplesPerSec, f.nChannels, f.wBitsPerSample, f.wFormatTag);
    w->deck.tape.tapeFname = deck.tape.tapeFname;
    w->setDebugVisible(app_.debugMode);
    w->show();
    return w;
}

frmMain* frmMain::openWithNewWindow(const std::string& path)
{
    frmMain* n = addWindow();
    n->deck.tape.openTapeFile(path, false);
    addToFileHistory(path);
    return n;
}

std::string frmMain::askNewTapeName()
{
    // Beside the current tape, or in the documents folder before the first.
    std::string proposed = deck.tape.tapeFname;
    const std::size_t slash = proposed.rfind('/');
    // Example: with /music/a.tap open, the proposal is /music/ followed by the untitled name; with
    // no slash in the name, the documents folder is used instead.
    proposed = slash != std::string::npos ? proposed.substr(0, slash + 1) + "無題" : getMyDocumentsFolder() + "/無題";
    std::string name;
    if (app_.askFileName) {
        name = app_.askFileName(*this, "新規テープファイル作成", proposed, true);
    } else {
        QFileDialog dialog(this, QStringLiteral("新規テープファイル作成"), QString::fromStdString(proposed),
                           QString::fromUtf8(kTapeFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("tap"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            name = dialog.selectedFiles().constFirst().toStdString();
        }
    }
    // A name typed without an extension would be hidden by the tape filter.
    const std::string base = name.substr(name.rfind('/') + 1);
    // Example: /music/song becomes /music/song.tap, and /music/song.wav is kept. A cancelled
    // dialog gives an empty name whose base is empty, so nothing is added. A leading dot alone
    // does not count as an extension.
    if (!base.empty() && base.find('.', 1) == std::string::npos) {
        name += ".tap";
    }
    return name;
}

std::string frmMain::showOpenDialog()
{
    if (app_.askFileName) {
        return app_.askFileName(*this, "", deck.tape.tapeFname, false);
    }
    return QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(deck.tape.tapeFname),
                                        QString::fromUtf8(kTapeFilter))
        .toStdString();
}

void frmMain::takeKeyHook()
{
    app_.keypadLink().setTarget(this);
}

void frmMain::setWaveFormat(std::int32_t rate, std::int16_t channels, std::int16_t bits, std::int16_t tag)
{
    // A copy is changed and handed to waveFormatChanged, so the deck's format is replaced only
    // along that path.
    WaveFormat f = deck.tape.format;
    tavisto::setWaveFormat(f, rate, channels, bits, tag);
    waveFormatChanged(f);
}

bool frmMain::isBusy() const
{
    return deck.recorder.recording() || deck.player.playing() || deck.player.monitoring();
}

void frmMain::mnuNew_Click()
{
    // The open tape is closed before the question is asked, so cancelling the dialog leaves the
    // window with no tape.
    if (deck.tape.fileOpened) {
        deck.tape.closeTapeFile();
    }
    const std::string name = askNewTapeName();
    if (!name.empty()) {
        deck.tape.newTapeFile(name);
    }
}

void frmMain::mnuOpen_Click()
{
    if (deck.tape.fileOpened) {
        deck.tape.closeTapeFile();
    }
    const std::string name = showOpenDialog();
    if (!name.empty()) {
        deck.tape.openTapeFile(name, false);
    }
}

void frmMain::mnuNewWindow_Click()
{
    const std::string name = askNewTapeName();
    if (!name.empty()) {
        addWindow()->deck.tape.newTapeFile(name);
    }
}

void frmMain::mnuOpenWindow_Click()
{
    const std::string name = showOpenDialog();
    if (!name.empty()) {
        openWithNewWindow(name);
    }
}

void frmMain::mnuClose_Click()
{
    deck.tape.closeTapeFile();
}

void frmMain::mnuExit_Click()
{
    close();
}

void frmMain::mnuHistory_Click(int index, bool ctrlHeld)
{
    if (index < 0 || static_cast<std::size_t>(index) >= history.entries().size()) {
        return;
    }
    // Copied, because opening a tape in a new window rebuilds the history.
    const std::string path = history.entries()[static_cast<std::size_t>(index)];
    if (ctrlHeld) {
        openWithNewWindow(path);
    } else {
        deck.tape.openTapeFile(path, false);
    }
}

void frmMain::mnuClearHistory_Click()
{
    history.clear();
    refreshHistoryMenu();
}

void frmMain::mnuSetRecordable_Click()
{
    frmMain* old = app_.windows.recordable();
    // The old recordable window may be this one. The question is asked only during an active or
    // intermittent recording, and No leaves the roles unchanged.
    if (old && (old->deck.recorder.recording() || old->deck.recorder.intermittentRecording())) {
        if (myMsgBox("この操作で現在行われている録音は停止します。よろしいですか？", vbYesNo, "") == vbNo) {
            return;
        }
        // abortRecording is optional; without it the recording is not stopped here, but the role
        // still moves.
        if (app_.abortRecording) {
            app_.abortRecording(*old);
        }
    }
    app_.windows.setRecordable(this);
}

int frmMain::myMsgBox(const std::string& text, int style, const std::string& caption)
{
    return showMsgBox(app_.voice, text, style, caption, this);
}

int frmMain::systemMsgBox(const std::string& text, int style, const std::string& caption)
{
    // The buttons are read from style & 15 and the icon from style & 112, each compared with the
    // vb constants; any other button value gives a lone Ok, and any other icon gives none.
    const int buttons = style & 15;
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == vbOKCancel) {
        set = QMessageBox::Ok | QMessageBox::Cancel;
    } else if (buttons == vbYesNoCancel) {
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    } else if (buttons == vbYesNo) {
        set = QMessageBox::Yes | QMessageBox::No;
    }
    const int icon = style & 112;
    QMessageBox box(icon == vbCritical ? QMessageBox::Critical
                    : icon == vbExclamation ? QMessageBox::Warning
                                            : QMessageBox::NoIcon,
                    caption.empty() ? QStringLiteral("Tavisto") : QString::fromStdString(caption),
                    QString::fromStdString(text), set, this);
    box.setAccessibleName(QString::fromStdString(text));
    app_.voice.speakText(text);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return vbOK;
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    case QMessageBox::Cancel:
        return vbCancel;
    default:
        // Any other result answers whatever declinedAnswer gives for the style.
        return declinedAnswer(style);
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // A second close event is accepted without repeating the clean-up.
    if (unloaded_) {
        event->accept();
        return;
    }
    unloaded_ = true;
    // Unloaded: no more ticks, though the object lives until deleted later.
    Timer1->stop();
    // Counted before this window leaves the list, so a size of 1 means this is the last window,
    // and it saves every setting.
    const bool last = app_.windows.all().size() <= 1;
    if (last) {
        saveAllSettings();
    }
    deck.tape.closeTapeFile();
    app_.windows.leave(*this);
    if (app_.windows.all().empty()) {
        // The keypad link drops its target so it keeps no pointer to this window after it is
        // deleted.
        app_.keypadLink().setTarget(nullptr);
        QCoreApplication::quit();
    }
    event->accept();
}

}  // namespace tavisto
