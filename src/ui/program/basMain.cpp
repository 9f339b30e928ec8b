#include "ui/program/basMain.h"

#include "app/commandLine.h"
#include "app/handOver.h"
#include "app/keyRequest.h"
#include "base/errorLog.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "engine/logindSleepInhibitor.h"
#include "ui/program/endSignals.h"
#include "ui/accessibility/focusSpeaker.h"
#include "ui/speech/typingEcho.h"
#include "ui/export/frmExport.h"
#include "ui/window/frmMain.h"
#include "ui/desktop/keyHookLink.h"
#include "ui/mpris/mprisPlayer.h"
#include "ui/program/qtTranslations.h"
#include "ui/program/tavistoApp.h"
#include "ui/timer/timerCommands.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// The help pages beside the program in the build tree, else where the
// install put them relative to the program.
std::string helpFolder()
{
    const std::string beside = executableFolder() + "/help";
    if (QDir(QString::fromStdString(beside)).exists()) {
        return beside;
    }
    return QDir::cleanPath(QString::fromStdString(executableFolder() + "/" TAVISTO_INSTALLED_HELP)).toStdString();
}

// How long a start waits for another one that is still starting, and for a
// running instance to take a command line.
constexpr int kStartupLockWaitMs = 10000;
constexpr int kHandOverWaitMs = 5000;

const char* const kNoTapeForTimedStart = "自動録音開始をしようとしましたが、テープファイルが開かれていません。";

void applyFormat(frmMain& w, const CommandLineRequest& r)
{
    w.setWaveFormat(r.sampleRate, r.channels, r.bits, r.codec);
}

// Hands line to the running instance kept in "General"/"HWND"; true when it
// took it. A command line is also written to "arg" first; a key is not.
bool handToRunningInstance(const std::string& folder, const std::string& settingsPath, const std::string& line,
                           const std::string& startDir, bool writeArg)
{
    IniFile ini(settingsPath);
    std::string address;
    ini.readIniString("General", "HWND", address);
    std::function<void()> arg;
    if (writeArg) {
        arg = [&] { ini.writeIniString("General", "arg", line); };
    }
    return !address.empty() && handOverCommandLine(folder, address, line, startDir, arg, kHandOverWaitMs);
}

// `tavisto --key N [--release]`: only ever a message to the running
// instance; without one nothing starts, so a desktop shortcut pressed while
// the program is closed opens no window.
int handOverKey(const std::vector<std::string>& args, const std::string& settingsPath, const std::string& startDir)
{
    auto request = parseKeyRequest(args);
    if (!request) {
        std::fputs(keyRequestUsage(), stderr);
        return 2;
    }
    // Taken before the wait for the lock, which a second key's process may win.
    request->madeAt = keyRequestClock();
    const std::string folder = handOverFolder();
    StartupLock lock(folder, kStartupLockWaitMs);
    if (handToRunningInstance(folder, settingsPath, keyRequestLine(*request), startDir, false)) {
        return 0;
    }
    std::fprintf(stderr, "Tavistoが起動していないか受け取るウインドウがないため、テンキー %d を渡せませんでした。\n",
                 request->digit);
    return 1;
}

// The window a command line acts on: the first window at start-up (its tape
// given, or lastTape reopened), else the window of the given tape or a new one.
frmMain* windowForRequest(TavistoApp& app, const CommandLineRequest& r, frmMain* firstWindow,
                          const std::string& lastTape)
{
    frmMain* target = nullptr;
    if (firstWindow) {
        target = firstWindow;
        if (!r.tapeName.empty()) {
            if (target->deck.tape.fileOpened) {
                target->deck.tape.closeTapeFile();
            }
            applyFormat(*target, r);
            target->deck.tape.openTapeFile(r.tapeName, r.createWithoutAsking);
        } else if (!lastTape.empty()) {
            target->deck.tape.openTapeFile(lastTape, false);
        } else {
            applyFormat(*target, r);
        }
    } else if (!r.tapeName.empty()) {
        target = app.windows.findByTape(r.tapeName);
        if (!target) {
            target = app.windows.current()->addWindow();
            applyFormat(*target, r);
            target->deck.tape.openTapeFile(r.tapeName, r.createWithoutAsking);
        }
    } else {
        target = app.windows.current()->addWindow();
        applyFormat(*target, r);
    }
    return target;
}

