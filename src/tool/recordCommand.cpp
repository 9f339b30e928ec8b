#include "tool/recordCommand.h"

#include "base/ansiText.h"
#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "base/streamUrl.h"
#include "edit/editDeck.h"
#include "engine/deck.h"
#include "engine/logindSleepInhibitor.h"
#include "engine/simulated/simulatedBackend.h"
#include "tape/newTapeSettings.h"
#include "tool/consolePort.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tavisto::tool {

namespace {

volatile std::sig_atomic_t stopAsked = 0;

void askStop(int)
{
    stopAsked = 1;
}

// Every message is a failure the exit status must tell.
class CountingPort : public ConsolePort {
public:
    int shown = 0;
    int myMsgBox(const std::string& text, int style, const std::string& caption) override
    {
        ++shown;
        return ConsolePort::myMsgBox(text, style, caption);
    }
    int systemMsgBox(const std::string& text, int style, const std::string& caption) override
    {
        ++shown;
        return ConsolePort::systemMsgBox(text, style, caption);
    }
};

// What the deck would speak (a stream's faults and returns) goes to stderr.
class ConsoleDeckView : public DeckView {
public:
    void speakText(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

const char* const usageText =
    "usage: tavisto-tool record TAPE [--seconds N] [--mode normal|armed|intermittent] [--url URL]\n";

struct Options {
    std::string path;
    double seconds = -1;  // until the input ends or a signal
    std::string mode = "normal";
    std::string url;  // a stream to record instead of the device
};

bool parse(const std::vector<std::string>& args, Options& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--seconds" && i + 1 < args.size()) {
            char* end = nullptr;
            o.seconds = std::strtod(args[++i].c_str(), &end);
            if (*end != '\0' || !(o.seconds > 0)) {
                return false;
            }
        } else if (a == "--mode" && i + 1 < args.size()) {
            o.mode = args[++i];
            if (o.mode != "normal" && o.mode != "armed" && o.mode != "intermittent") {
                return false;
            }
        } else if (a == "--url" && i + 1 < args.size()) {
            o.url = args[++i];
            if (!isStreamUrl(o.url)) {
                return false;
            }
        } else if (o.path.empty() && a.compare(0, 2, "--") != 0) {
            o.path = a;
        } else {
            return false;
        }
    }
    return !o.path.empty();
}

// The tape at path in the format and with the label of the settings file.
bool openTape(Tape& tape, IniFile& ini, const std::string& path)
{
    tape.format = builtInFormat();
    loadFormatSetting(ini, tape.format);
    std::string label = tape.autoNameLabel;
    ini.readIniString("General", "AutoNameLabel", label);
    tape.autoNameLabel = cutToAnsiBytes(label, 64);
    return tape.openTapeFile(absolutePath(path), true);
}

// For crash tests: the file's length follows the tape length the
// recording has reached, so a kill at any moment leaves what was accepted.
// The file's descriptor, -1 when none is asked for.
int followAcceptedLength(Tape& tape)
{
    const char* acceptedPath = std::getenv("TAVISTO_ACCEPTED_FILE");
    const int acceptedFd = acceptedPath ? ::open(acceptedPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (acceptedFd >= 0) {
        tape.appended = [&tape, acceptedFd] {
            [[maybe_unused]] const int r = ::ftruncate(acceptedFd, static_cast<off_t>(tape.getTapeLength()));
        };
    }
    return acceptedFd;
}

void startInMode(Recorder& r, const std::string& mode)
{
    if (mode == "armed") {
        r.startRecStartArm(false);
    } else if (mode == "intermittent") {
        r.startIntermittentRecording();
    } else {
        r.startRecording(false, 0, false);
    }
}

// Ticks the deck until the time is up, the input ends, a signal or a message
// comes, or the recording stops by itself. soundSeconds counts the time
// recorded: the virtual clock's on a simulated device, else the wall clock's.
void recordUntilDone(Deck& deck, SimulatedBackend* simulated, double seconds, const CountingPort& port,
                     double& soundSeconds)
{
    Recorder& r = deck.recorder;
    const auto wallStart = std::chrono::steady_clock::now();
    while (!stopAsked && port.shown == 0) {
        if (seconds > 0 && soundSeconds >= seconds - 1e-9) {
            break;
        }
        if (simulated && simulated->inputEnded()) {
            break;
        }
        if (!simulated) {
            std::this_thread::sleep_for(std::chrono::milliseconds(deck.tickInterval));
        }
        deck.tick();
        if (simulated) {
            soundSeconds += deck.tickInterval / 1000.0;
        } else {
            soundSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        }
        if (!r.recording() && !r.recStartArmed() && !r.intermittentRecording()) {
            break;  // stopped by silence, the disk or the device
        }
    }
}

// The two-phase stop: the ticks write up to the stop position.
void stopAndDrain(Deck& deck, bool simulated)
{
    Recorder& r = deck.recorder;
    r.stopIntermittentRecording();
    r.stopRecording();
    for (int i = 0; i < 1000 && r.recording(); ++i) {
        if (!simulated) {
            std::this_thread::sleep_for(std::chrono::milliseconds(deck.tickInterval));
        }
        deck.tick();
    }
    deck.stopAllActivities();
}

// The name of device number n as the settings file counts them; "" when none.
std::string deviceNameByNumber(AudioBackend& backend, AudioDirection dir, int n)
{
    std::vector<std::string> names;
    AudioError err;
    if (!backend.listDevices(dir, names, err) || n < 0 || static_cast<std::size_t>(n) >= names.size()) {
        return {};
    }
    return names[static_cast<std::size_t>(n)];
}

// A stream's time runs on the wall clock.
StreamTiming wallClockTiming()
{
    StreamTiming wall;
    const auto zero = std::chrono::steady_clock::now();
    wall.clock = [zero] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - zero).count(); };
    return wall;
}

}  // namespace

