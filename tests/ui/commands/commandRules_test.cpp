/*
 * Checks the command table against deck states. For every command id, commandEnabled must hold for
 * exactly the names in each case's expected set. commandChecked must follow the matching Settings
 * flag. deckPictures must give each button's picture key and the intermittent lamp for a state and
 * a blink phase. Expected sets are built from named groups with set union and difference, so each
 * case reads as its base groups plus or minus what the state changes.
 */
#include "ui/commands/commandRules.h"
#include "ui/controls/deckPictures.h"

#include "base/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using Names = std::set<std::string>;

// Union; a is taken by value, so neither operand is changed.
Names operator+(Names a, const Names& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Removing a name that is not in a is no error; the copy comes back unchanged.
Names operator-(Names a, const std::string& name)
{
    a.erase(name);
    return a;
}

Names operator-(Names a, const Names& b)
{
    for (const std::string& name : b) {
        a.erase(name);
    }
    return a;
}

// Commands no deck state turns off.
const Names kAlways = {"mnuNew", "mnuOpen", "mnuNewWindow", "mnuOpenWindow", "mnuClearHistory", "mnuRecStopExport",
                       "mnuRecStopShutdown", "mnuPlayStopShutdown", "mnuHibernate", "mnuSuspend", "mnuExit",
                       "mnuRecOverHold", "mnuRecPeakHold", "mnuPlayList", "mnuPlayOverHold", "mnuPlayPeakHold",
                       "mnuRepeat", "mnuFastPlayAccel", "mnuDoVoiceSongName", "mnuDoVoiceMarkComment", "mnuTimer",
                       "mnuExtTimer", "mnuOtherSetting", "mnuReader", "mnuExtendedSetting", "mnuTavistoVolume",
                       "mnuPlayMixer", "mnuRecMixer", "mnuShowHelp", "mnuAbout", "fastPlayMomental",
                       "fastPlaySticky"};
// Whatever a tape is doing, these need only that it is open.
const Names kOpen = {"mnuClose", "mnuExport", "mnuImport", "mnuCopySongList", "mnuWriteSongList",
                     "mnuPasteSongList", "mnuReadSongList", "mnuAddMarkAtRecPos", "mnuAddSongDelimiterAtRecPos",
                     "mnuAddMarkAtPlayPos", "mnuAddSongDelimiterAtPlayPos", "mnuRenumberSongs",
                     "mnuJoinCheckedSongs", "mnuDeleteSongsInPlayList", "mnuDeleteSongsOutPlayList", "mnuSelectAll",
                     "mnuDeleteAll", "mnuAdjustSelectedMarkerBackward", "mnuAdjustSelectedMarkerForward",
                     "mnuForward", "mnuRewind", "mnuPlayPrev", "mnuPlayNext", "mnuHead", "mnuTail", "mnuCheckAll",
                     "mnuCheck", "mnuUncheck"};
// An idle, writable tape in the recording window: every way of starting.
const Names kRecordIdle = {"cmdRecStart", "lblTimerSetting", "mnuRecStart", "mnuPingPongRecStart",
                           "mnuArmRecStart", "mnuIntermittentRecStart", "mnuRecLevelCheck", "mnuMonitorStart"};
// The commands that act on a selected song row.
const Names kSongRow = {"mnuEditSelectedComment", "mnuDeleteSelectedSongDelimiter",
                        "mnuDeleteNextOfSelectedSongDelimiter", "mnuJoinSelectedSongs", "mnuDeleteSelectedSong",
                        "mnuFadeInOutSelectedSong", "mnuInsertBlankToSelectedSong", "mnuCut", "mnuCopy",
                        "mnuEditComment", "mnuMovePlayPos", "mnuAdjustMarkerBackward", "mnuAdjustMarkerForward",
                        "mnuJoinWithPrevSong", "mnuJoinWithNextSong", "mnuJoinSongs", "mnuDeleteThisSong",
                        "mnuExportThisSong", "mnuFadeInOutThisSong", "mnuInsertBlankToThisSong"};
// What a running recording takes from a song row: the edits that rewrite audio.
const Names kSampleEdits = {"mnuFadeInOutSelectedSong", "mnuInsertBlankToSelectedSong", "mnuFadeInOutThisSong",
                            "mnuInsertBlankToThisSong"};
// The commands that act on a selected mark row; the comment and marker edits are also in kSongRow.
const Names kMarkRow = {"mnuEditSelectedComment", "mnuDeleteSelectedMark", "mnuEditComment", "mnuMovePlayPos",
                        "mnuAdjustMarkerBackward", "mnuAdjustMarkerForward", "mnuDeleteMark"};

// An open, recordable tape. Markers are present exactly when there is audio, and every other field
// keeps its default.
DeckStatus openTape(bool withAudio)
{
    DeckStatus s;
    s.tapeOpen = true;
    s.tapeHasAudio = withAudio;
    s.hasMarkers = withAudio;
    s.recordable = true;
    return s;
}

// An open tape with audio that is recording, with nothing armed and no stop pending.
DeckStatus recordingTape()
{
    DeckStatus s = openTape(true);
    s.recording = true;
    return s;
}

struct Case {
    const char* what;
    DeckStatus status;
    Names enabled;
};

// s is reused between cases. A case after a reassignment starts from that fresh state, and one
// without a reassignment builds on the case before it.
std::vector<Case> cases()
{
    std::vector<Case> c;
    DeckStatus s;
    // A default DeckStatus has nothing open and is not recordable. mnuSetRecordable is expected
    // only in the not-recordable cases, this one and the one playing in another window.
    c.push_back({"nothing open in another window", s, kAlways + Names{"mnuSetRecordable", "mnuFormat"}});
    s.recordable = true;
    // mnuFormat is expected only in cases where no tape with audio is open.
    c.push_back({"nothing open in the recording window", s, kAlways + Names{"mnuFormat"}});

    c.push_back({"a new, empty tape", openTape(false),
                 kAlways + kOpen + kRecordIdle + Names{"mnuPlayStart", "mnuFormat"}});
    s = openTape(false);
    s.clipboardHasSongs = true;
    // With an empty tape and no row selected, both pastes are open.
    c.push_back({"a new, empty tape and songs to paste: the paste goes to the start", s,
                 kAlways + kOpen + kRecordIdle + Names{"mnuPlayStart", "mnuFormat", "mnuPaste", "mnuPasteToTapeEnd"}});
    s = openTape(true);
    s.clipboardHasSongs = true;
    s.selectedRow = RowKind::song;
    c.push_back({"songs to paste before the selected song", s,
                 kAlways + kOpen + kRecordIdle + kSongRow + Names{"mnuPlayStart", "mnuPaste", "mnuPasteToTapeEnd"}});
    // s still has songs on the clipboard from the case above; only the selected row changes, and
    // mnuPaste drops out.
    s.selectedRow = RowKind::mark;
    c.push_back({"songs to paste, a mark selected: only to the tape's end", s,
                 kAlways + kOpen + kRecordIdle + kMarkRow + Names{"mnuPlayStart", "mnuPasteToTapeEnd"}});

    s = openTape(true);
    // Not recordable, so nothing from kRecordIdle. While playing, mnuPlayStart is absent and
    // mnuStopPlayOrMonitor is present.
    s.recordable = false;
    s.activity = DeckActivity::playing;
    s.selectedRow = RowKind::song;
    c.push_back({"playing in another window with a song selected", s,
                 kAlways + kOpen + kSongRow + Names{"mnuSetRecordable", "mnuStopPlayOrMonitor"}});

    s = openTape(true);
    // Read-only leaves out all of kRecordIdle, and undoAvailable opens mnuUndo.
    s.readOnly = true;
    s.selectedRow = RowKind::mark;
    s.undoAvailable = true;
    c.push_back({"a read-only tape with a mark selected and an undo", s,
                 kAlways + kOpen + kMarkRow + Names{"mnuPlayStart", "mnuUndo"}});

    s = openTape(true);
    s.activity = DeckActivity::monitoring;
    // While monitoring, only mnuMonitorStart leaves kRecordIdle.
    c.push_back({"monitoring", s,
                 kAlways + kOpen + kRecordIdle - "mnuMonitorStart" +
                     Names{"mnuPlayStart", "mnuStopPlayOrMonitor"}});

    s = openTape(true);
    s.activity = DeckActivity::forwarding;
    c.push_back({"fast forward: play takes over", s,
                 kAlways + kOpen + kRecordIdle + Names{"mnuPlayStart", "mnuStopPlayOrMonitor"}});

    // What stays open in most recording cases; mnuRecStart and the other starts are added only in
    // some of them.
    const Names recordingBase = kAlways + kOpen + Names{"cmdRecStart", "lblTimerSetting", "mnuMonitorStart",
                                                        "mnuPlayStart"};
    c.push_back({"recording", recordingTape(), recordingBase + Names{"mnuRecStop", "cmdRecStop", "mnuArmRecStop"}});
    s = recordingTape();
    s.selectedRow = RowKind::song;
    c.push_back({"recording with a song selected: no fades or blanks", s,
                 recordingBase + kSongRow - kSampleEdits + Names{"mnuRecStop", "cmdRecStop", "mnuArmRecStop"}});
    s = recordingTape();
    s.stopArmed = true;
    // Compared with plain recording, stopArmed swaps mnuArmRecStop for mnuRecStart.
    c.push_back({"recording, stop armed: the start disarms it", s,
                 recordingBase + Names{"mnuRecStop", "cmdRecStop", "mnuRecStart"}});
    // Builds on the armed stop above; with pingPong the start that opens is mnuPingPongRecStart
    // instead.
    s.pingPong = true;
    c.push_back({"ping-pong, stop armed", s, recordingBase + Names{"mnuRecStop", "cmdRecStop", "mnuPingPongRecStart"}});
    s = recordingTape();
    s.stopArmed = true;
    s.intermittent = true;
    // An intermittent recording with an armed stop opens neither start.
    c.push_back({"intermittent, recording a stretch", s, recordingBase + Names{"mnuRecStop", "cmdRecStop"}});
    s = recordingTape();
    s.stopPending = true;
    // Once a stop is pending, not even mnuRecStop or cmdRecStop is open.
    c.push_back({"the stop is placed, the last bytes coming", s, recordingBase});

    s = openTape(true);
    s.startArmed = true;
    c.push_back({"start armed", s,
                 kAlways + kOpen + Names{"cmdRecStart", "lblTimerSetting", "mnuRecStart", "mnuMonitorStart",
                                         "mnuPlayStart", "mnuRecStop", "cmdRecStop"}});
    // Builds on the armed start above, and the expected set is unchanged.
    s.intermittent = true;
    c.push_back({"intermittent, waiting for sound", s,
                 kAlways + kOpen + Names{"cmdRecStart", "lblTimerSetting", "mnuRecStart", "mnuMonitorStart",
                                         "mnuPlayStart", "mnuRecStop", "cmdRecStop"}});
    s = openTape(false);
    s.startArmed = true;
    s.levelCheck = true;
    // Unlike the other armed-start cases, all of kRecordIdle stays open except mnuRecLevelCheck.
    c.push_back({"a level check leaves the other starts open; the input holds the format", s,
                 kAlways + kOpen + kRecordIdle - "mnuRecLevelCheck" +
                     Names{"mnuPlayStart", "mnuRecStop", "cmdRecStop"}});
    return c;
}

TEST(CommandRules, EachDeckStateEnablesExactlyItsCommands)
{
    for (const Case& c : cases()) {
        // Every command id from 0 to kCommandCount - 1 is checked, so any command missing from a
        // case's set must be disabled in that state.
        for (int i = 0; i < kCommandCount; ++i) {
            const CommandInfo& info = commandInfo(static_cast<CommandId>(i));
            EXPECT_EQ(commandEnabled(info.id, c.status), c.enabled.count(info.objectName) == 1)
                << c.what << ": " << info.objectName;
        }
    }
}

TEST(CommandRules, EachCheckShowsItsOwnSetting)
{
    struct Check {
        const char* name;
        // A pointer to the bool member of Settings that this check shows.
        bool Settings::*setting;
    };
    const Check checks[] = {{"mnuRecStopExport", &Settings::recStopExport},
                            {"mnuRecStopShutdown", &Settings::recStopShutdown},
                            {"mnuPlayStopShutdown", &Settings::playStopShutdown},
                            {"mnuHibernate", &Settings::useHibernate},
                            {"mnuSuspend", &Settings::useSuspend},
                            {"mnuPlayList", &Settings::usePlayList},
                            {"mnuRepeat", &Settings::useRepeat},
                            {"mnuFastPlayAccel", &Settings::fastPlayAccel},
                            {"mnuDoVoiceSongName", &Settings::doVoiceSongName},
                            {"mnuDoVoiceMarkComment", &Settings::doVoiceMarkComment},
                            {"fastPlayMomental", &Settings::isFastPlayMomental}};
    // For each flag in turn, all listed flags are turned off and then only that one is turned on.
    for (const Check& on : checks) {
        Settings s;
        for (const Check& c : checks) {
            s.*(c.setting) = false;
        }
        s.*(on.setting) = true;
        for (int i = 0; i < kCommandCount; ++i) {
            const CommandInfo& info = commandInfo(static_cast<CommandId>(i));
            // fastPlaySticky shows the opposite of isFastPlayMomental, so it is expected checked
            // in every round except the fastPlayMomental one.
            const bool expected = std::string(info.objectName) == on.name ||
                                  (std::string(info.objectName) == "fastPlaySticky" && !s.isFastPlayMomental);
            EXPECT_EQ(commandChecked(info.id, s), expected) << on.name << " on: " << info.objectName;
            if (expected) {
                // Any command shown as checked must also be marked checkable.
                EXPECT_TRUE(info.checkable) << info.objectName;
            }
        }
    }
}

TEST(DeckPictures, RunningModesShowTheirPicturesAndArmedButtonsBlink)
{
    struct Row {
        const char* what;
        DeckStatus status;
        // The blink phase; the pictures that blink differ between its two values.
        bool phase;
        std::vector<std::string> keys;  // record, stop, play, rewind, forward, monitor
        bool lamp;
    };
    DeckStatus idle = openTape(true);
    DeckStatus playing = idle, rewinding = idle, monitoring = idle;
    playing.activity = DeckActivity::playing;
    rewinding.activity = DeckActivity::rewinding;
    monitoring.activity = DeckActivity::monitoring;
    DeckStatus armed = idle;
    // An armed intermittent start shows the recording picture in the true phase and record in the
    // false one, with the lamp lit in both.
    armed.startArmed = true;
    armed.intermittent = true;
    DeckStatus stopArmed = recordingTape();
    // An armed stop shows stopBlink in the false phase and plain stop in the true one.
    stopArmed.stopArmed = true;
    DeckStatus pending = recordingTape();
    // A pending stop shows stopBlink; only the false phase is checked here.
    pending.stopPending = true;
    const Row rows[] = {
        {"idle", idle, false, {"record", "stop", "play", "rewind", "forward", "monitor"}, false},
        {"playing", playing, false, {"record", "stop", "playing", "rewind", "forward", "monitor"}, false},
        {"rewinding", rewinding, true, {"record", "stop", "play", "rewinding", "forward", "monitor"}, false},
        {"monitoring", monitoring, false, {"record", "stop", "play", "rewind", "forward", "monitoring"}, false},
        {"recording", recordingTape(), false, {"recording", "stop", "play", "rewind", "forward", "monitor"}, false},
        {"armed start, one phase", armed, true, {"recording", "stop", "play", "rewind", "forward", "monitor"}, true},
        {"armed start, the other", armed, false, {"record", "stop", "play", "rewind", "forward", "monitor"}, true},
        {"armed stop", stopArmed, false, {"recording", "stopBlink", "play", "rewind", "forward", "monitor"}, false},
        {"armed stop, other phase", stopArmed, true, {"recording", "stop", "play", "rewind", "forward", "monitor"},
         false},
        {"stop pending", pending, false, {"recording", "stopBlink", "play", "rewind", "forward", "monitor"}, false},
    };
    for (const Row& r : rows) {
        const DeckPictures p = deckPictures(r.status, r.phase);
        EXPECT_EQ((std::vector<std::string>{p.recStart, p.recStop, p.playStart, p.rewind, p.forward, p.monitor}),
                  r.keys)
            << r.what;
        EXPECT_EQ(p.intermittentLamp, r.lamp) << r.what;
    }
}

}  // namespace
}  // namespace tavisto
