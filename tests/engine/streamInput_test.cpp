// A stream as the recording source of a timed start, on the simulated
// device's virtual clock: the stream keeps that clock's time, so a
// one-minute programme records in seconds, from a file served over HTTP on
// the loopback.
#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "base/streamUrl.h"
#include "deckProgram.h"
#include "engine/deck.h"
#include "engine/timerSchedule.h"
#include "support/commandRun.h"
#include "support/streamServers.h"
#include "tape/tapeCheck.h"
#include "waveFormats.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace tavisto {
namespace {

class SpokenView : public DeckView {
public:
    std::vector<std::string> spoken;
    void speakText(const std::string& text) override { spoken.push_back(text); }
};

// 2026-12-13 10:00:30: the entries start at 10:01 and 10:05.
const double startDay = makeDate({2026, 12, 13, 10, 0, 30});

struct TimedStream : ::testing::Test, test::DeckProgram {
    TimedStream() : test::DeckProgram(400) {}

    SpokenView view;
    TimerSchedule timers;

    // Runs the recordable deck's minute check and engine ticks the way the
    // window does, for seconds of the virtual clock.
    void runTimers(Deck& deck, double seconds)
    {
        const auto now = [&] {
            double s = 0;
            backend.virtualSeconds(s);
            return startDay + s / 86400.0;
        };
        deck.recorder.setClock(now);
        timers.scheduleTimers(now());
        for (int tick = 0; tick < seconds * 5; ++tick) {
            Recorder& rec = deck.recorder;
            const TimerCheck check = timers.checkRecTimer(now(), rec.recording(), rec.recStopDateRounded());
            if (check.action == TimerCheck::startEntry) {
                const ExtTimerEntry& e = timers.entries[static_cast<std::size_t>(check.entry)];
                deck.waveIo.setInputSource(e.recSource);
                timers.beginTimerRecording(byExtendedTimer, e.autoNameLabel);
                rec.startRecording(true, static_cast<std::int16_t>(periodOf(e.periodHour, e.periodMinute)), false);
            } else if (check.action == TimerCheck::stopRecording) {
                rec.autoStopRecording();
                timers.recordingEnded();
            }
            if (check.reschedule) {
                timers.scheduleTimers(now());
            }
            deck.tick();
        }
    }

    // Two one-time entries, the first from source, a minute long; the
    // entries go through the settings file as the dialog leaves them.
    void scheduleFrom(const std::string& source)
    {
        ExtTimerEntry first;
        first.enabled = true;
        first.name = "ラジオ";
        first.startDate = makeDate({2026, 12, 13, 10, 1, 0});
        first.periodHour = 0;
        first.periodMinute = 1;
        first.recSource = source;
        ExtTimerEntry second = first;
        second.startDate = makeDate({2026, 12, 13, 10, 5, 0});
        second.recSource.clear();
        IniFile ini(dir.file("Tavisto.ini"));
        ASSERT_TRUE(saveExtTimers(ini, {first, second}));
        timers.entries = loadExtTimers(ini);
        ASSERT_EQ(timers.entries.size(), 2u);
        ASSERT_EQ(timers.entries[0].recSource, source);
    }

    void makeTape(Deck& deck)
    {
        program.recordableWindow = &deck;
        deck.tickInterval = 200;
        deck.tape.format = test::pcmFormat(8000, 16, 1);
        ASSERT_TRUE(deck.tape.newTapeFile(dir.file("radio.tap")));
        deck.waveIo.setupBufferParams();
        ASSERT_TRUE(deck.waveIo.allocWaveBuffers());
    }
};

TEST_F(TimedStream, AStartFromASavedStreamRecordsItsPeriodNamedByTheStreamsTitleAndStops)
{
    if (!test::programInstalled("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const std::string www = dir.file("www");
    ::mkdir(www.c_str(), 0755);
    ASSERT_EQ(test::runCommand("ffmpeg -hide_banner -loglevel error -f lavfi -i sine=f=440:d=90 -c:a libmp3lame "
                               "-metadata title='Morning News' '" +
                               www + "/station.mp3'")
                  .status,
              0);
    test::FileServer http;
    ASSERT_TRUE(http.start(www));
    settings.savedStreams = {{"Station", http.url("/station.mp3")}};
    scheduleFrom(settings.savedStreams[0].url);

    Deck deck(program, port, view);
    makeTape(deck);
    runTimers(deck, 150);

    EXPECT_FALSE(deck.recorder.recording());
    // A minute of the stream's sound, give or take the buffer the stop falls in.
    EXPECT_NEAR(deck.tape.getTapeLength() / 16000.0, 60, deck.waveIo.bufferBytes / 16000.0);
    ASSERT_GE(deck.tape.numMarkers, 1);
    EXPECT_EQ(deck.markers.getComment(0), "Morning News");
    EXPECT_TRUE(checkTapeInvariants(deck.tape).empty());
    EXPECT_TRUE(view.spoken.empty()) << view.spoken.front();
    // The second entry is next.
    EXPECT_EQ(timers.nextTimerIndex, 1);
}

TEST_F(TimedStream, AnUnreachableStationAtATimedStartIsLoggedAndSpokenAndTheTimerGoesOn)
{
    const std::string url = "http://me:secret@127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/live";
    scheduleFrom(url);

    Deck deck(program, port, view);
    makeTape(deck);
    runTimers(deck, 150);

    EXPECT_FALSE(deck.recorder.recording());
    const std::string told = "ストリームに接続できません（接続を拒否されました）：" + maskUrlUserInfo(url);
    ASSERT_EQ(view.spoken.size(), 1u);
    EXPECT_EQ(view.spoken[0], told);
    EXPECT_EQ(test::readFile(dir.file("errorLog.txt")), told + "\r\n");
    EXPECT_TRUE(port.shown.empty());
    // The time it ran is on the tape as silence; the next start stands.
    EXPECT_NEAR(deck.tape.getTapeLength() / 16000.0, 60, deck.waveIo.bufferBytes / 16000.0);
    EXPECT_TRUE(checkTapeInvariants(deck.tape).empty());
    EXPECT_EQ(timers.nextTimerIndex, 1);
}

}  // namespace
}  // namespace tavisto
