// A window records "the sound the computer plays": the output monitor of a
// private sound server (PulseAudio or PipeWire), chosen by its Japanese
// name, while another program (paplay) plays a known tone into the sink.
// The tape must hold that tone at its level and frequency.

#include "pulseServer.h"
#include "qtApp.h"
#include "scriptedWindow.h"
#include "support/tempDir.h"
#include "support/wavFiles.h"
#include "ui/program/tavistoApp.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

extern char** environ;

namespace tavisto {
namespace {

constexpr int rate = 44100;
constexpr double toneSeconds = 2;
constexpr double toneHz = 1000;
constexpr double toneAmplitude = 16384;  // half of full scale

// Runs the window's event loop (and so its engine tick) until done; the
// limit only keeps a broken server from hanging the run.
bool runUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done()) {
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}

// The tone comes after half a second of silence: a server mixes a new
// stream into audio it had already mixed ahead (a rewind), and its monitor
// never hears the part rewritten, so a file's first tens of milliseconds may
// be missing from any recording of the output.
std::string toneWav()
{
    std::string samples(static_cast<std::size_t>(rate / 2 * 4), '\0');
    for (int i = 0; i < static_cast<int>(toneSeconds * rate); ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(toneAmplitude * std::sin(2 * M_PI * toneHz * i / rate)));
        for (int channel = 0; channel < 2; ++channel) {
            samples += test::le16(static_cast<std::uint16_t>(v));
        }
    }
    return test::pcmWav(samples);
}

TEST(MonitorRecording, TheTapeHoldsWhatAnotherProgramPlays)
{
    test::PulseServer server;
    TAVISTO_REQUIRE_SERVER(server);
    test::ensureApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    test::TempDir dir;
    std::ofstream(dir.file("tone.wav"), std::ios::binary) << toneWav();

    TavistoApp app(dir.file("Tavisto.ini"));
    app.voice.setReaderSetting(readerNone);
    app.settings.recDeviceName = "再生中の音 (Null Output)";
    auto* window = new test::ScriptedWindow(app);
    app.windows.setRecordable(window);
    Tape& tape = window->deck.tape;
    ASSERT_TRUE(tape.newTapeFile(dir.file("radio.tap")));
    const WaveFormat format = window->deck.waveIo.format();
    ASSERT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    ASSERT_EQ(format.nSamplesPerSec, rate);
    const int frameBytes = format.nBlockAlign;

    window->cmdRecStart->click();
    ASSERT_TRUE(window->deck.recorder.recording()) << window->messages.size();
    EXPECT_EQ(app.settings.recDeviceServerName, "test.monitor");  // kept from now on by the server's name
    ASSERT_TRUE(runUntil([&] { return tape.getTapeLength() > 0; }));

    const std::string file = dir.file("tone.wav");
    char* argv[] = {const_cast<char*>("paplay"), const_cast<char*>("--device=test"), const_cast<char*>(file.c_str()),
                    nullptr};
    pid_t player = -1;
    if (posix_spawnp(&player, "paplay", nullptr, nullptr, argv, environ) != 0) {
        window->deck.recorder.abortRecording();
        delete window;
        GTEST_SKIP() << "paplay is not installed";
    }
    int status = -1;
    ASSERT_TRUE(runUntil([&] { return waitpid(player, &status, WNOHANG) == player; }));
    EXPECT_EQ(status, 0);
    // Half a second more of the monitor, counted by the server's clock.
    const double played = tape.getTapeLength();
    ASSERT_TRUE(runUntil([&] { return tape.getTapeLength() >= played + 0.5 * format.nAvgBytesPerSec; }));
    window->cmdRecStop->click();
    ASSERT_TRUE(runUntil([&] { return !window->deck.recorder.recording(); }));
    EXPECT_TRUE(window->messages.empty()) << window->messages.front();

    const auto length = static_cast<std::int32_t>(tape.getTapeLength());
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(length) / 2);
    TapeLocation cursor = tape.tapePosToBlock(0);
    ASSERT_EQ(tape.readFromFile(cursor, pcm.data(), length), length);
    std::vector<double> left;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += static_cast<std::size_t>(frameBytes / 2)) {
        left.push_back(pcm[i]);
    }
    // The tone is where the recording is not silent; both servers pass it
    // through the null sink unchanged but for resampling (PipeWire runs at
    // 48 kHz), which keeps its length and level to well within 2 %.
    std::size_t first = 0;
    while (first < left.size() && std::abs(left[first]) < toneAmplitude / 4) {
        ++first;
    }
    std::size_t last = left.size();
    while (last > first && std::abs(left[last - 1]) < toneAmplitude / 4) {
        --last;
    }
    ASSERT_LT(first, last) << "silence only, " << left.size() << " frames";
    const double seconds = static_cast<double>(last - first) / rate;
    EXPECT_NEAR(seconds, toneSeconds, 0.02 * toneSeconds);

    // Level and frequency over the middle second: the RMS of a sine is its
    // amplitude over √2; a 1 kHz tone crosses zero 2000 times a second.
    const std::size_t from = first + (last - first) / 2 - rate / 2;
    double sum = 0;
    int crossings = 0;
    for (std::size_t i = from; i < from + rate; ++i) {
        sum += left[i] * left[i];
        crossings += (left[i] < 0) != (left[i + 1] < 0);
    }
    const double rms = std::sqrt(sum / rate);
    EXPECT_NEAR(rms, toneAmplitude / std::sqrt(2.0), 0.02 * toneAmplitude);
    EXPECT_NEAR(crossings, 2 * toneHz, 4);

    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tavisto
