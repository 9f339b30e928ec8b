/*
 * Opens an audio backend and a VolumeMixer with the user's settings, with a FailureView attached
 * to catch the mixer's failure text. With no arguments it lists the visible, enabled rows and the
 * inputs. "input NAME" selects an input by exact name, and "set ROW ..." parses a RowChange and
 * applies its level, balance and mute. Failures are detected after each call, either by reading
 * the selected input back or by checking the text the view recorded. The exit code is 0 for
 * success, 1 for failure and 2 for usage.
 */
#include "tool/mixerCommand.h"

#include "tool/recordCommand.h"

#include "base/errorLog.h"
#include "base/iniFileLib.h"
#include "base/programFolder.h"
#include "base/settings.h"
#include "engine/audioBackend.h"
#include "engine/volumeMixer.h"

#include <cstdio>
#include <cstdlib>

namespace tavisto::tool {

namespace {

const char* const usageText =
    "usage: tavisto-tool mixer | mixer set ROW [--level L] [--balance B] [--mute on|off] | mixer input NAME\n";

// Keeps the last failure text the mixer reports; a non-empty text after the calls means something
// failed.
class FailureView : public VolumeMixerView {
public:
    void mixerFailed(const std::string& text) override { failure = text; }
    std::string failure;
};

// The whole string must be a decimal within [low, high]. "12a", "" and out-of-range values fail
// and leave out unchanged, while strtol still accepts a leading sign.
bool parseInt(const std::string& text, int low, int high, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Prints tab-separated lines of row index, label, level, balance and mute. Hidden or disabled rows
// are skipped, so the printed indexes can have gaps but match the numbers "set" takes. The
// selected input is marked with a trailing tab and asterisk.
void printRows(const VolumeMixer& m)
{
    for (int i = 0; i < mixerRowCount; ++i) {
        const MixerRow& r = m.row(i);
        if (!r.visible || !r.enabled) {
            continue;
        }
        std::printf("row %d\t%s\t%d\t%d\t%s\n", i, r.label.c_str(), r.level, r.balance, r.mute ? "on" : "off");
    }
    for (std::size_t k = 0; k < m.inputs().size(); ++k) {
        std::printf("input\t%s%s\n", m.inputs()[k].name.c_str(),
                    static_cast<int>(k) == m.selectedInput() ? "\t*" : "");
    }
}

// mixer input NAME
int selectInputNamed(VolumeMixer& mixer, const std::string& name, const std::string& folder)
{
    // Takes the first input whose name matches exactly, case included.
    for (std::size_t k = 0; k < mixer.inputs().size(); ++k) {
        if (mixer.inputs()[k].name == name) {
            mixer.selectInput(static_cast<int>(k));
            // Success is checked by reading the selection back; if the selection did not change,
            // the reason is left in the error log.
            if (mixer.selectedInput() != static_cast<int>(k)) {
                std::fprintf(stderr, "tavisto-tool mixer: the input could not be chosen (see %s)\n",
                             errorLogPathIn(folder).c_str());
                return 1;
            }
            return 0;
        }
    }
    std::fprintf(stderr, "tavisto-tool mixer: no input is named \"%s\"\n", name.c_str());
    return 1;
}

// What "mixer set ROW ..." asks for; -1 (and no balance) where it asks nothing.
struct RowChange {
    int row = -1;
    int level = -1;
    int balance = 0;
    bool setBalance = false;
    int mute = -1;
};

bool parseRowChange(const std::vector<std::string>& args, RowChange& c)
{
    // Callers pass a non-empty args, so args[0] exists here. "set" needs at least four words: set,
    // ROW, one option and its value. ROW must lie in 0 to mixerRowCount - 1.
    if (args[0] != "set" || args.size() < 4 || !parseInt(args[1], 0, mixerRowCount - 1, c.row)) {
        return false;
    }
    for (std::size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        // The level branch is empty because parseInt has already stored c.level. A bad value or an
        // unknown option is a usage error, and a repeated option keeps its last value.
        if (args[i] == "--level" && hasValue && parseInt(args[i + 1], 0, VolumeMixer::levelSliderMax, c.level)) {
        } else if (args[i] == "--balance" && hasValue &&
                   parseInt(args[i + 1], -VolumeMixer::balanceSliderMax, VolumeMixer::balanceSliderMax, c.balance)) {
            c.setBalance = true;
        } else if (args[i] == "--mute" && hasValue && (args[i + 1] == "on" || args[i + 1] == "off")) {
            c.mute = args[i + 1] == "on" ? 1 : 0;
        } else {
            return false;
        }
        // Skips the option's value, which was consumed above.
        ++i;
    }
    return true;
}

// mixer set ROW [--level L] [--balance B] [--mute on|off]
int setRow(VolumeMixer& mixer, const FailureView& view, const std::vector<std::string>& args)
{
    RowChange c;
    if (!parseRowChange(args, c)) {
        std::fputs(usageText, stderr);
        return 2;
    }
    const MixerRow& r = mixer.row(c.row);
    // A balance needs a stereo row and a mute needs a row with hasMute. Both are checked against
    // the row as it is now, before anything is written.
    if (!r.visible || !r.enabled || (c.setBalance && !r.stereo) || (c.mute >= 0 && !r.hasMute)) {
        std::fprintf(stderr, "tavisto-tool mixer: row %d has no such control\n", c.row);
        return 1;
    }
    // Level and balance are written together, as the dialog writes them.
    if (c.setBalance) {
        if (c.level >= 0) {
            mixer.setLevel(c.row, c.level);
        }
        mixer.setBalance(c.row, c.balance);
    } else if (c.level >= 0) {
        mixer.setLevel(c.row, c.level);
    }
    if (c.mute >= 0) {
        mixer.setMute(c.row, c.mute == 1);
    }
    // The failure text may come from any of the set calls above.
    if (!view.failure.empty()) {
        std::fprintf(stderr, "tavisto-tool mixer: %s\n", view.failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Opens both mixers as the volume dialog does, then shows or changes them
// through the same rows.
int mixerCommand(const std::vector<std::string>& args)
{
    const std::string folder = resolveProgramFolder(executableFolder());
    IniFile ini(settingsPathIn(folder));
    const std::unique_ptr<AudioBackend> backend = createAudioBackend(true);
    Settings settings;
    loadToolSettings(ini, *backend, settings);
    ErrorLog log(errorLogPathIn(folder));

    VolumeMixer mixer(settings, log);
    FailureView view;
    mixer.setView(&view);
    mixer.ensureOpen();
    bool any = false;
    // Any enabled row means at least one mixer could be opened.
    for (int i = 0; i < mixerRowCount; ++i) {
        any = any || mixer.row(i).enabled;
    }
    if (!any) {
        std::fprintf(stderr, "tavisto-tool mixer: no mixer of the sound server could be opened%s%s (see %s)\n",
                     view.failure.empty() ? "" : ": ", view.failure.c_str(), errorLogPathIn(folder).c_str());
        return 1;
    }

    if (args.empty()) {
        printRows(mixer);
        return 0;
    }
    // "input" with the wrong number of words falls through to setRow, which prints usage because
    // args[0] is not "set".
    if (args[0] == "input" && args.size() == 2) {
        return selectInputNamed(mixer, args[1], folder);
    }
    return setRow(mixer, view, args);
}

}  // namespace tavisto::tool