void loadToolSettings(IniFile& ini, AudioBackend& backend, Settings& settings)
{
    loadGeneralSettings(
        ini, settings, [&](int n) { return deviceNameByNumber(backend, AudioDirection::input, n); },
        [&](int n) { return deviceNameByNumber(backend, AudioDirection::output, n); });
}

// Records into TAPE with the window's engine and settings; the time counted is
// sound time, so the simulated device runs as fast as the machine allows.
int recordCommand(const std::vector<std::string>& args)
{
    Options o;
    if (!parse(args, o)) {
        std::fputs(usageText, stderr);
        return 2;
    }
    const std::string folder = resolveProgramFolder(executableFolder());
    IniFile ini(settingsPathIn(folder));
    const std::unique_ptr<AudioBackend> backend = createAudioBackend(true);
    // A stream keeps the wall clock's time whatever device is simulated.
    auto* simulated = o.url.empty() ? dynamic_cast<SimulatedBackend*>(backend.get()) : nullptr;

    Settings settings;
    loadToolSettings(ini, *backend, settings);
    NewTapeSettings newTape;
    loadNewTapeSettings(ini, newTape);
    ErrorLog log(errorLogPathIn(folder));
    CountingPort port;
    ProgramState program(settings, log, *backend, newTape);
    installEditOperations(program);
    ConsoleDeckView view;
    // A real recording runs unattended: the machine must not sleep under it.
    LogindSleepInhibitor inhibitor;
    if (!simulated) {
        program.sleepInhibitor = &inhibitor;
    }
    Deck deck(program, port, view);
    program.recordableWindow = &deck;
    deck.waveIo.setInputSource(o.url);
    if (!o.url.empty()) {
        deck.waveIo.setStreamTiming(wallClockTiming());
    }

    Tape& tape = deck.tape;
    if (!openTape(tape, ini, o.path)) {
        return 1;
    }
    const int acceptedFd = followAcceptedLength(tape);
    deck.waveIo.setupBufferParams();
    if (!deck.waveIo.allocWaveBuffers()) {
        tape.closeTapeFile();
        return 1;
    }
    // The virtual clock moves a designed tick at a time: buffers are collected
    // whole however many completed, so nothing is lost by the coarser step.
    if (simulated) {
        deck.tickInterval = std::max(deck.tickInterval, 200);
    }
    const double startDate = nowDate();
    double soundSeconds = 0;
    deck.recorder.setClock([&] { return startDate + soundSeconds / 86400.0; });

    std::signal(SIGINT, askStop);
    std::signal(SIGTERM, askStop);

    Recorder& r = deck.recorder;
    if (settings.timeMachineOn) {
        deck.waveIo.startWaveInput();
    }
    startInMode(r, o.mode);
    if (r.recording() || r.recStartArmed()) {
        recordUntilDone(deck, simulated, o.seconds, port, soundSeconds);
    }
    stopAndDrain(deck, simulated != nullptr);
    tape.closeTapeFile();
    tape.appended = nullptr;
    if (acceptedFd >= 0) {
        ::close(acceptedFd);
    }
    if (port.shown > 0) {
        return 1;
    }
    std::printf("recorded %.0f seconds\n", soundSeconds);
    return 0;
}

}  // namespace tavisto::tool