// -export: the batch export of the window's tape, then the window closes.
void exportAndClose(TavistoApp& app, frmMain& window)
{
    app.windows.setCurrent(&window);
    const QPointer<frmMain> batch(&window);
    const auto close = [batch] {
        if (batch) {
            batch->close();
        }
    };
    if (app.runExport) {
        app.requestExport(window, true, close);  // the window closes after its export, however long it waits
    } else {
        close();
    }
}

// The error log, help folder, settings, timers and reader of the settings
// file, over the built-in defaults.
void loadProgramSettings(TavistoApp& app, const std::string& programFolder)
{
    app.errorLog = ErrorLog(errorLogPathIn(programFolder));
    app.errorLog.clear();
    app.helpPath = helpFolder();
    setGeneralDefaults(app.settings, getMyDocumentsFolder());
    app.newTape = NewTapeSettings{};
    app.voice.setReaderSetting(readerAutomatic);
    // Device numbers of older files name no device here: the default is used.
    loadGeneralSettings(app.ini, app.settings, nullptr, nullptr);
    loadTimerSetting(app.ini, app.timers.simple, app.now());
    app.timers.entries = loadExtTimers(app.ini);
    loadNewTapeSettings(app.ini, app.newTape);
    app.voice.loadReaderSetting(app.ini);
}

