// tavisto-tool record --url against real servers on the loopback: Icecast
// (icecast2 fed by ffmpeg) with MP3 and Ogg/Opus, an HLS playlist over plain
// HTTP, the server killed and started again mid-recording, and streams that
// are not there or not sound.
#include "support/streamServers.h"
#include "support/tapeSound.h"
#include "support/tempDir.h"
#include "support/toolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace tavisto {
namespace {

using test::IcecastServer;
using test::TempDir;

// The signal: 1 kHz at half full scale for 2 s, then 2.5 s of silence. With
// 0.37 s buffers (44.1 kHz stereo) and silence declared after 3 blank
// buffers, every pause splits.
constexpr int toneHz = 1000;
constexpr double toneOn = 2;
constexpr double toneOff = 2.5;
// One wave buffer at the built-in format: 65536 bytes of 44.1 kHz 16-bit stereo.
constexpr double bufferSeconds = 65536.0 / 176400.0;

void writeSettings(const TempDir& dir)
{
    const std::string config = dir.file("config");
    ::mkdir(config.c_str(), 0700);
    ::mkdir((config + "/tavisto").c_str(), 0700);
    std::ofstream ini(config + "/tavisto/Tavisto.ini");
    ini << "[General]\r\nBlankCountThreshold=2\r\n";
}

std::string env(const TempDir& dir)
{
    return "XDG_CONFIG_HOME='" + dir.file("config") + "'";
}

// The tape holds the signal: its length within a buffer of the time
// recorded, the tone's frequency and level, and songs split at its pauses.
void expectSignal(const std::string& tape, const TempDir& dir, double seconds)
{
    EXPECT_EQ(test::runTool("", "check '" + tape + "'", dir).out, "ok\n");
    const test::TapeSound sound = test::readTapeSound(tape, dir);
    ASSERT_GT(sound.rate, 0);
    EXPECT_NEAR(sound.seconds(), seconds, bufferSeconds);
    const test::SignalMeasure m = test::measureSignal(sound.all(), sound.channels, sound.rate);
    EXPECT_NEAR(m.hz, toneHz, 30);
    // Half full scale, give or take what a lossy codec does to a sine.
    EXPECT_NEAR(m.peak, 16384, 2500);
    EXPECT_GE(sound.songs.size(), 2u) << "the pauses split the recording";
}

struct IcecastCase {
    const char* name;
    const char* codec;
    const char* container;
    const char* contentType;
    const char* mount;
};

class StreamFromIcecast : public ::testing::TestWithParam<IcecastCase> {};

TEST_P(StreamFromIcecast, recordsTheSignalSplitAtItsPausesAndNamedByTheStreamTitle)
{
    if (const std::string why = IcecastServer::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const IcecastCase& c = GetParam();
    TempDir dir;
    writeSettings(dir);
    IcecastServer ice(dir);
    ASSERT_TRUE(ice.start());
    ASSERT_TRUE(ice.startSource(c.mount, test::toneWithPauses(toneHz, toneOn, toneOff), c.codec, c.container,
                                c.contentType));
    const bool titled = std::string(c.container) == "mp3" && ice.setTitle(c.mount, "Evening Concert");

    const std::string tape = dir.file("radio.tap");
    const test::ToolRun r = test::runTool(env(dir), "record '" + tape + "' --url " + ice.url(c.mount) + " --seconds 10", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSignal(tape, dir, 10);
    if (titled) {
        // ICY StreamTitle names the songs.
        EXPECT_NE(test::runTool("", "songs '" + tape + "'", dir).out.find("Evening Concert"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, StreamFromIcecast,
                         ::testing::Values(IcecastCase{"mp3", "libmp3lame", "mp3", "audio/mpeg", "/radio.mp3"},
                                           IcecastCase{"opus", "libopus", "ogg", "audio/ogg", "/radio.opus"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StreamFromHls, aPlaylistServedFasterThanRealTimeIsRecordedAtItsOwnPace)
{
    if (!test::programInstalled("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    TempDir dir;
    writeSettings(dir);
    const std::string www = dir.file("www");
    ::mkdir(www.c_str(), 0755);
    // 18 s of the signal in 2 s segments: all of it is there at once.
    const test::CommandRun made = test::runCommand(
        "ffmpeg -hide_banner -loglevel error -f lavfi -i \"" + test::toneWithPauses(toneHz, toneOn, toneOff) +
        "\" -t 18 -c:a aac -b:a 128k -f hls -hls_time 2 -hls_playlist_type vod '" + www + "/live.m3u8'");
    ASSERT_EQ(made.status, 0) << made.out;
    test::FileServer http;
    ASSERT_TRUE(http.start(www));

    const std::string tape = dir.file("hls.tap");
    const test::ToolRun r = test::runTool(env(dir), "record '" + tape + "' --url " + http.url("/live.m3u8") + " --seconds 10", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    expectSignal(tape, dir, 10);
}

TEST(StreamFaults, aServerKilledAndStartedAgainLeavesASilentGapAndRecordsOn)
{
    if (const std::string why = IcecastServer::unavailable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    writeSettings(dir);
    IcecastServer ice(dir);
    ASSERT_TRUE(ice.start());
    const std::string lavfi = test::toneWithPauses(toneHz, 3, 0.5);  // pauses too short to split
    ASSERT_TRUE(ice.startSource("/radio.mp3", lavfi, "libmp3lame", "mp3", "audio/mpeg"));

    const std::string tape = dir.file("radio.tap");
    test::ToolRun r;
    std::thread recording([&] {
        r = test::runTool(env(dir), "record '" + tape + "' --url " + ice.url("/radio.mp3") + " --seconds 16", dir);
    });
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ice.killServer();
    ice.stopSource();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const bool back = ice.start() && ice.startSource("/radio.mp3", lavfi, "libmp3lame", "mp3", "audio/mpeg");
    recording.join();
    ASSERT_TRUE(back);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ストリームが途切れました"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ストリームがつながりました"), std::string::npos) << r.err;

    EXPECT_EQ(test::runTool("", "check '" + tape + "'", dir).out, "ok\n");
    const test::TapeSound sound = test::readTapeSound(tape, dir);
    // The tape's clock stays true: the gap is on the tape as silence.
    EXPECT_NEAR(sound.seconds(), 16, bufferSeconds);
    const std::vector<std::int16_t> all = sound.all();
    const std::size_t frames = all.size() / static_cast<std::size_t>(sound.channels);
    const auto part = [&](double from, double to) {
        const auto a = static_cast<std::size_t>(from * sound.rate) * static_cast<std::size_t>(sound.channels);
        const auto b = std::min(all.size(), static_cast<std::size_t>(to * sound.rate) * static_cast<std::size_t>(sound.channels));
        return test::measureSignal(std::vector<std::int16_t>(all.begin() + static_cast<std::ptrdiff_t>(a),
                                                             all.begin() + static_cast<std::ptrdiff_t>(b)),
                                   sound.channels, sound.rate);
    };
    ASSERT_GT(frames, 0u);
    // What came before the fault is all there; the sound goes on after it,
    // and the time between is digital silence of at least the outage.
    EXPECT_GT(part(0, 5).soundingSeconds, 2.5);
    EXPECT_GT(part(12, 16).soundingSeconds, 2.0);
    EXPECT_NEAR(part(0, 16).hz, toneHz, 30);
    EXPECT_GE(part(4, 12).longestZeroRunSeconds, 1.5);
}

struct BadStream {
    const char* name;
    const char* path;        // on the file server; "" a port nobody listens on
    const char* message;     // what the user is told
};

class StreamFaultCases : public ::testing::TestWithParam<BadStream> {};

// Each is told clearly, written to the error log without the password, and
// leaves a sound tape of the time asked for.
TEST_P(StreamFaultCases, areToldAndLeaveTheTapeWhole)
{
    if (!test::programInstalled("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const BadStream& c = GetParam();
    TempDir dir;
    writeSettings(dir);
    const std::string www = dir.file("www");
    ::mkdir(www.c_str(), 0755);
    test::writeFile(www + "/index.html", "<!DOCTYPE html><html><body><h1>Radio</h1></body></html>\n");
    std::string garbage;
    for (int i = 0; i < 200000; ++i) {
        garbage += static_cast<char>((i * 7919) % 251);
    }
    test::writeFile(www + "/garbage.mp3", garbage);
    // 44.1 kHz stereo, then 22.05 kHz mono: the stream changes format mid-way.
    ASSERT_EQ(test::runCommand("cd '" + www + "' && ffmpeg -hide_banner -loglevel error -f lavfi -i sine=f=1000:d=3 -ac 2 "
                               "-ar 44100 -c:a libmp3lame a.mp3 && ffmpeg -hide_banner -loglevel error -f lavfi -i "
                               "sine=f=1000:d=3 -ac 1 -ar 22050 -c:a libmp3lame b.mp3 && cat a.mp3 b.mp3 > changing.mp3")
                  .status,
              0);
    test::FileServer http;
    ASSERT_TRUE(http.start(www));
    const std::string url = *c.path ? http.url(c.path)
                                    : "http://listener:secret@127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/x.mp3";

    const std::string tape = dir.file("fault.tap");
    const test::ToolRun r = test::runTool(env(dir), "record '" + tape + "' --url '" + url + "' --seconds 8", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    const std::string log = test::readFile(dir.file("config/tavisto/errorLog.txt"));
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(test::runTool("", "check '" + tape + "'", dir).out, "ok\n");
    const test::TapeSound sound = test::readTapeSound(tape, dir);
    EXPECT_NEAR(sound.seconds(), 8, bufferSeconds);
    if (std::string(c.name) == "formatChange") {
        // Both halves were recorded, the second resampled to the tape's format.
        // lavfi's sine is at an eighth of full scale.
        const test::SignalMeasure m = test::measureSignal(sound.all(), sound.channels, sound.rate, 2000);
        EXPECT_GT(m.soundingSeconds, 5.0);
        EXPECT_NEAR(m.hz, 1000, 30);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFaultCases,
    ::testing::Values(BadStream{"unreachable", "", "ストリームに接続できません（接続を拒否されました）"},
                      BadStream{"html", "/index.html", "ストリームに接続できません（音声のストリームではありません）"},
                      BadStream{"garbage", "/garbage.mp3", "ストリームに接続できません"},
                      BadStream{"formatChange", "/changing.mp3", "ストリームが終わりました"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StreamFaults, anHttpsServerWhoseCertificateTheSystemDoesNotTrustIsRefused)
{
    for (const char* p : {"openssl", "ffmpeg"}) {
        if (!test::programInstalled(p)) {
            GTEST_SKIP() << p << " is not installed";
        }
    }
    TempDir dir;
    writeSettings(dir);
    const std::string www = dir.file("www");
    ::mkdir(www.c_str(), 0755);
    ASSERT_EQ(test::runCommand("cd '" + dir.path() +
                               "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                               "-subj /CN=127.0.0.1 && ffmpeg -hide_banner -loglevel error -f lavfi -i sine=f=1000:d=3 "
                               "-c:a libmp3lame www/a.mp3")
                  .status,
              0);
    // A self-signed certificate, as a man in the middle would present.
    test::writeFile(dir.file("tls.py"),
                    "import http.server, ssl, sys\n"
                    "s = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), http.server.SimpleHTTPRequestHandler)\n"
                    "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                    "c.load_cert_chain(sys.argv[2] + '/cert.pem', sys.argv[2] + '/key.pem')\n"
                    "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
                    "s.serve_forever()\n");
    const int port = test::freeLoopbackPort();
    test::ChildProcess server;
    ASSERT_TRUE(server.start({"sh", "-c", "cd '" + www + "' && exec /usr/bin/python3 '" + dir.file("tls.py") + "' " +
                                              std::to_string(port) + " '" + dir.path() + "'"},
                             dir.file("tls.txt")));
    // Up when it takes connections (a plain GET gets no HTTP answer from it).
    ASSERT_TRUE(test::settleUntil([&] { return test::acceptsConnections(port); }));

    const std::string tape = dir.file("tls.tap");
    const test::ToolRun r = test::runTool(
        env(dir), "record '" + tape + "' --url https://127.0.0.1:" + std::to_string(port) + "/a.mp3 --seconds 3", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ストリームに接続できません（サーバーに接続できないか、サーバーの証明書を確かめられません）"),
              std::string::npos)
        << r.err;
    const test::TapeSound sound = test::readTapeSound(tape, dir);
    EXPECT_EQ(test::measureSignal(sound.all(), sound.channels, sound.rate, 1000).soundingSeconds, 0)
        << "nothing of the untrusted server's sound";
}

}  // namespace
}  // namespace tavisto
