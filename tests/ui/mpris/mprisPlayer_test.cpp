// The deck on the desktop's media controls, driven by playerctl (a real
// MPRIS client) on a session bus of the test's own, with a second
// connection watching the player's signals as a desktop applet would.

#include "qtApp.h"
#include "support/songTape.h"
#include "support/tempDir.h"
#include "engine/deckStatus.h"
#include "ui/window/frmMain.h"
#include "ui/mpris/mprisPlayer.h"
#include "ui/program/tavistoApp.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// 44100 Hz 16-bit stereo.
constexpr std::size_t kSecond = 176400;

using test::settle;

// What the player announced, as another program on the bus receives it.
class SignalWatch : public QObject {
    Q_OBJECT
public:
    // One PropertiesChanged signal: the interface it names and the properties it carries.
    struct Change {
        QString interface;
        QVariantMap properties;
    };
    std::vector<Change> changes;
    std::vector<qlonglong> seeks;

    // The last announced value of a Player property, invalid when none was.
    QVariant last(const QString& name) const
    {
        // Searches from the newest signal back, so a later announcement overrides an earlier one.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            if (it->properties.contains(name)) {
                return it->properties.value(name);
            }
        }
        // An invalid QVariant means no signal carried that property.
        return {};
    }
    QString lastTitle() const
    {
        // The Metadata map arrives inside a D-Bus argument, so qdbus_cast unpacks it to a
        // QVariantMap before the title is read. An empty string means no title was announced.
        return qdbus_cast<QVariantMap>(last(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString();
    }

public slots:
    // The list of invalidated properties is ignored; only the values that were sent are kept.
    void propertiesChanged(const QString& interface, const QVariantMap& properties, const QStringList&)
    {
        changes.push_back({interface, properties});
    }
    void seeked(qlonglong position) { seeks.push_back(position); }
};

// Each test starts its own dbus-daemon, so playerctl and the watcher see only this program's
// player. The deck and the watcher use two separate named connections to that bus.
class MprisPlayerTest : public ::testing::Test {
protected:
    test::TempDir dir;
    QProcess daemon;
    QString address;
    std::unique_ptr<TavistoApp> app;
    std::vector<std::string> said;
    SignalWatch watch;

    void SetUp() override
    {
        // playerctl is the client under test, so without it every test is skipped rather than
        // failed.
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
            GTEST_SKIP() << "playerctl is not installed (scripts/setup-deps installs it)";
        }
        test::ensureApplication();
        // Tests close and delete windows; without this, closing the last one would quit the
        // application in the middle of a test.
        QApplication::setQuitOnLastWindowClosed(false);
        // With --print-address=1 the daemon writes its bus address to its standard output, and the
        // next lines read it from there.
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        // Opening the deck's connection here makes sure the new bus accepts clients before
        // anything else runs.
        ASSERT_TRUE(bus(kDeckConnection).isConnected());
        QDBusConnection watcher = bus(kWatchConnection);
        ASSERT_TRUE(watcher.isConnected());
        // An empty service name subscribes to signals from any sender on the player's object path,
        // as a desktop applet listens.
        watcher.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.freedesktop.DBus.Properties"),
                        QStringLiteral("PropertiesChanged"), &watch,
                        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        watcher.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Player"),
                        QStringLiteral("Seeked"), &watch, SLOT(seeked(qlonglong)));

        // The settings file lives in the temporary folder, so tests never touch the user's own
        // settings.
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        // Speech Dispatcher is chosen as the reader, the Orca probe answers false, and every text
        // sent to the dispatcher is collected in said for heard to search.
        app->voice.setReaderSetting(readerSpeechDispatcher);
        app->voice.setOrcaProbe([] { return false; });
        app->voice.setDispatcherStandIn([this](const std::string& text) { said.push_back(text); });
        app->voice.initSpeech();
        // Radio has songs of 20, 15 and 15 seconds, starting at 0, 20 and 35 s. Concert has two
        // songs of 10 seconds each.
        ASSERT_TRUE(test::writeSongTape(dir.file("radio.tap"),
                                        {{20 * kSecond, "春の歌"}, {15 * kSecond, "夏の海"}, {15 * kSecond, "秋の月"}}));
        ASSERT_TRUE(test::writeSongTape(dir.file("concert.tap"), {{10 * kSecond, "序曲"}, {10 * kSecond, "終曲"}}));
    }

    void TearDown() override
    {
        // The player is removed first, so it never refers to a deleted window. Any recording is
        // aborted before its window is deleted.
        if (app) {
            app->mpris.reset();
            // Iterates over a copy, so the loop does not depend on windows.all() staying the same
            // while windows are deleted.
            for (frmMain* w : std::vector<frmMain*>(app->windows.all())) {
                w->deck.recorder.abortRecording();
                delete w;
            }
            // Runs pending deleteLater calls while the application object still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            app.reset();
        }
        // connectToBus reuses a live connection of the same name, so both names are dropped here;
        // otherwise the next test would reach this test's dead daemon.
        for (const QString& name : {kDeckConnection, kWatchConnection}) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon.kill();
        daemon.waitForFinished();
    }

    static inline const QString kDeckConnection = QStringLiteral("mpris-deck");
    static inline const QString kWatchConnection = QStringLiteral("mpris-watch");

    // The name selects the connection: a second call with the same name returns the connection
    // already open.
    QDBusConnection bus(const QString& name) const
    {
        QDBusConnection c = QDBusConnection::connectToBus(address, name);
        return c;
    }

    void startPlayer()
    {
        // The player is built on the deck's connection, and registered() reports whether it took
        // its bus name.
        app->mpris = std::make_unique<MprisPlayer>(app->windows, app->settings, app->timers, bus(kDeckConnection));
        ASSERT_TRUE(app->mpris->registered());
    }

    // A window on a tape, shown and active: the one used last.
    frmMain* openWindow(const std::string& tape)
    {
        auto* w = new frmMain(*app);
        // The first window opened becomes the recordable one; later windows leave that choice
        // unchanged.
        if (!app->windows.recordable()) {
            app->windows.setRecordable(w);
        }
        EXPECT_TRUE(w->deck.tape.openTapeFile(dir.file(tape), false));
        use(w);
        return w;
    }

    static void use(frmMain* w)
    {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // playerctl's output, run against the test's bus while the program
    // answers; -1 as the status when it did not end.
    struct Result {
        int status = -1;
        QString out;
    };
    // playerctl is pointed at the test's bus through DBUS_SESSION_BUS_ADDRESS, and -p tavisto
    // selects this player. settle keeps the event loop running so the program can answer while
    // playerctl waits. A crash also gives -1 as the status.
    Result playerctl(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("tavisto")} + args);
        settle([&] { return p.state() == QProcess::NotRunning; });
        // A playerctl that is still running is killed, and the empty Result, with status -1, is
        // returned.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        // The player's announcements follow the call's reply.
        QTest::qWait(0);
        // Delivers events posted while the reply was handled, so the deck's state is up to date
        // when the caller checks it.
        QCoreApplication::sendPostedEvents();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    }
    QString title() { return playerctl({QStringLiteral("metadata"), QStringLiteral("title")}).out; }

    // A substring match, since spoken texts may carry more than the words checked.
    bool heard(const std::string& text) const
    {
        return std::any_of(said.begin(), said.end(), [&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    static DeckActivity activity(const frmMain* w) { return deckStatusOf(w->deck).activity; }
};

TEST_F(MprisPlayerTest, PlayerctlDrivesTheDeckAsItsMenuDoes)
{
    frmMain* w = openWindow("radio.tap");
    startPlayer();
    const Tape& tape = w->deck.tape;

    // -l lists the players on the bus; ours must be the only one.
    EXPECT_EQ(playerctl({QStringLiteral("-l")}).out, QStringLiteral("tavisto"));
    EXPECT_EQ(title(), QStringLiteral("春の歌"));
    const QString metadata = playerctl({QStringLiteral("metadata")}).out;
    for (const char* line : {"xesam:album", "xesam:trackNumber", "mpris:length", "xesam:url", "/org/tavisto/Tavisto/song/1"}) {
        EXPECT_TRUE(metadata.contains(QLatin1String(line))) << line << "\n" << metadata.toStdString();
    }
    // mpris:length is in microseconds, so 20 s appears as 20000000.
    EXPECT_TRUE(metadata.contains(QStringLiteral("20000000"))) << "the first song lasts 20 s";
    // A tape that was just opened reports Paused.
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));

    ASSERT_EQ(playerctl({QStringLiteral("play")}).status, 0);
    EXPECT_EQ(activity(w), DeckActivity::playing);
    EXPECT_TRUE(heard("再生中"));
    EXPECT_TRUE(settle([&] { return watch.last(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing"); }));

    // playerctl places the position in the song it reads from Metadata.
    const std::size_t seeksBefore = watch.seeks.size();
    // Ten seconds into the first song is 10 × 176400 = 1764000 bytes.
    ASSERT_EQ(playerctl({QStringLiteral("position"), QStringLiteral("10")}).status, 0);
    EXPECT_EQ(tape.playPosition, 10.0 * kSecond) << "a running playback goes on from there";
    EXPECT_EQ(activity(w), DeckActivity::playing);
    EXPECT_TRUE(settle([&] { return watch.seeks.size() > seeksBefore; }));

    said.clear();
    // currentSong counts from zero, so 1 is the second song.
    ASSERT_EQ(playerctl({QStringLiteral("next")}).status, 0);
    EXPECT_EQ(w->deck.currentSong, 1);
    EXPECT_EQ(activity(w), DeckActivity::playing);
    EXPECT_TRUE(heard("夏の海"));
    EXPECT_EQ(title(), QStringLiteral("夏の海")) << playerctl({QStringLiteral("metadata")}).out.toStdString();
    EXPECT_TRUE(settle([&] { return watch.lastTitle() == QStringLiteral("夏の海"); }));

    said.clear();
    ASSERT_EQ(playerctl({QStringLiteral("pause")}).status, 0);
    EXPECT_EQ(activity(w), DeckActivity::idle);
    EXPECT_TRUE(heard("再生停止"));
    EXPECT_TRUE(settle([&] { return watch.last(QStringLiteral("PlaybackStatus")) == QStringLiteral("Paused"); }));
    // Playback had moved into the second song, which starts at 20 s, so the paused position is at
    // least 20 × 176400 bytes.
    const double paused = tape.playPosition;
    EXPECT_GE(paused, 20.0 * kSecond) << "the deck stops where it was heard";

    // More than a second into a song, previous goes to its start; at the
    // start, to the song before, as the menu's 前の曲 does.
    ASSERT_EQ(playerctl({QStringLiteral("position"), QStringLiteral("5")}).status, 0);
    EXPECT_EQ(tape.playPosition, 25.0 * kSecond);
    ASSERT_EQ(playerctl({QStringLiteral("previous")}).status, 0);
    EXPECT_EQ(tape.playPosition, 20.0 * kSecond);
    ASSERT_EQ(playerctl({QStringLiteral("previous")}).status, 0);
    EXPECT_EQ(tape.playPosition, 0.0);
    EXPECT_EQ(title(), QStringLiteral("春の歌"));
    EXPECT_EQ(activity(w), DeckActivity::idle) << "moving while paused does not play";

    // A stop announces the status; nothing else needs a poll.
    watch.changes.clear();
    // The watch list was cleared first, so the search below proves the play before the stop was
    // announced too.
    ASSERT_EQ(playerctl({QStringLiteral("play")}).status, 0);
    ASSERT_EQ(playerctl({QStringLiteral("stop")}).status, 0);
    EXPECT_EQ(activity(w), DeckActivity::idle);
    EXPECT_TRUE(settle([&] { return watch.last(QStringLiteral("PlaybackStatus")) == QStringLiteral("Paused"); }));
    EXPECT_TRUE(std::any_of(watch.changes.begin(), watch.changes.end(), [](const SignalWatch::Change& c) {
        return c.properties.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
    }));

    // Repeat is the loop of the whole tape.
    ASSERT_EQ(playerctl({QStringLiteral("loop"), QStringLiteral("Playlist")}).status, 0);
    EXPECT_TRUE(app->settings.useRepeat);
    EXPECT_TRUE(settle([&] { return watch.last(QStringLiteral("LoopStatus")) == QStringLiteral("Playlist"); }));
    // A request for Track still leaves useRepeat on, and LoopStatus reads back as Playlist.
    ASSERT_EQ(playerctl({QStringLiteral("loop"), QStringLiteral("Track")}).status, 0);
    EXPECT_TRUE(app->settings.useRepeat) << "one song is never repeated alone";
    EXPECT_EQ(playerctl({QStringLiteral("loop")}).out, QStringLiteral("Playlist"));
}

TEST_F(MprisPlayerTest, WithoutATapeTheKeysAreDisabledAsTheMenuIs)
{
    auto* w = new frmMain(*app);
    app->windows.setRecordable(w);
    use(w);
    startPlayer();
    // With no tape the player reports Stopped, not Paused.
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
    // playerctl asks CanPlay first and gives up; the deck says nothing.
    said.clear();
    playerctl({QStringLiteral("play")});
    playerctl({QStringLiteral("next")});
    EXPECT_EQ(activity(w), DeckActivity::idle);
    // said.front() is evaluated only when the check fails, and then said is not empty.
    EXPECT_TRUE(said.empty()) << said.front();
}

// No media key ends a recording by accident: Pause and Stop end what is
// heard, and Stop ends the recording only when the setting says so.
struct RecordingCase {
    const char* key;
    bool stopEndsRecording;
    bool recordingGoesOn;
};

// Gives each parameter set a readable name in the test output.
void PrintTo(const RecordingCase& c, std::ostream* os)
{
    *os << c.key << (c.stopEndsRecording ? " with" : " without") << " the setting";
}

class MprisRecording : public MprisPlayerTest, public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(MprisRecording, AMediaKeyLeavesARecordingAloneUnlessChosen)
{
    const RecordingCase& c = GetParam();
    frmMain* w = openWindow("radio.tap");
    app->settings.mediaStopEndsRecording = c.stopEndsRecording;
    startPlayer();
    // Recording is started through the window's own command, as the menu would start it.
    w->commands->run(CommandId::RecStart, 0);
    ASSERT_TRUE(w->deck.recorder.recording());

    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused")) << "a recording is not playback";
    EXPECT_TRUE(title().startsWith(QStringLiteral("録音中"))) << title().toStdString();
    EXPECT_TRUE(settle([&] { return watch.lastTitle().startsWith(QStringLiteral("録音中")); }));

    playerctl({QString::fromLatin1(c.key)});
    // A recording with a stop pending counts as ended, even while recording() still reports true.
    const bool going = w->deck.recorder.recording() && !w->deck.recorder.stopPending();
    EXPECT_EQ(going, c.recordingGoesOn);
}

// Of the four combinations, only Stop with the setting turned on ends the recording.
INSTANTIATE_TEST_SUITE_P(Keys, MprisRecording,
                         ::testing::Values(RecordingCase{"pause", false, true}, RecordingCase{"stop", false, true},
                                           RecordingCase{"pause", true, true}, RecordingCase{"stop", true, false}));

TEST_F(MprisPlayerTest, PlaybackWhileRecordingIsAllowedAsTheMenuAllowsIt)
{
    frmMain* w = openWindow("radio.tap");
    app->settings.mediaStopEndsRecording = true;
    startPlayer();
    w->commands->run(CommandId::RecStart, 0);
    ASSERT_TRUE(w->deck.recorder.recording());
    ASSERT_EQ(playerctl({QStringLiteral("play")}).status, 0);
    EXPECT_EQ(activity(w), DeckActivity::playing);
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
    // The first Stop ends what is heard, the second the recording.
    playerctl({QStringLiteral("stop")});
    EXPECT_EQ(activity(w), DeckActivity::idle);
    EXPECT_TRUE(w->deck.recorder.recording() && !w->deck.recorder.stopPending());
    playerctl({QStringLiteral("stop")});
    EXPECT_FALSE(w->deck.recorder.recording() && !w->deck.recorder.stopPending());
}

// The song being recorded grows on every tick; its length is told less
// often than it grows, but the length it stops at is always told.
TEST_F(MprisPlayerTest, TheLengthASongBeingRecordedReachesIsTold)
{
    frmMain* w = openWindow("radio.tap");
    // The track is the song at the play position: the new one.
    w->deck.tape.playPosition = w->deck.tape.getTapeLength();
    startPlayer();
    w->commands->run(CommandId::RecStart, 0);
    ASSERT_TRUE(w->deck.recorder.recording());
    // toldLength is the length last announced on the bus; length is what the player's state holds
    // now.
    const auto toldLength = [&] {
        return qdbus_cast<QVariantMap>(watch.last(QStringLiteral("Metadata"))).value(QStringLiteral("mpris:length")).toLongLong();
    };
    const auto length = [&] { return mprisMetadata(app->mpris->state()).value(QStringLiteral("mpris:length")).toLongLong(); };
    // Waits until at least one second (1000000 µs) of recording has been announced.
    ASSERT_TRUE(settle([&] { return toldLength() >= 1000000; })) << toldLength();
    // A few more ticks, right after a length was told, then the deck keeps
    // still: the length it shows now must reach the bus.
    w->Timer1->stop();
    const qlonglong before = length();
    for (int i = 0; i < 3; ++i) {
        w->deck.tick();
    }
    ASSERT_TRUE(w->deck.recorder.recording());
    ASSERT_GT(length(), before);
    // The length announced must catch up with the final one, even though no further tick follows.
    EXPECT_TRUE(settle([&] { return toldLength() == length(); })) << toldLength() << " " << length();
    EXPECT_EQ(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).out.toLongLong(), length());
}

TEST_F(MprisPlayerTest, ThePlayerFollowsTheWindowUsedLastAndOutlivesItsClosing)
{
    frmMain* radio = openWindow("radio.tap");
    // Concert is opened last, so it is the active window and the player reports its first song.
    frmMain* concert = openWindow("concert.tap");
    startPlayer();
    EXPECT_EQ(title(), QStringLiteral("序曲"));

    use(radio);
    EXPECT_EQ(title(), QStringLiteral("春の歌"));
    EXPECT_TRUE(settle([&] { return watch.lastTitle() == QStringLiteral("春の歌"); }));
    ASSERT_EQ(playerctl({QStringLiteral("play")}).status, 0);
    EXPECT_EQ(activity(radio), DeckActivity::playing);
    EXPECT_EQ(activity(concert), DeckActivity::idle);

    // When radio closes, the player moves to concert, the only window left, and next acts on that
    // window.
    radio->close();
    EXPECT_EQ(title(), QStringLiteral("序曲"));
    EXPECT_TRUE(settle([&] { return watch.lastTitle() == QStringLiteral("序曲"); }));
    ASSERT_EQ(playerctl({QStringLiteral("next")}).status, 0);
    EXPECT_EQ(concert->deck.currentSong, 1);
    EXPECT_EQ(title(), QStringLiteral("終曲"));
}

// Quit closes the program as its last window's closing would, but never
// while that would end a recording.
TEST_F(MprisPlayerTest, QuitClosesOnlyWhereNoRecordingIsLost)
{
    frmMain* w = openWindow("radio.tap");
    startPlayer();
    // The watch connection also makes the calls, so they come from a client other than the deck's
    // connection.
    QDBusConnection caller = bus(kWatchConnection);
    // The program that answers runs in this same thread, so the call is sent asynchronously and
    // the event loop keeps running until the reply arrives.
    const auto call = [&](const QString& interface, const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tavisto"),
                                                        QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = caller.asyncCall(m);
        settle([&] { return pending.isFinished(); });
        return pending.reply();
    };
    const auto canQuit = [&] {
        const QDBusMessage r = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanQuit")});
        // Properties.Get wraps its value in a QDBusVariant, which is unwrapped before it is read
        // as a bool.
        return r.arguments().value(0).value<QDBusVariant>().variant().toBool();
    };
    const auto quit = [&] {
        call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit"), {});
        // Gives the program time to act on Quit before the windows are counted.
        QTest::qWait(50);
    };

    w->commands->run(CommandId::RecStart, 0);
    ASSERT_TRUE(w->deck.recorder.recording());
    EXPECT_FALSE(canQuit());
    EXPECT_TRUE(settle([&] { return watch.last(QStringLiteral("CanQuit")) == QVariant(false); }));
    quit();
    // Quit was refused during the recording: the window is still there and the recording goes on.
    EXPECT_EQ(app->windows.all().size(), 1u);
    EXPECT_TRUE(w->deck.recorder.recording());

    w->deck.recorder.abortRecording();
    // The window's commands are refreshed after the abort, before CanQuit is asked again.
    w->refreshCommands();
    EXPECT_TRUE(canQuit());
    quit();
    EXPECT_TRUE(settle([&] { return app->windows.all().empty(); }));
}

TEST_F(MprisPlayerTest, TheSettingTakesThePlayerOffTheBusAndBack)
{
    openWindow("radio.tap");
    startPlayer();
    // Turning the setting off takes the player off the bus: playerctl then fails and lists no
    // player.
    app->settings.useMediaControls = false;
    app->offerMediaControls();
    EXPECT_NE(playerctl({QStringLiteral("status")}).status, 0);
    EXPECT_TRUE(playerctl({QStringLiteral("-l")}).out.isEmpty());
    app->settings.useMediaControls = true;
    app->offerMediaControls();
    EXPECT_EQ(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
}

TEST_F(MprisPlayerTest, ATakenNameGetsAnInstanceSuffix)
{
    openWindow("radio.tap");
    QDBusConnection other = bus(kWatchConnection);
    // Another connection takes the plain name first, so the player must register under a name with
    // an instance suffix.
    ASSERT_TRUE(other.registerService(QStringLiteral("org.mpris.MediaPlayer2.tavisto")));
    startPlayer();
    EXPECT_TRUE(app->mpris->serviceName().startsWith(QStringLiteral("org.mpris.MediaPlayer2.tavisto.instance")))
        << app->mpris->serviceName().toStdString();
    // After the plain name is released, only the suffixed player remains; playerctl -p tavisto
    // still finds it.
    other.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.tavisto"));
    // playerctl finds an instance by the player's name.
    EXPECT_EQ(title(), QStringLiteral("春の歌"));
}

// OpenUri takes only tape files of this machine; the reason goes back to
// the caller and no window changes.
struct UriCase {
    const char* what;
    // Builds the URI from the test's temporary folder. Some cases also create the file they point
    // to.
    std::function<QString(const test::TempDir&)> uri;
    bool opens;
};

void PrintTo(const UriCase& c, std::ostream* os)
{
    *os << c.what;
}

class MprisOpenUri : public MprisPlayerTest, public ::testing::WithParamInterface<UriCase> {};

TEST_P(MprisOpenUri, OnlyLocalTapesOpen)
{
    const UriCase& c = GetParam();
    auto* w = new frmMain(*app);
    app->windows.setRecordable(w);
    use(w);
    startPlayer();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tavisto"),
                                                       QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"));
    // The URI is sent as OpenUri's only argument.
    call << c.uri(dir);
    QDBusMessage reply;
    bool answered = false;
    QDBusPendingCall pending = bus(kWatchConnection).asyncCall(call);
    settle([&] { return pending.isFinished(); });
    reply = pending.reply();
    answered = pending.isFinished();
    ASSERT_TRUE(answered);
    // A refusal comes back as a D-Bus error reply, and its message must not be empty.
    EXPECT_EQ(reply.type() == QDBusMessage::ReplyMessage, c.opens) << reply.errorMessage().toStdString();
    EXPECT_EQ(w->deck.tape.fileOpened, c.opens);
    // OpenUri uses the existing window; it never opens another.
    EXPECT_EQ(app->windows.all().size(), 1u);
    if (c.opens) {
        EXPECT_EQ(activity(w), DeckActivity::playing) << "an opened tape plays";
    } else {
        EXPECT_FALSE(reply.errorMessage().isEmpty());
    }
}

QString fileUri(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString();
}

INSTANTIATE_TEST_SUITE_P(
    Uris, MprisOpenUri,
    ::testing::Values(
        UriCase{"a local tape", [](const test::TempDir& d) { return fileUri(d.file("radio.tap")); }, true},
        UriCase{"a web address", [](const test::TempDir&) { return QStringLiteral("https://example.org/radio.tap"); }, false},
        UriCase{"another host's file", [](const test::TempDir& d) {
                    return QStringLiteral("file://example.org") + QString::fromStdString(d.file("radio.tap"));
                }, false},
        UriCase{"a file that is no tape", [](const test::TempDir& d) {
                    // The file has the .tap ending, but its contents are plain text.
                    test::writeFile(d.file("notes.tap"), "Tavisto? no, a shopping list\n");
                    return fileUri(d.file("notes.tap"));
                }, false},
        UriCase{"a missing file", [](const test::TempDir& d) { return fileUri(d.file("gone.tap")); }, false},
        UriCase{"a folder", [](const test::TempDir& d) { return fileUri(d.path()); }, false},
        UriCase{"a FIFO", [](const test::TempDir& d) {
                    ::mkfifo(d.file("pipe.tap").c_str(), 0600);
                    // mkfifo makes a named pipe with the .tap ending; it must be refused like the
                    // other files that are not tapes.
                    return fileUri(d.file("pipe.tap"));
                }, false},
        UriCase{"a bare path", [](const test::TempDir& d) { return QString::fromStdString(d.file("radio.tap")); }, false}));

}  // namespace
}  // namespace tavisto

#include "mprisPlayer_test.moc"