// Help, a key handed over, or options after the tape name: answered without
// a window; the exit status, or none to go on.
std::optional<int> answerWithoutWindow(const std::vector<std::string>& args, const std::string& settingsPath,
                                       const std::string& startDir)
{
    if (asksForHelp(args)) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (asksToHandOverKey(args)) {
        return handOverKey(args, settingsPath, startDir);
    }
    // Before any hand-over or window: a start without a display would
    // otherwise wait on a tape named after the options, with nothing to say so.
    if (const std::string late = optionAfterTape(args); !late.empty()) {
        std::fprintf(stderr, "tavisto: オプション %s がテープファイル名のあとにあります。オプションはテープファイル名の前に書いてください。\n",
                     late.c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace

void processCommandLine(TavistoApp& app, const std::string& commandLine, frmMain* firstWindow,
                        const std::string& startDir)
{
    bool reopen = true;
    std::string lastTape;
    if (firstWindow) {
        app.ini.readIniBoolean("General", "LastTapeFileOpened", reopen);
        app.ini.readIniString("General", "LastTapeFile", lastTape);
        if (lastTape.empty()) {
            reopen = false;
        }
    }
    frmMain* speaker = firstWindow ? firstWindow : app.windows.current();
    if (!speaker) {
        return;
    }
    const CommandLineRequest r = parseCommandLine(commandLine, app.settings, startDir, speaker->messages());
    if (r.debugMode && !app.debugMode) {
        app.debugMode = true;
        for (frmMain* w : app.windows.all()) {
            w->setDebugVisible(true);
        }
    }
    TimerSetting& timer = app.timers.simple;
    if (r.periodHour) {
        timer.periodHour = *r.periodHour;
    }
    if (r.periodMinute) {
        timer.periodMinute = *r.periodMinute;
    }

    frmMain* target = windowForRequest(app, r, firstWindow, reopen ? lastTape : std::string());

    if (r.labelGiven) {
        target->deck.markers.setAutoNameLabel(r.label);
    }

    if (firstWindow) {
        if (r.timedStart) {
            timer.recStartMode = 1;
            timer.recStopMode = 2;
        }
        runStartUpModes(app, *target, r.timedStart);
    } else if (r.timedStart && !r.tapeName.empty()) {
        if (frmMain* old = app.windows.recordable(); old && app.abortRecording) {
            app.abortRecording(*old);
        }
        timer.recStopMode = 2;
        app.timers.timerRecordingKind = byStartOption;
        if (target->deck.tape.fileOpened) {
            app.windows.setRecordable(target);
            const std::int64_t period = timedStartPeriodMinutes(timer.periodHour, timer.periodMinute);
            target->deck.recorder.startRecording(true, static_cast<std::int16_t>(std::min<std::int64_t>(period, 32767)),
                                                 false);
        } else {
            target->myMsgBox(kNoTapeForTimedStart, vbOKOnly, "");
        }
        scheduleTimers(app);
    }

    if (r.exportRequested && !r.timedStart && target->deck.tape.fileOpened && !target->deck.recorder.recording()) {
        exportAndClose(app, *target);
    }
}

int Main(int argc, char* argv[])
{
    const std::string programFolder = resolveProgramFolder(executableFolder());
    makeFolders(programFolder);
    const std::string settingsPath = settingsPathIn(programFolder);

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::string startDir = QDir::currentPath().toStdString();
    if (const std::optional<int> status = answerWithoutWindow(args, settingsPath, startDir)) {
        return *status;
    }
    const std::string commandLine = joinArguments(args);

    // Only one start at a time looks for a running instance and, finding
    // none, sets up its own hand-over point. The hand-over needs no display,
    // so a start from a scheduler reaches a running program in any case.
    const std::string folder = handOverFolder();
    StartupLock lock(folder, kStartupLockWaitMs);
    if (handToRunningInstance(folder, settingsPath, commandLine, startDir, true)) {
        return 0;
    }

    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "No display found: Tavisto runs without windows (command-line jobs only).\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavisto"));
    QApplication::setQuitOnLastWindowClosed(false);
    installQtTranslations(&qapp);

    // Before the program state, so it outlives every deck that holds it.
    LogindSleepInhibitor inhibitor;
    TavistoApp app(settingsPath);
    if (qEnvironmentVariable("TAVISTO_AUDIO") != QLatin1String("simulated")) {
        app.program.sleepInhibitor = &inhibitor;
    }
    loadProgramSettings(app, programFolder);
    // Speech comes up before the first window, so messages of the command
    // line are spoken too.
    app.voice.initSpeech();
    FocusSpeaker focusSpeaker(app.voice);
    TypingEcho typingEcho(app.voice);

    KeyOrder keyOrder;
    HandOverServer server([&app, &keyOrder](const std::string& line, const std::string& dir) {
        if (const auto key = keyRequestOfLine(line)) {
            for (const KeyRequest& k : keyOrder.arrive(*key)) {
                app.keypadLink().keyArrived(k.digit, k.released);
            }
        } else if (app.windows.current()) {
            processCommandLine(app, line, nullptr, dir);
        }
    });
    // A key is taken only when a window is there to act on it, so a desktop
    // shortcut's `tavisto --key` ends with the truth.
    server.setAcceptor([&app](const std::string& line) {
        return !keyRequestOfLine(line) || app.keypadLink().hasReceiver();
    });
    if (server.listen(folder)) {
        app.windows.handOverName = server.serverName();
    }
    EndSignals endSignals([&app] { app.requestEnd(); });

    // One export dialog serves every window; -export runs it unattended.
    frmExport exportForm(app.settings, app.voice);
    app.runExport = [&exportForm](frmMain& w, bool automatic) { exportForm.showDialog(w.deck, w.messages(), automatic); };

    auto* first = new frmMain(app);
    first->show();
    app.windows.setRecordable(first);
    app.offerMediaControls();
    lock.release();

    processCommandLine(app, commandLine, first, startDir);
    if (!app.debugMode) {
        for (frmMain* w : app.windows.all()) {
            w->setDebugVisible(false);
        }
    }
    // Empty after a batch export closed the only window; ending when a
    // signal came during the command line's messages.
    const int status = app.windows.all().empty() || app.ending ? 0 : QApplication::exec();
    app.windows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

}  // namespace tavisto
