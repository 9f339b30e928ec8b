/*
 * Parses the play options and builds Settings from the settings file plus this run's switches. It
 * then builds a Deck on a new audio backend, opens the tape and places the start position.
 * Playback starts in normal, forward or rewind mode, and the deck is ticked until playback ends or
 * the given seconds have passed; the final play position is printed in bytes. When TAVISTO_AUDIO
 * is "simulated", the loop ticks without sleeping.
 */
#include "tool/playCommand.h"

#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "engine/deck.h"
#include "tool/consolePort.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tavisto::tool {

namespace {

const char* const usageText =
    "usage: tavisto-tool play TAPE [--song N | --from BYTES] [--seconds S] [--forward RATE | --rewind RATE]"
    " [--playlist] [--repeat]\n";

struct PlayOptions {
    std::string tape;
    int song = 0;  // one-based, 0 none
    double from = -1;
    double seconds = -1;
    int direction = 0;  // 1 forward, -1 rewind, 0 normal
    int rate = 0;
    bool playList = false;
    bool repeat = false;
};

// Accepts only finite, non-negative numbers filling the whole string. "1e3" gives 1000, while
// "-1", "inf" and "5s" fail.
bool number(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && *end == '\0' && std::isfinite(value) && value >= 0;
}

// The whole string must be a decimal int, so "-3" parses and range checks are left to the caller.
bool integer(const std::string& text, int& value)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parse(const std::vector<std::string>& args, PlayOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--playlist") {
            o.playList = true;
        } else if (a == "--repeat") {
            o.repeat = true;
        } else if (a == "--song" && hasValue && o.from < 0) {
            if (!integer(args[++i], o.song) || o.song < 1) {
                return false;
            }
        } else if (a == "--from" && hasValue && o.song == 0) {
            if (!number(args[++i], o.from)) {
                return false;
            }
        } else if (a == "--seconds" && hasValue) {
            if (!number(args[++i], o.seconds)) {
                return false;
            }
        } else if ((a == "--forward" || a == "--rewind") && hasValue && o.direction == 0) {
            o.direction = a == "--forward" ? 1 : -1;
            if (!integer(args[++i], o.rate) || o.rate < 1 || o.rate > 512) {
                return false;
            }
        } else if (o.tape.empty() && !a.empty() && a[0] != '-') {
            o.tape = a;
        } else {
            return false;
        }
    }
    return !o.tape.empty();
}

// Where playback starts: a song by its number in the song list, or a byte
// position on a sample boundary; false (reported) when the tape has neither.
bool placeStart(Deck& deck, const PlayOptions& o)
{
    Tape& tape = deck.tape;
    if (o.song > 0) {
        // songNo is zero-based, so --song 1 matches songNo 0, and playback starts at that marker's
        // byte position.
        for (int i = 0; i < tape.numMarkers; ++i) {
            if (tape.markers[i].kind == MARKER_SONG && tape.markers[i].songNo == o.song - 1) {
                tape.playPosition = tape.markers[i].pos;
                return true;
            }
        }
        std::fprintf(stderr, "tavisto-tool: there is no song %d\n", o.song);
        return false;
    }
    if (o.from >= 0) {
        // A position equal to the tape length is allowed, and the position is rounded to the block
        // alignment.
        if (o.from > tape.getTapeLength()) {
            std::fprintf(stderr, "tavisto-tool: position %.0f lies outside the tape (0 to %.0f bytes)\n", o.from,
                         tape.getTapeLength());
            return false;
        }
        tape.playPosition = tape.roundToNBlockAlign(o.from);
    }
    return true;
}

}  // namespace

int playCommand(const std::vector<std::string>& args)
{
    PlayOptions o;
    if (!parse(args, o)) {
        std::fputs(usageText, stderr);
        return 2;
    }
    Settings settings;
    setGeneralDefaults(settings, "");
    IniFile ini(settingsPathIn(resolveProgramFolder(executableFolder())));
    loadGeneralSettings(ini, settings, nullptr, nullptr);
    // The switches of this run only; the settings file is not written.
    settings.usePlayList = o.playList;
    settings.useRepeat = o.repeat;
    settings.playStopShutdown = false;
    if (o.direction != 0) {
        // The rate and the switch-off of acceleration apply only when a direction is given.
        settings.fastPlayRate = static_cast<std::int16_t>(o.rate);
        settings.fastPlayAccel = false;
    }

    // On the simulated device the clock moves one tick per tick: no waiting.
    const char* audio = std::getenv("TAVISTO_AUDIO");
    const bool virtualClock = audio && std::strcmp(audio, "simulated") == 0;
    const auto backend = createAudioBackend(true);
    ErrorLog log;
    NewTapeSettings newTape;
    ProgramState program(settings, log, *backend, newTape);
    ConsolePort port;
    DeckView view;
    Deck deck(program, port, view);
    if (!deck.tape.openTapeFile(absolutePath(o.tape), false)) {
        return 1;
    }
    deck.waveIo.beforeBufferParamsChange();
    deck.waveIo.afterBufferParamsChange();
    if (!placeStart(deck, o)) {
        deck.tape.closeTapeFile();
        return 1;
    }

    Player& player = deck.player;
    if (o.direction > 0) {
        player.updateCurFastPlayRate();
        player.startForward();
    } else if (o.direction < 0) {
        player.updateCurFastPlayRate();
        player.startRewind();
    } else {
        player.startPlaying(false);
    }
    double elapsed = 0;
    // Runs while playing, or while a restart is requested. elapsed counts tick intervals rather
    // than wall time, so --seconds 2 with a 50 ms tick runs 40 ticks on either clock.
    while ((player.playing() || deck.restartRequested()) && (o.seconds < 0 || elapsed < o.seconds)) {
        if (!virtualClock) {
            std::this_thread::sleep_for(std::chrono::milliseconds(deck.tickInterval));
        }
        deck.tick();
        elapsed += deck.tickInterval / 1000.0;
    }
    player.stopPlaying(false);
    // The position is printed after stopping, as a whole byte count.
    std::printf("%.0f\n", deck.tape.playPosition);
    deck.tape.closeTapeFile();
    // A failed flush of stdout gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tavisto::tool
