/*
 * Drives the main window of the tape program through Google Test and Qt's test helpers, checking
 * what its position lines, bars, song list, menus, tool bar, keys and accessibility report as the
 * deck's tape, markers, player and recorder change. Each test gets a fresh TavistoApp whose
 * settings file lives in a temporary directory, plus one scripted window that SetUp makes
 * recordable, with the voice reader setting at readerNone. Tapes are built straight through the
 * deck's Tape and marker calls in whole seconds of 44100 Hz 16-bit stereo audio. Positions are set
 * by writing playPosition and asking the displays to update, so nothing actually plays. Some tests
 * make a second window with plain `new TestWindow(*app)` so that its own PlayStart runs the real
 * player and recorder. TearDown deletes every window in app->windows and then flushes deferred
 * deletes.
 */
#include "ui/controls/bufferPicture.h"
#include "ui/controls/clickLabel.h"
#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/program/programSwitches.h"
#include "ui/controls/markTick.h"
#include "ui/controls/meterPicture.h"
#include "ui/controls/playPosBar.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"
#include "qtApp.h"
#include "scriptedWindow.h"

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// 44100 Hz 16-bit stereo: one second is 176400 bytes.
constexpr double kSecond = 176400;

using TestWindow = test::ScriptedWindow;

// Returns the label's text as std::string, so EXPECT_EQ can compare it with plain literals and
// print both sides on failure.
std::string text(const QLabel* l)
{
    return l->text().toStdString();
}

// Shared fixture: SetUp builds the app and the primary window w, the helpers build tapes and move
// the play position, and TearDown removes the windows before `app` is destroyed.
class MainWindowTest : public ::testing::Test {
protected:
    // Holds the ini file and every tape a test creates; dir.file builds names inside it, so no
    // test reads another test's files.
    test::TempDir dir;
    // Owns the program-wide settings and the window registry. It lives until the fixture is
    // destroyed, which happens after TearDown has already deleted the windows that use it.
    std::unique_ptr<TavistoApp> app;
    // The primary window, made recordable in SetUp. It is never deleted here directly, only
    // through TearDown's walk of app->windows.all().
    TestWindow* w = nullptr;
    // Play positions in bytes, as decimal text, appended whenever a makeWindow window runs
    // PlayStart. Tests count the entries to see whether a click or key started playback, and read
    // tape().playPosition for where it started.
    std::vector<std::string> played;

    // ensureApplication must come first because widgets need a QApplication.
    // Quit-on-last-window-close is switched off so a test that closes or deletes a window does not
    // end the application.
    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        // The settings file sits in the per-test directory, so saved column widths and switches
        // start fresh in every test.
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        w = makeWindow();
        // Only the recordable window enables its record controls;
        // RecordControlsNeedTheRecordableWindowAndAWritableTape moves this mark to another window
        // and back.
        app->windows.setRecordable(w);
    }

    void TearDown() override
    {
        // Iterates over a copy of the list because deleting a window may change app->windows.all()
        // during the loop.
        for (frmMain* each : std::vector<frmMain*>(app->windows.all())) {
            delete each;
        }
        // Windows that closed themselves go now, before the program state they use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestWindow* makeWindow()
    {
        // Created without a parent; it is removed in TearDown along with the other windows in
        // app->windows.
        auto* window = new TestWindow(*app);
        // PlayStart is redefined to record where playback would begin, so tests read the position
        // a click or key chose without running audio.
        window->commands->define(CommandId::PlayStart, [this, window] {
            // The cast to long long drops any fraction of the byte position; for example, 6 s
            // becomes "1058400".
            played.push_back(std::to_string(static_cast<long long>(window->deck.tape.playPosition)));
        });
        // The timer label is live once the timer dialogs are.
        window->commands->define(CommandId::Timer, [] {});
        // A fixed 640×480 size gives the bars and the list a known layout for the width and pixel
        // checks.
        window->resize(640, 480);
        return window;
    }

    // Every built tape uses this single file name; a test that needs a second tape opens another
    // name in dir.
    std::string path() const { return dir.file("t.tap"); }

    Tape& tape() { return w->deck.tape; }

    // A new tape of `seconds` of audio with songs and marks at the given
    // seconds (kind, position, name), refreshed as an edit refreshes it.
    void buildTape(double seconds, const std::vector<std::tuple<std::int16_t, double, std::string>>& marks)
    {
        // A failed ASSERT inside this void helper leaves only the helper, so callers go on unless
        // they check for failures themselves.
        ASSERT_TRUE(tape().newTapeFile(path()));
        // 17640 bytes is a tenth of a second at 176400 bytes per second.
        tape().setBufferBytes(17640);
        // Zero seconds leaves a tape with no audio and opens no append block; the empty-tape and
        // format tests rely on this.
        if (seconds > 0) {
            ASSERT_TRUE(tape().beginAppend(17640, APPEND_RECORDING));
            // One second of audio as 176400 bytes, all set to 7. Only the length matters, not the
            // values.
            std::vector<unsigned char> second(static_cast<std::size_t>(kSecond), 7);
            // Counts whole seconds: 10 appends 10 × 176400 = 1764000 bytes. A fractional count
            // rounds up, so 2.5 gives three appends.
            for (double done = 0; done < seconds; done += 1) {
                ASSERT_TRUE(tape().appendBytes(second.data(), static_cast<std::int32_t>(second.size())));
            }
            // Closes the block begun by beginAppend before any marker is inserted.
            tape().finishRecordBlock();
        }
        for (const auto& [kind, at, name] : marks) {
            // Markers go in at byte positions, at × kSecond; for example, B at 4 s sits at 705600.
            // The returned index is the marker's slot in the table, which setComment then names.
            const int i = w->deck.markers.insertMarker(kind, at * kSecond, false, false, true);
            ASSERT_GE(i, 0);
            w->deck.markers.setComment(i, name);
        }
        // Refreshes once, after the whole table is in place, so the list, title and lines see only
        // the finished set of markers.
        w->deck.markers.refreshAfterChange();
    }

    // Songs A (0 s) and B (4 s) with mark m1 (6 s) on a tape of 10 s.
    void buildTwoSongs()
    {
        // Marker indexes are 0 A, 1 B, 2 m1. Song A spans 0–4 s and B spans 4–10 s, with m1 2 s
        // into B; most tests below rely on these rows.
        buildTape(10, {{MARKER_SONG, 0, "A"}, {MARKER_SONG, 4, "B"}, {MARKER_MARK, 6, "m1"}});
    }

    // Moves the position and updates the displays, which is what moves the icons, the current song
    // and marker, the title and the speech in these tests. For example, 6.5 s becomes 1146600
    // bytes.
    void playAt(double seconds)
    {
        tape().playPosition = seconds * kSecond;
        w->displays->updatePlayPosDisplay();
    }

    // The icon name is kept as UserRole data in column 0, for example "UncheckedPlay" for an
    // unchecked song where the play position stands.
    QString icon(int row) const { return w->lvwSongList->topLevelItem(row)->data(0, Qt::UserRole).toString(); }

    // Clicks x pixels into the viewport at the row's vertical centre. x 4 lands on column 0's
    // icon, while columnWidth(0) + 10 lands on the name. The window must be shown for
    // visualItemRect to give real positions.
    void clickRow(int row, int x, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect r = w->lvwSongList->visualItemRect(w->lvwSongList->topLevelItem(row));
        QTest::mouseClick(w->lvwSongList->viewport(), button, Qt::NoModifier, QPoint(x, r.center().y()));
    }
};

// Before any tape, the lines are blank and the title has no file. An empty tape shows zero
// counters, no play line and no rows. Closing the tape blanks the lines again.
TEST_F(MainWindowTest, AnEmptyTapeShowsSongZeroAndZeroTimes)
{
    EXPECT_EQ(w->windowTitle().toStdString(), "Tavisto");
    EXPECT_EQ(text(w->displays->lblPlayPos), "");
    buildTape(0, {});
    EXPECT_EQ(text(w->displays->lblPlayPos), "000: 00:00:00.0");
    EXPECT_EQ(text(w->displays->lblPlayPos2), "Total: 00:00:00.0");
    EXPECT_EQ(text(w->displays->lblRecPos), "000: 00:00:00.0");
    // Remain depends on free space, so only the prefix is compared; rfind(prefix, 0) == 0 is a
    // starts-with test.
    EXPECT_EQ(text(w->displays->lblRecPos2).rfind("Total: 00:00:00.0 Remain: ", 0), 0u) << text(w->displays->lblRecPos2);
    // -1 here, with no song at all, unlike the 0 that an empty song gives in a later test.
    EXPECT_EQ(w->displays->picPlayPos->lineX(), -1);
    EXPECT_EQ(w->lvwSongList->topLevelItemCount(), 0);
    EXPECT_EQ(w->windowTitle().toStdString(), "Tavisto " + path());
    // The lines are readable by name and text.
    EXPECT_EQ(w->displays->lblPlayPos->accessibleDescription().toStdString(), "000: 00:00:00.0");

    tape().closeTapeFile();
    EXPECT_EQ(text(w->displays->lblRecPos), "");
    EXPECT_EQ(w->windowTitle().toStdString(), "Tavisto");
}

// At 5 s, song B (4–10 s) is current: 1 s into it with 5 s left. The tape total up to the position
// is 5 s, and the title shows song 2 of 2.
TEST_F(MainWindowTest, PlayLinesCaptionAndPlayListTimes)
{
    buildTwoSongs();
    playAt(5);
    EXPECT_EQ(text(w->displays->lblPlayPos), "002: 00:00:01.0 Remain: 00:00:05.0  B");
    const std::string second = text(w->displays->lblPlayPos2);
    EXPECT_EQ(second.rfind("Total: 00:00:05.0  Remain: 00:00:05.0   ", 0), 0u) << second;
    // The trailing date varies, so only its length is compared against a pattern of the same size.
    EXPECT_EQ(second.size(), std::string("Total: 00:00:05.0  Remain: 00:00:05.0   yy/mm/dd hh:nn:ss").size());
    EXPECT_EQ(w->windowTitle().toStdString(), "Tavisto " + path() + " 2/2 B");
    // The record line reports the last song up to the tape end: B runs from 4 s to 10 s, so it
    // shows 6 s.
    EXPECT_EQ(text(w->displays->lblRecPos), "002: 00:00:06.0  B");
    EXPECT_EQ(text(w->displays->lblRecPos2).rfind("Total: 00:00:10.0 Remain: ", 0), 0u);

    // Play-list time on the second line only: B alone is checked.
    w->songList->checkSong(1);
    // The setting alone repaints nothing; updatePlayListInfo must follow before the panel and the
    // lines change.
    app->settings.usePlayList = true;
    w->displays->updatePlayListInfo();
    // The panel sums only the checked songs: B alone, 4–10 s, gives 6 s.
    EXPECT_EQ(w->displays->statusPlayListTotal->text().toStdString(), "(合計 00:00:06.0)");
    EXPECT_EQ(text(w->displays->lblPlayPos), "002: 00:00:01.0 Remain: 00:00:05.0  B");
    // With the play list in use, Total counts checked songs before the position only, so 1 s into
    // B reads 1 s instead of 5 s.
    EXPECT_EQ(text(w->displays->lblPlayPos2).rfind("Total: 00:00:01.0  Remain: 00:00:05.0   ", 0), 0u);
    app->settings.usePlayList = false;
    w->displays->updatePlayListInfo();
    // Turning the play list off again empties the panel.
    EXPECT_EQ(w->displays->statusPlayListTotal->text().toStdString(), "");
}

// Crossing a marker always moves the play icon and the current marker and song; the two voice
// settings only decide whether w->spoken grows.
TEST_F(MainWindowTest, ReachingAMarkSpeaksOnlyWhenAskedButAlwaysMovesTheIcons)
{
    buildTwoSongs();
    playAt(5);
    // At 5 s the play icon sits on B's row, and m1 at 6 s lies ahead.
    ASSERT_EQ(icon(1).toStdString(), "UncheckedPlay");
    w->spoken.clear();
    app->settings.doVoiceMarkComment = false;
    // 7 s is past m1 at 6 s, so the icon moves to the mark's row (marker 2) while B (1) stays the
    // current song.
    playAt(7);
    EXPECT_TRUE(w->spoken.empty());
    EXPECT_EQ(icon(1).toStdString(), "Unchecked");
    EXPECT_EQ(icon(2).toStdString(), "NoCheckPlay");
    EXPECT_EQ(w->deck.currentMarker, 2);
    EXPECT_EQ(w->deck.currentSong, 1);

    // With song names spoken, going back to 1 s enters A; A is spoken once and the title shows it
    // as 1 of 2.
    app->settings.doVoiceSongName = true;
    playAt(1);
    EXPECT_EQ(w->spoken, std::vector<std::string>{"A"});
    EXPECT_EQ(w->windowTitle().toStdString(), "Tavisto " + path() + " 1/2 A");
    app->settings.doVoiceMarkComment = true;
    // 6.5 s is past m1, so with comments spoken m1's name is the last thing said.
    playAt(6.5);
    EXPECT_EQ(w->spoken.back(), "m1");
}

TEST_F(MainWindowTest, ThePlayLineMovesAlongTheSongAndStandsAtZeroInAnEmptySong)
{
    // The last song starts at the tape's end: it has no length.
    buildTape(10, {{MARKER_SONG, 0, "A"}, {MARKER_MARK, 5, "m"}, {MARKER_SONG, 10, "B"}});
    // Song A spans 0–10 s, since B starts at the tape end with zero length; the play line is
    // scaled over this bar's width.
    const int width = w->displays->picPlayPos->width();
    playAt(5);
    // Half-way through A the line stands at 0.5 × (width − 1), rounded: a 101-pixel bar gives 50.
    EXPECT_EQ(w->displays->picPlayPos->lineX(), static_cast<int>(std::nearbyint(0.5 * (width - 1))));
    ASSERT_TRUE(w->displays->imgMark[0]->isVisibleTo(w));
    const QPoint tickAt = w->displays->imgMark[0]->pos();
    // Mark m at 5 s is mid-song, and its tick is placed 4 pixels left of the marker bar's centre,
    // floored: a 200-pixel bar gives 96.
    EXPECT_EQ(tickAt.x(), static_cast<int>(std::floor(w->displays->picMarkers->width() / 2.0 - 4)));

    // At 10 s B is current with no length: the line stands at 0, Remain reads zero, and m's tick
    // hides because it lies outside B.
    playAt(10);
    EXPECT_EQ(text(w->displays->lblPlayPos), "002: 00:00:00.0 Remain: 00:00:00.0  B");
    EXPECT_EQ(w->displays->picPlayPos->lineX(), 0);
    EXPECT_FALSE(w->displays->imgMark[0]->isVisibleTo(w));
}

// A mark ahead of every song belongs to no song: the counter reads 000 and its times run from the
// tape start.
TEST_F(MainWindowTest, AMarkBeforeEverySongCountsFromTheTapeStart)
{
    // Tapes from elsewhere may hold one; nothing may read a song before the first.
    buildTape(10, {{MARKER_MARK, 1, "m0"}, {MARKER_SONG, 3, "A"}});
    ASSERT_EQ(tape().markers[0].kind, MARKER_MARK);
    playAt(2);
    // At 2 s: 2 s from the tape start, 1 s to A at 3 s, and an empty name.
    EXPECT_EQ(text(w->displays->lblPlayPos), "000: 00:00:02.0 Remain: 00:00:01.0  ");
    // Column 3 holds a mark's offset, here 1 s counted from the tape start because no song comes
    // before it.
    EXPECT_EQ(w->lvwSongList->topLevelItem(0)->text(3).toStdString(), "00:00:01.0");
    EXPECT_EQ(w->songList->getRowText(0, true), " m0 00:00:01.0 ");
    // The title gains no song part while no song is current.
    EXPECT_EQ(w->windowTitle().toStdString(), "Tavisto " + path());
    // A bar click outside any song starts no playback, so `played` stays empty.
    w->displays->picPlayPos_MouseDown(5);
    EXPECT_TRUE(played.empty());
    playAt(4);
    // At 4 s, 1 s into A, which runs to the 10 s tape end, so 6 s remain.
    EXPECT_EQ(text(w->displays->lblPlayPos), "001: 00:00:01.0 Remain: 00:00:06.0  A");
}

TEST_F(MainWindowTest, TheTransportButtonsRunThePlayer)
{
    buildTwoSongs();
    tape().closeTapeFile();
    // This window keeps its own PlayStart, so its buttons run the player for real; it opens the
    // file that w has just closed.
    auto* window = new TestWindow(*app);  // its own transport, without the test's stand-ins
    ASSERT_TRUE(window->deck.tape.openTapeFile(path(), false));
    ASSERT_TRUE(window->cmdPlayStart->isEnabled());
    window->cmdPlayStart->click();
    EXPECT_TRUE(window->deck.player.playing());
    EXPECT_EQ(window->displays->statusPlay->text().toStdString(), "再生中");
    EXPECT_TRUE(window->cmdPlayStop->isEnabled());
    window->cmdPlayStop->click();
    EXPECT_FALSE(window->deck.player.playing());
    EXPECT_FALSE(window->cmdPlayStop->isEnabled());
    window->cmdNext->click();
    // Next jumps from the start to B at 4 s (705600 bytes) and makes it the current song.
    EXPECT_EQ(window->deck.tape.playPosition, 4 * kSecond);
    EXPECT_EQ(window->deck.currentSong, 1);
}

TEST_F(MainWindowTest, TheRecordButtonsRunTheRecorder)
{
    buildTwoSongs();
    tape().closeTapeFile();
    auto* window = new TestWindow(*app);
    // Made recordable before the tape opens, since only the recordable window enables recording.
    app->windows.setRecordable(window);
    ASSERT_TRUE(window->deck.tape.openTapeFile(path(), false));
    ASSERT_FALSE(window->cmdRecStop->isEnabled());
    window->cmdRecStart->click();
    ASSERT_TRUE(window->deck.recorder.recording()) << window->displays->statusRec->text().toStdString();
    EXPECT_TRUE(window->cmdRecStop->isEnabled());
    EXPECT_TRUE(window->commands->action(CommandId::RecStop)->isEnabled());
    EXPECT_FALSE(window->displays->statusRec->text().isEmpty());
    window->cmdRecStop->click();
    // Stop may end the recording at once or leave a stop pending; either is accepted, and
    // abortRecording then ends it before the last checks.
    EXPECT_TRUE(!window->deck.recorder.recording() || window->deck.recorder.stopPending());
    window->deck.recorder.abortRecording();
    EXPECT_FALSE(window->deck.recorder.recording());
    EXPECT_FALSE(window->cmdRecStop->isEnabled());
}

// Format is enabled with no tape or an empty one, and disabled while the input is armed, while
// recording, or once the tape holds audio. A click on the format label opens the dialog only while
// the action is enabled, which `dialogs` counts.
TEST_F(MainWindowTest, TheFormatIsOfferedOnlyWhileTheTapeCanTakeANewOne)
{
    int dialogs = 0;
    w->commands->define(CommandId::Format, [&dialogs] { ++dialogs; });
    EXPECT_TRUE(w->commands->action(CommandId::Format)->isEnabled());  // nothing open: the next tape's format
    buildTape(0, {});
    EXPECT_TRUE(w->commands->action(CommandId::Format)->isEnabled());
    // The label click runs the Format command, so dialogs becomes 1.
    QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    w->deck.recorder.startRecStartArm(true);  // the input runs at the format
    EXPECT_FALSE(w->commands->action(CommandId::Format)->isEnabled());
    w->deck.recorder.stopRecStartArm();
    EXPECT_TRUE(w->commands->action(CommandId::Format)->isEnabled());

    // Recording starts on the empty tape. While it runs, both the action and the label refuse, so
    // dialogs stays 1.
    ASSERT_TRUE(w->deck.recorder.startRecording(false, 0, false));
    EXPECT_FALSE(w->commands->action(CommandId::Format)->isEnabled());
    QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    w->deck.recorder.abortRecording();
    tape().closeTapeFile();
    EXPECT_TRUE(w->commands->action(CommandId::Format)->isEnabled());

    // The old file is removed first; buildTape then writes a tape with 2 s of audio, and a tape
    // holding audio keeps Format off.
    ASSERT_EQ(std::remove(path().c_str()), 0);
    buildTape(2, {{MARKER_SONG, 0, "A"}});
    EXPECT_FALSE(w->commands->action(CommandId::Format)->isEnabled());
    QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
}

TEST_F(MainWindowTest, ARecordingThatStoppedByItselfIsExportedAfterTheStopHasRun)
{
    int exports = 0;
    w->commands->define(CommandId::Export, [&exports] { ++exports; });
    buildTwoSongs();
    // The export after a self-stop is queued rather than run inside this call, so the count is 0
    // at once and can change only after qWait runs the event loop.
    w->recordingStoppedByItself();
    EXPECT_EQ(exports, 0);
    QTest::qWait(50);
    EXPECT_EQ(exports, 0);  // export after a stop is off

    // With recStopExport set, the queued export runs exactly once during the 50 ms wait.
    app->settings.recStopExport = true;
    w->recordingStoppedByItself();
    EXPECT_EQ(exports, 0);
    QTest::qWait(50);
    EXPECT_EQ(exports, 1);
}

// A bar click is scaled within the current song: x / width of the song's length, added to its
// start, then block-aligned. A 600-pixel bar clicked at 300 gives 4 + 0.5 × 6 = 7 s, that is
// 1234800 bytes.
TEST_F(MainWindowTest, ClickingTheBarOrATickPlaysFromThere)
{
    buildTwoSongs();
    playAt(5);
    // Song B runs to the tape's end: half the bar is 3 s into it.
    w->displays->picPlayPos_MouseDown(w->displays->picPlayPos->width() / 2);
    ASSERT_EQ(played.size(), 1u);
    const double expected = tape().roundToNBlockAlign(4 * kSecond + (w->displays->picPlayPos->width() / 2) /
                                                                         static_cast<double>(w->displays->picPlayPos->width()) *
                                                                         6 * kSecond);
    EXPECT_EQ(tape().playPosition, expected);

    // Clicking m1's tick plays from its marker at exactly 6 s, with no scaling.
    QTest::mouseClick(w->displays->imgMark[0], Qt::LeftButton);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(tape().playPosition, 6 * kSecond);
}

// Shrinking the window keeps floors on the sizes of the list and bars; a large window then
// stretches the bar and the list to its width.
TEST_F(MainWindowTest, AVerySmallWindowKeepsItsMinimumSizes)
{
    buildTwoSongs();
    w->show();
    w->resize(60, 60);
    QApplication::processEvents();
    // The list stays at least five rows tall.
    EXPECT_GE(w->lvwSongList->height(), static_cast<int>(5 * w->songList->rowHeight()));
    EXPECT_GE(w->lvwSongList->width(), 30);
    EXPECT_GE(w->displays->picPlayPos->width(), 10);
    EXPECT_GE(w->displays->picBufferDisplay->width(), 10);
    EXPECT_GE(w->displays->picMarkers->width(), 10);
    EXPECT_GE(w->displays->picTimerSetting->width(), 30);

    w->resize(900, 600);
    QApplication::processEvents();
    // At 900 pixels wide, the play bar ends 2 pixels short of the central widget's right edge and
    // the list ends 1 pixel short.
    EXPECT_EQ(w->displays->picPlayPos->width(), w->centralWidget()->width() - w->displays->picPlayPos->x() - 2);
    EXPECT_EQ(w->lvwSongList->width(), w->centralWidget()->width() - 1);
}

// Recording needs both the recordable window and a writable tape. Playback and the list commands
// need only an open tape.
TEST_F(MainWindowTest, RecordControlsNeedTheRecordableWindowAndAWritableTape)
{
    buildTwoSongs();
    EXPECT_TRUE(w->cmdRecStart->isEnabled());
    EXPECT_TRUE(w->displays->lblTimerSetting->isEnabled());

    TestWindow* other = makeWindow();
    ASSERT_TRUE(other->deck.tape.openTapeFile(dir.file("o.tap"), true));
    // other is not recordable, so its record, monitor and timer controls are off while playback
    // and check-all stay on.
    EXPECT_FALSE(other->cmdRecStart->isEnabled());
    EXPECT_FALSE(other->cmdMonitorStart->isEnabled());
    EXPECT_FALSE(other->displays->lblTimerSetting->isEnabled());
    EXPECT_TRUE(other->cmdPlayStart->isEnabled());
    EXPECT_TRUE(other->cmdHead->isEnabled());
    EXPECT_TRUE(other->commands->action(CommandId::CheckAll)->isEnabled());
    EXPECT_TRUE(other->tbCheckAll->isEnabled());
    // Moving the recordable mark turns other's record button on and w's off; it is then given back
    // to w.
    app->windows.setRecordable(other);
    EXPECT_TRUE(other->cmdRecStart->isEnabled());
    EXPECT_FALSE(w->cmdRecStart->isEnabled());
    app->windows.setRecordable(w);

    // With no tape open, neither playback nor recording is offered.
    tape().closeTapeFile();
    EXPECT_FALSE(w->cmdPlayStart->isEnabled());
    EXPECT_FALSE(w->cmdRecStart->isEnabled());
    // Read-only permission bits make the reopened tape read-only: recording and the timer label
    // switch off, playback stays on, and the title gains a read-only suffix.
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    ASSERT_TRUE(tape().openTapeFile(path(), false));
    ASSERT_TRUE(tape().tapeFileReadOnly);
    EXPECT_FALSE(w->cmdRecStart->isEnabled());
    EXPECT_FALSE(w->commands->action(CommandId::RecStart)->isEnabled());
    EXPECT_FALSE(w->displays->lblTimerSetting->isEnabled());
    EXPECT_TRUE(w->cmdPlayStart->isEnabled());
    EXPECT_NE(w->windowTitle().toStdString().find(" 読み取り専用"), std::string::npos);
}

// Rows follow marker order. A song row shows number, name, length and date; a mark row shows name
// and offset into its song.
TEST_F(MainWindowTest, RowsShowTheMarkerTableAndReadAsTheySpeak)
{
    buildTwoSongs();
    ASSERT_EQ(w->lvwSongList->topLevelItemCount(), 3);
    auto row = [&](int r) {
        std::vector<std::string> cols;
        for (int c = 0; c < 5; ++c) {
            cols.push_back(w->lvwSongList->topLevelItem(r)->text(c).toStdString());
        }
        return cols;
    };
    const std::string date = row(0)[4];
    // The date text varies; only its length is fixed.
    EXPECT_EQ(date.size(), std::string("yyyy/mm/dd hh:nn:ss").size());
    // A runs 0–4 s, so its length reads 4 s; column 3 is empty for a song.
    EXPECT_EQ(row(0), (std::vector<std::string>{"001", "A", "00:00:04.0", "", date}));
    // m1 at 6 s is 2 s into B, shown in column 3, with no number, length or date.
    EXPECT_EQ(row(2), (std::vector<std::string>{"", "m1", "", "00:00:02.0", ""}));
    // With false, the row text is tab-separated and skips the empty offset column. With true it is
    // the spoken form, which gains a check suffix once the song is checked.
    EXPECT_EQ(w->songList->getRowText(0, false), "001\tA\t00:00:04.0\t" + date);
    EXPECT_EQ(w->songList->getRowText(2, true), " m1 00:00:02.0 ");
    w->songList->checkSong(0);
    EXPECT_EQ(w->songList->getRowText(0, true), "001 A 00:00:04.0 " + date + " チェック");
    // An item's accessible text equals the spoken row text, so a screen reader and the program's
    // own speech read the same words.
    EXPECT_EQ(w->lvwSongList->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString().toStdString(),
              w->songList->getRowText(0, true));
    EXPECT_EQ(w->lvwSongList->headerItem()->text(1).toStdString(), "曲名 / コメント");

    w->songList->selectSongRow(1);
    EXPECT_EQ(w->spoken.back(), w->songList->getRowText(1, true));
    EXPECT_EQ(w->songList->selectedRows(), std::vector<int>{2});
}

// A click at x 4 toggles the play-list check only on a song row and marks the header modified; on
// a mark row it only selects and speaks.
TEST_F(MainWindowTest, TheCheckBoxIsTheIconOfASongRowOnly)
{
    buildTwoSongs();
    w->show();
    QApplication::processEvents();
    // Cleared so the next click shows whether it touched the header.
    tape().headerIsModified = false;
    clickRow(2, 4);  // the mark's icon
    EXPECT_EQ(w->deck.markers.selection().current(), 2);
    EXPECT_FALSE(tape().markers[0].inPlayList || tape().markers[1].inPlayList);
    EXPECT_FALSE(tape().headerIsModified);
    EXPECT_EQ(w->spoken.back(), w->songList->getRowText(2, true));

    clickRow(1, 4);
    EXPECT_TRUE(tape().markers[1].inPlayList);
    EXPECT_EQ(icon(1).toStdString(), "Checked");
    EXPECT_TRUE(tape().headerIsModified);
    // Past column 0 a click only selects; the check is left as it was.
    clickRow(1, w->lvwSongList->columnWidth(0) + 10);  // the name: selects only
    EXPECT_TRUE(tape().markers[1].inPlayList);
    clickRow(1, 4);
    EXPECT_FALSE(tape().markers[1].inPlayList);

    // A double click plays from the row's marker, a mark too.
    const QRect r = w->lvwSongList->visualItemRect(w->lvwSongList->topLevelItem(2));
    // A double click on the mark's name plays from m1 at 6 s.
    QTest::mouseDClick(w->lvwSongList->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(w->lvwSongList->columnWidth(0) + 10, r.center().y()));
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(tape().playPosition, 6 * kSecond);
}

TEST_F(MainWindowTest, TheSongBeingRecordedStaysOutOfThePlayListExceptByCheckAll)
{
    buildTwoSongs();
    // C, begun at the tape's end, is the song being recorded.
    ASSERT_TRUE(w->deck.recorder.startRecording(false, 0, false));
    const int c = w->deck.markers.lastSongDelimiter;
    ASSERT_EQ(c, 3);
    w->songList->checkSong(c);
    // Checking the song being recorded is refused with a message and no change; the popup's check
    // command adds a second message in the same way.
    EXPECT_EQ(w->messages, std::vector<std::string>{"録音中の曲はプレイリストに入れることが出来ません。"});
    EXPECT_FALSE(tape().markers[c].inPlayList);
    w->lvwSongList->topLevelItem(c)->setSelected(true);
    w->songList->mnuCheck_Click();
    EXPECT_EQ(w->messages.size(), 2u);
    EXPECT_FALSE(tape().markers[c].inPlayList);

    // Check all is the one path that includes the song being recorded: three songs end up in the
    // play list.
    w->songList->doCheckAll();
    EXPECT_TRUE(tape().markers[0].inPlayList);
    EXPECT_TRUE(tape().markers[1].inPlayList);
    EXPECT_TRUE(tape().markers[c].inPlayList);
    EXPECT_EQ(w->deck.playList.count, 3);
    // Ends the recording before the test returns, so TearDown deletes an idle window.
    w->deck.recorder.abortRecording();
}

// Check all toggles: with any song checked it clears every check, otherwise it checks every song.
TEST_F(MainWindowTest, CheckAllClearsANonEmptyPlayList)
{
    buildTwoSongs();
    w->songList->checkSong(0);
    ASSERT_EQ(w->deck.playList.count, 1);
    w->songList->doCheckAll();
    EXPECT_FALSE(tape().markers[0].inPlayList);
    EXPECT_FALSE(tape().markers[1].inPlayList);
    EXPECT_EQ(w->deck.playList.count, 0);
    EXPECT_EQ(icon(0).toStdString(), "UncheckedPlay");  // playback stands at its start
    w->songList->doCheckAll();
    EXPECT_EQ(w->deck.playList.count, 2);
    // Both songs checked cover the whole 10 s tape, 1764000 bytes.
    EXPECT_EQ(w->deck.playList.total, 10 * kSecond);
}

TEST_F(MainWindowTest, RemovingMarkersShrinksTheListFromTheTopAndRefillsIt)
{
    // Removing C shrinks the list from the top: the item that was row 1 becomes row 0, and every
    // row's text is refilled from the marker table.
    buildTape(10, {{MARKER_SONG, 0, "A"}, {MARKER_SONG, 3, "B"}, {MARKER_SONG, 6, "C"}});
    QTreeWidgetItem* kept = w->lvwSongList->topLevelItem(1);
    w->deck.markers.removeMarker(2);
    w->deck.markers.refreshAfterChange();
    ASSERT_EQ(w->lvwSongList->topLevelItemCount(), 2);
    EXPECT_EQ(w->lvwSongList->topLevelItem(0), kept);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(w->lvwSongList->topLevelItem(i)->text(1).toStdString(), w->deck.markers.getComment(i));
    }
    // B now runs from 3 s to the tape end at 10 s, which is 7 s.
    EXPECT_EQ(w->lvwSongList->topLevelItem(1)->text(2).toStdString(), "00:00:07.0");
}

TEST_F(MainWindowTest, ASelectionBeyondTheLastRowScrollsToTheLastRow)
{
    std::vector<std::tuple<std::int16_t, double, std::string>> songs;
    // Forty songs a quarter second apart, more than fit in the 480-pixel window.
    for (int s = 0; s < 40; ++s) {
        songs.emplace_back(MARKER_SONG, s * 0.25, "s" + std::to_string(s));
    }
    buildTape(10, songs);
    w->show();
    QApplication::processEvents();
    // Row 500 is beyond the forty rows, so the list scrolls to its last row, 39.
    w->songList->adjustToBeVisible(500);
    QApplication::processEvents();
    const QRect last = w->lvwSongList->visualItemRect(w->lvwSongList->topLevelItem(39));
    EXPECT_TRUE(w->lvwSongList->viewport()->rect().intersects(last));
}

// Popup items follow the row's kind. A mark can be deleted but not joined, a song can move the
// play position but not be deleted as a mark, and row 3 does not exist, so no popup shows.
TEST_F(MainWindowTest, ThePopupMenuEnablesItsItemsByRowKind)
{
    buildTwoSongs();
    std::vector<std::pair<std::string, int>> chosen;
    // Edit comment records the marker the popup was opened for, so the check below sees 2.
    w->commands->define(CommandId::EditComment, [&] { chosen.emplace_back("mnuEditComment", w->popupMarker()); });
    auto item = [&](const char* name) {
        QAction* a = w->findChild<QAction*>(QString::fromLatin1(name));
        // Each item must be a child of the window and also appear in the list's popup menu.
        EXPECT_TRUE(a && w->mnuSongList->actions().contains(a)) << name;
        return a;
    };
    w->songList->showPopup(2, true);
    EXPECT_TRUE(w->mnuSongList->isVisible());
    EXPECT_TRUE(item("mnuDeleteMark")->isEnabled());
    EXPECT_FALSE(item("mnuJoinSongs")->isEnabled());
    EXPECT_TRUE(item("mnuEditComment")->isEnabled());
    item("mnuEditComment")->trigger();
    EXPECT_EQ(chosen, (std::vector<std::pair<std::string, int>>{{"mnuEditComment", 2}}));
    w->mnuSongList->hide();

    w->songList->showPopup(0, true);
    EXPECT_FALSE(item("mnuDeleteMark")->isEnabled());
    EXPECT_TRUE(item("mnuMovePlayPos")->isEnabled());
    // A song's export waits for its feature, and says so.
    EXPECT_FALSE(item("mnuExportThisSong")->isEnabled());
    EXPECT_EQ(item("mnuExportThisSong")->statusTip(), MainCommands::notAvailableText());
    w->mnuSongList->hide();
    w->songList->showPopup(3, true);
    EXPECT_FALSE(w->mnuSongList->isVisible());
}

TEST_F(MainWindowTest, ColumnWidthsAreStoredAndRestored)
{
    w->lvwSongList->setColumnWidth(1, 321);
    // saveWindowSettings writes the widths to the ini in dir, and a window made afterwards reads
    // them back.
    w->saveWindowSettings();
    TestWindow* again = makeWindow();
    EXPECT_EQ(again->lvwSongList->columnWidth(1), 321);
    // A column that was never set still gets a usable width.
    EXPECT_GT(again->lvwSongList->columnWidth(0), 20);
}

// The format label describes the tape format and runs Format when clicked, unless the action is
// disabled. The meter labels follow the channel count and sample size.
TEST_F(MainWindowTest, TheFormatLabelAndTheMeterLabelsFollowTheFormat)
{
    std::vector<int> opened;
    w->commands->define(CommandId::Format, [&] { opened.push_back(1); });
    EXPECT_EQ(w->displays->lblFormat->text().toStdString(), "PCM, ステレオ, 44kHz, 16ビット, 172KB/s");
    QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1u);
    w->commands->action(CommandId::Format)->setEnabled(false);
    QTest::mouseClick(w->displays->lblFormat, Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1u);

    // With 22050 Hz mono IMA ADPCM at 0 bits, the label drops the bit depth, over lamp 0 disables,
    // and the left record-level label hides.
    w->setWaveFormat(22050, 1, 0, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(w->displays->lblFormat->text().toStdString(), "ADPCM, モノラル, 22kHz, 11KB/s");
    EXPECT_FALSE(w->displays->lblOver[0]->isEnabled());
    EXPECT_FALSE(w->displays->lblRecLevelL->isVisibleTo(w));
    // Stereo 16-bit PCM brings the right-channel labels back.
    w->setWaveFormat(0, 2, 16, WAVE_FORMAT_PCM);
    EXPECT_TRUE(w->displays->lblOver[1]->isEnabled());
    EXPECT_TRUE(w->displays->lblPlayLevelR->isVisibleTo(w));
}

// Samples go straight into the record meter, and the picture is grabbed so pixels can be checked
// at known spots.
TEST_F(MainWindowTest, MetersDrawTheirBarsPeaksAndLamps)
{
    app->settings.recOverHold = true;
    app->settings.recPeakHold = true;
    LevelMeter& meter = w->deck.waveIo.levelMeter(recMeter);
    // Stereo 16-bit: left full swing (over), right half.
    std::vector<std::int16_t> loud = {32767, 16000, -32768, -16000};
    // The byte count is samples × 2: four int16 values are two stereo frames, or 8 bytes.
    meter.updateLevelDisplay(tape().format, loud.data(), static_cast<std::int32_t>(loud.size() * 2));
    w->displays->levelDisplayChanged(recMeter);
    std::vector<std::int16_t> quiet = {8000, 0, -8000, 0};
    // A quieter block follows; the held peaks keep the loud values while the bars drop to the
    // quiet level.
    meter.updateLevelDisplay(tape().format, quiet.data(), static_cast<std::int32_t>(quiet.size() * 2));
    w->displays->levelDisplayChanged(recMeter);

    MeterPicture* pic = w->displays->picLevel[recMeter];
    // Resized to 200×40 so the pixel positions below are fixed.
    pic->resize(200, 40);
    const QImage img = pic->grab().toImage();
    const QRgb ink = pic->palette().color(QPalette::WindowText).rgb();
    const QRgb back = pic->palette().color(QPalette::Window).rgb();
    // Left bar from 4 to 16 pixels down: a peak mark ends at the right edge.
    EXPECT_EQ(img.pixel(10, 8), ink);      // the quiet level, a quarter of the width
    EXPECT_EQ(img.pixel(100, 8), back);    // above the quiet level
    EXPECT_EQ(img.pixel(198, 8), ink);     // the held peak near full scale
    EXPECT_EQ(img.pixel(5, 2), back);      // above the bar
    EXPECT_EQ(img.pixel(96, 30), ink);     // the right channel's held peak at about half
    EXPECT_EQ(img.pixel(10, 30), back);    // the right channel is silent now
    EXPECT_EQ(w->displays->picOver[recMeter]->palette().color(QPalette::Window), QColor(255, 0, 0));

    // Clicking the over label clears the lamp, and clicking the meter clears the held peak, so the
    // right-edge pixel goes back to the background.
    QTest::mouseClick(w->displays->lblOver[recMeter], Qt::LeftButton);
    EXPECT_NE(w->displays->picOver[recMeter]->palette().color(QPalette::Window), QColor(255, 0, 0));
    QTest::mouseClick(pic, Qt::LeftButton);
    EXPECT_EQ(meter.heldLeft(), 0);
    const QImage cleared = pic->grab().toImage();
    EXPECT_EQ(cleared.pixel(198, 8), back);
}

// Focus on the list speaks its name, and each arrow key speaks the row it reaches.
TEST_F(MainWindowTest, TheListSaysItsNameOnFocusAndEachRowTheArrowsReach)
{
    buildTwoSongs();
    w->show();
    w->activateWindow();
    QApplication::processEvents();
    w->lvwSongList->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w->spoken.empty());
    EXPECT_EQ(w->spoken.back(), "曲リスト");
    EXPECT_FALSE(w->lvwSongList->testAttribute(Qt::WA_InputMethodEnabled));

    w->songList->selectSongRow(0);
    QTest::keyClick(w->lvwSongList, Qt::Key_Down);
    EXPECT_EQ(w->deck.markers.selection().current(), 1);
    EXPECT_EQ(w->spoken.back(), w->songList->getRowText(1, true));
    QTest::keyClick(w->lvwSongList, Qt::Key_Down);
    EXPECT_EQ(w->spoken.back(), w->songList->getRowText(2, true));
}

// Opened again, the tape shows its first song selected: the first arrow key
// moves on from it.
TEST_F(MainWindowTest, AnOpenedTapeSelectsItsFirstRow)
{
    buildTwoSongs();
    w->show();
    w->activateWindow();
    QApplication::processEvents();
    // Reopening the built tape selects row 0 and only it, so the first Down reaches row 1.
    ASSERT_TRUE(tape().openTapeFile(path(), false));
    EXPECT_EQ(w->deck.markers.selection().current(), 0);
    ASSERT_GE(w->lvwSongList->topLevelItemCount(), 2);
    EXPECT_TRUE(w->lvwSongList->topLevelItem(0)->isSelected());
    EXPECT_FALSE(w->lvwSongList->topLevelItem(1)->isSelected());
    w->lvwSongList->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w->lvwSongList, Qt::Key_Down);
    EXPECT_EQ(w->deck.markers.selection().current(), 1);
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleName)
{
    buildTwoSongs();
    // Only direct children of the central widget that would be visible are required to carry a
    // name.
    for (QWidget* c : w->centralWidget()->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w) || qobject_cast<QWidget*>(c->parent()) != w->centralWidget()) {
            continue;
        }
        EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
    }
    EXPECT_EQ(w->cmdPlayStart->accessibleName().toStdString(), "再生開始");
    EXPECT_EQ(w->cmdPlayStart->toolTip().toStdString(), "再生開始");
}

// Every accessible object under iface, depth first.
void collectAccessibles(QAccessibleInterface* iface, std::vector<QAccessibleInterface*>& out)
{
    out.push_back(iface);
    // Children that come back null are skipped.
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i)) {
            collectAccessibles(child, out);
        }
    }
}

QString accessibleText(QObject* o, QAccessible::Text t)
{
    // Precondition: o must have an accessible interface, since the result is used without a check.
    return QAccessible::queryAccessibleInterface(o)->text(t);
}

std::string describe(QAccessibleInterface* a)
{
    // Names the object's class and object name, or the role number for items with no QObject, such
    // as list rows.
    return a->object() ? a->object()->metaObject()->className() + std::string(" ") + a->object()->objectName().toStdString()
                       : "role " + std::to_string(a->role());
}

// What a screen reader walking the window finds: nothing it can focus
// without a name, nothing hidden that takes the focus, and every part of the
// tool bar and status bar named.
TEST_F(MainWindowTest, ScreenReadersFindEveryFocusableOrBarItemNamedAndNoHiddenOneFocusable)
{
    buildTwoSongs();
    w->resize(300, 300);  // the tool bar overflows into its extension button
    w->show();
    QApplication::processEvents();
    std::vector<QAccessibleInterface*> all;
    collectAccessibles(QAccessible::queryAccessibleInterface(w), all);
    for (QAccessibleInterface* a : all) {
        // Only focusable items are required to carry a name and to be visible.
        if (!a->state().focusable) {
            continue;
        }
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << describe(a);
        EXPECT_FALSE(a->state().invisible) << describe(a);
    }
    EXPECT_EQ(accessibleText(w->Toolbar1, QAccessible::Name).toStdString(), "ツールバー");
    for (QWidget* bar : {static_cast<QWidget*>(w->Toolbar1), static_cast<QWidget*>(w->statusBar())}) {
        std::vector<QAccessibleInterface*> items;
        collectAccessibles(QAccessible::queryAccessibleInterface(bar), items);
        for (QAccessibleInterface* a : items) {
            const QAccessible::Role role = a->role();
            // Hidden items, separators, client areas and groupings need no name.
            if (a->state().invisible || role == QAccessible::Separator || role == QAccessible::Client ||
                role == QAccessible::Grouping) {
                continue;
            }
            EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << describe(a);
        }
    }
}

// The texts a screen reader reads of the displays follow the deck: status
// panels, meters, the position lines after the tape is closed, mark rows.
TEST_F(MainWindowTest, DisplaysExposeTheirTextsToScreenReaders)
{
    // The status panel keeps a fixed accessible name and exposes its current text as the
    // description.
    w->displays->setRecStatus("録音中");
    EXPECT_EQ(accessibleText(w->displays->statusRec, QAccessible::Name).toStdString(), "録音状態");
    EXPECT_EQ(accessibleText(w->displays->statusRec, QAccessible::Description).toStdString(), "録音中");

    app->settings.recPeakHold = true;
    LevelMeter& meter = w->deck.waveIo.levelMeter(recMeter);
    // With peak hold on, the value text carries the peak prefix checked below and equals the
    // meter's own level text, trimmed.
    meter.setLevelPeakHoldSub(true);
    std::vector<std::int16_t> loud = {32767, 16000, -32768, -16000};
    meter.updateLevelDisplay(tape().format, loud.data(), static_cast<std::int32_t>(loud.size() * 2));
    w->displays->levelDisplayChanged(recMeter);
    const QString level = accessibleText(w->displays->picLevel[recMeter], QAccessible::Value);
    EXPECT_TRUE(level.startsWith(QStringLiteral("ピークレベル右 "))) << level.toStdString();
    EXPECT_EQ(level, QString::fromStdString(meter.getLevelText(tape().format)).trimmed());
    EXPECT_FALSE(accessibleText(w->displays->picLevel[playMeter], QAccessible::Description).isEmpty());

    buildTwoSongs();
    w->show();  // a hidden list has no cells to walk
    QApplication::processEvents();
    std::vector<QAccessibleInterface*> items;
    collectAccessibles(QAccessible::queryAccessibleInterface(w->lvwSongList), items);
    std::vector<std::string> rows;
    for (QAccessibleInterface* c : items) {
        if (c->role() == QAccessible::ListItem) {
            rows.push_back(c->text(QAccessible::Name).toStdString());
        }
    }
    // The accessible row name adds a kind prefix before the mark, while the drawn cell stays plain
    // m1.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "マーク m1 00:00:02.0 "), rows.end()) << ::testing::PrintToString(rows);
    EXPECT_EQ(w->lvwSongList->topLevelItem(2)->text(1).toStdString(), "m1");  // the visible row is as drawn

    QLabel* const lines[] = {w->displays->lblRecPos, w->displays->lblRecPos2, w->displays->lblPlayPos,
                             w->displays->lblPlayPos2};
    ASSERT_FALSE(accessibleText(w->displays->lblRecPos, QAccessible::Description).isEmpty());
    // Close blanks all four position lines and their descriptions.
    w->commands->run(CommandId::Close);
    for (QLabel* l : lines) {
        EXPECT_EQ(l->text().toStdString(), "") << l->objectName().toStdString();
        EXPECT_EQ(accessibleText(l, QAccessible::Description).toStdString(), "") << l->objectName().toStdString();
    }
}

// Screen readers meet the song list as a list with one item per row, named
// by the row as the program speaks it (a table of cells is read twice by
// Orca: as the row, then cell by cell). What Orca hears of it is checked by
// the Orca scenarios: offscreen, Qt reports nothing to a screen reader.
TEST_F(MainWindowTest, TheSongListReachesScreenReadersAsOneItemPerRow)
{
    buildTwoSongs();
    w->show();
    w->activateWindow();
    QApplication::processEvents();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w->lvwSongList);
    ASSERT_EQ(list->role(), QAccessible::List);
    // There is one accessible child per top-level item and none deeper, and the same interface
    // comes back on each call.
    ASSERT_EQ(list->childCount(), w->lvwSongList->topLevelItemCount());
    for (int r = 0; r < list->childCount(); ++r) {
        QAccessibleInterface* row = list->child(r);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), w->lvwSongList->topLevelItem(r)->data(0, Qt::AccessibleTextRole));
        EXPECT_EQ(row->childCount(), 0);
        EXPECT_EQ(list->indexOfChild(row), r);
        EXPECT_EQ(row->parent(), list);
        EXPECT_EQ(list->child(r), row) << "one item per row, kept";
    }
    // Past the last row, child() returns null.
    EXPECT_EQ(list->child(list->childCount()), nullptr);

    w->lvwSongList->setFocus();
    QApplication::processEvents();
    // Visited out of order: the current item is focused, selected, the list's focus child, and
    // found at its own centre by childAt.
    for (const int r : {2, 0, 1}) {
        w->lvwSongList->setCurrentItem(w->lvwSongList->topLevelItem(r));
        EXPECT_TRUE(list->child(r)->state().focused) << r;
        EXPECT_TRUE(list->child(r)->state().selected) << r;
        EXPECT_EQ(list->focusChild(), list->child(r)) << r;
        const QRect box = list->child(r)->rect();
        EXPECT_EQ(list->childAt(box.center().x(), box.center().y()), list->child(r)) << r;
    }
    // A row that went stays gone until the list has it again.
    QAccessibleInterface* last = list->child(2);
    // Deleting an item invalidates its interface and drops the count to 2.
    delete w->lvwSongList->takeTopLevelItem(2);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(list->childCount(), 2);
}

// A control of the window that takes typed text, to see which keys reach it.
QLineEdit* addTextBox(frmMain& window)
{
    // A child of the window's central widget, so the window's key handling meets the keys typed
    // into it.
    auto* box = new QLineEdit(window.centralWidget());
    box->setAccessibleName(QStringLiteral("probe"));
    box->show();
    box->setFocus();
    QApplication::processEvents();
    return box;
}

// Keypad 0 stops and is consumed, while S stops and still types "s". Keypad 2 and D start playback
// but Alt+D does not, so `played` holds 2.
TEST_F(MainWindowTest, KeypadZeroStopsAndGoesNoFurtherWhileSStopsAndPassesOn)
{
    buildTwoSongs();
    int stops = 0;
    w->commands->define(CommandId::StopPlayOrMonitor, [&stops] { ++stops; });
    w->show();
    QLineEdit* box = addTextBox(*w);
    QTest::keyClick(box, Qt::Key_0, Qt::KeypadModifier);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(box->text().toStdString(), "");
    QTest::keyClick(box, Qt::Key_S);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(box->text().toStdString(), "s");
    // Keypad 2 and D both start playback; Ctrl or Alt with a letter does nothing.
    QTest::keyClick(box, Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(box, Qt::Key_D);
    QTest::keyClick(box, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(played.size(), 2u);
}

// Shift+X arms the record start without recording, and C disarms it. X then records, and Shift+C
// arms the stop while recording goes on.
TEST_F(MainWindowTest, ShiftXAndShiftCArmAsShiftClicksOnTheRecordButtons)
{
    buildTwoSongs();
    w->show();
    QTest::keyClick(w, Qt::Key_X, Qt::ShiftModifier);
    EXPECT_TRUE(w->deck.recorder.recStartArmed());
    EXPECT_FALSE(w->deck.recorder.recording());
    QTest::keyClick(w, Qt::Key_C);  // disarms
    EXPECT_FALSE(w->deck.recorder.recStartArmed());
    QTest::keyClick(w, Qt::Key_X);
    ASSERT_TRUE(w->deck.recorder.recording());
    QTest::keyClick(w, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_TRUE(w->deck.recorder.recStopArmed());
    EXPECT_TRUE(w->deck.recorder.recording());
    w->deck.recorder.abortRecording();
}

// On a read-only tape the record button is off, yet X still runs the command, which refuses with
// its own message.
TEST_F(MainWindowTest, KeysActWhileTheirButtonIsDisabledWithTheCommandsOwnRefusal)
{
    buildTwoSongs();
    tape().closeTapeFile();
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    ASSERT_TRUE(tape().openTapeFile(path(), false));
    ASSERT_FALSE(w->cmdRecStart->isEnabled());
    w->show();
    QTest::keyClick(w, Qt::Key_X);
    EXPECT_FALSE(w->deck.recorder.recording());
    ASSERT_FALSE(w->messages.empty());
    EXPECT_EQ(w->messages.back(), "このテープファイルは読み取り専用です");
}

TEST_F(MainWindowTest, CtrlArrowsInTheListSpeakStatusItemsOnceAndWrapAround)
{
    buildTwoSongs();
    w->show();
    w->activateWindow();
    w->lvwSongList->setFocus();
    QApplication::processEvents();
    // The selection stays on row 1 while Ctrl+arrows walk five status items in a ring, each spoken
    // once. The first step reaches item 1, a record item.
    w->songList->selectSongRow(1);
    w->spoken.clear();
    QTest::keyClick(w->lvwSongList, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(w->deck.markers.selection().current(), 1);
    ASSERT_EQ(w->spoken.size(), 1u);
    EXPECT_EQ(w->spoken[0].rfind("録音", 0), 0u) << w->spoken[0];
    const std::vector<std::string> expected = {"フォーマット " + w->displays->lblFormat->text().toStdString(),
                                               "曲名リスト " + w->songList->getRowText(1, true)};
    // Items 2, 3 (format), 4 (the list row) and 0 (the timer setting) are spoken in turn; then Up
    // wraps from 0 back to 4.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w->lvwSongList, Qt::Key_Down, Qt::ControlModifier);  // 2, 3, 4, then 0
    }
    QTest::keyClick(w->lvwSongList, Qt::Key_Up, Qt::ControlModifier);  // 0 -> 4
    ASSERT_EQ(w->spoken.size(), 6u);
    EXPECT_EQ(w->spoken[2], expected[0]);
    EXPECT_EQ(w->spoken[3], expected[1]);
    EXPECT_EQ(w->spoken[4], w->displays->lblTimerSetting->text().toStdString());
    EXPECT_EQ(w->spoken[5], expected[1]);
    EXPECT_EQ(w->deck.markers.selection().current(), 1);
    // End is the window's: the tape's tail, not the list's last row.
    QTest::keyClick(w->lvwSongList, Qt::Key_End);
    EXPECT_EQ(tape().playPosition, tape().getTapeLength());
}

// Shift+Down grows the selection from A to B; a second Shift+Down followed by Shift+Up returns it
// to A and B. Joining them leaves two markers, and a plain Down selects a single song.
TEST_F(MainWindowTest, ShiftArrowsInTheListSelectSeveralSongsForAJoin)
{
    buildTape(10, {{MARKER_SONG, 0, "A"}, {MARKER_SONG, 3, "B"}, {MARKER_SONG, 6, "C"}});
    w->show();
    w->activateWindow();
    w->lvwSongList->setFocus();
    QApplication::processEvents();
    w->songList->selectSongRow(0);
    QTest::keyClick(w->lvwSongList, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w->deck.markers.selection().current(), 1);
    EXPECT_EQ(w->deck.markers.selection().songs(tape()), (std::vector<int>{0, 1}));
    QTest::keyClick(w->lvwSongList, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w->lvwSongList, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w->deck.markers.selection().songs(tape()), (std::vector<int>{0, 1})) << "back up shrinks it";
    // Commands are re-evaluated so Join sees the two-song selection.
    w->refreshCommands();
    ASSERT_TRUE(w->commands->action(CommandId::JoinSelectedSongs)->isEnabled());
    w->commands->action(CommandId::JoinSelectedSongs)->trigger();
    EXPECT_TRUE(w->messages.empty()) << w->messages.front();
    // A and B joined leave one marker for the joined song and one for C.
    EXPECT_EQ(tape().numMarkers, 2);
    // A plain arrow selects one row again.
    QTest::keyClick(w->lvwSongList, Qt::Key_Down);
    EXPECT_EQ(w->deck.markers.selection().songs(tape()).size(), 1u);
}

// For each mode: play, then hold F to fast-play. On release, momentary mode ends fast play and
// sticky mode keeps it; pressing and releasing keypad 3 leaves the same state.
TEST_F(MainWindowTest, ReleasingFastForwardStopsItOnlyWhenMomentary)
{
    buildTwoSongs();
    tape().closeTapeFile();
    auto* window = new TestWindow(*app);  // the real player
    ASSERT_TRUE(window->deck.tape.openTapeFile(path(), false));
    window->show();
    for (const bool momentary : {true, false}) {
        app->settings.isFastPlayMomental = momentary;
        window->deck.player.startPlaying(false);
        ASSERT_TRUE(window->deck.player.playing());
        QTest::keyPress(window, Qt::Key_F);
        ASSERT_TRUE(window->deck.player.fastPlaying());
        QTest::keyRelease(window, Qt::Key_F);
        EXPECT_EQ(window->deck.player.fastPlaying(), !momentary) << momentary;
        QTest::keyPress(window, Qt::Key_3, Qt::KeypadModifier);
        QTest::keyRelease(window, Qt::Key_3, Qt::KeypadModifier);
        EXPECT_EQ(window->deck.player.fastPlaying(), !momentary) << momentary;
        // Stops before the next mode starts playing again.
        window->deck.player.stopPlayingOrMonitoring();
    }
}

// Check items are program-wide, so toggling one in w shows in other. Hibernate and suspend exclude
// each other, and the later choice wins.
TEST_F(MainWindowTest, CheckSettingsShowInEveryWindowAndHibernateExcludesStandby)
{
    buildTwoSongs();
    TestWindow* other = makeWindow();
    const auto item = [](frmMain* window, const char* name) {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    };
    item(w, "mnuRepeat")->trigger();
    EXPECT_TRUE(app->settings.useRepeat);
    EXPECT_TRUE(item(other, "mnuRepeat")->isChecked());
    item(w, "mnuRepeat")->trigger();
    EXPECT_FALSE(item(other, "mnuRepeat")->isChecked());

    item(w, "mnuHibernate")->trigger();
    item(other, "mnuSuspend")->trigger();
    EXPECT_TRUE(app->settings.useSuspend);
    EXPECT_FALSE(app->settings.useHibernate);
    EXPECT_FALSE(item(w, "mnuHibernate")->isChecked());
    EXPECT_TRUE(item(w, "mnuSuspend")->isChecked());
    // setRecStopShutdownAll sets the switch and updates every window's menu item.
    ProgramSwitches::setRecStopShutdownAll(*app, true);
    EXPECT_TRUE(item(other, "mnuRecStopShutdown")->isChecked());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsKeysAndAccessibleNames)
{
    buildTwoSongs();
    struct Row {
        const char* name;
        const char* caption;
        const char* keys;
    };
    // Captions keep their key hints inside the text; keys is the action's shortcut string, empty
    // where the action carries none.
    const Row rows[] = {
        {"mnuPlayStart", "再生開始(&S)            テンキー 2 (NumLock On)", ""},
        {"mnuHead", "テープの先頭(&H)                                  Home", ""},
        {"mnuPlayNext", "次の曲(&N)               テンキー 9 (NumLock On)", "F12"},
        {"mnuIntermittentRecStart", "間欠録音開始", "Ctrl+Shift+F5"},
        {"mnuDeleteSelectedSong", "選択されている曲を削除", "Shift+Del"},
        {"mnuShowHelp", "目次(&I)", "F1"},
    };
    for (const Row& r : rows) {
        QAction* a = w->findChild<QAction*>(QString::fromLatin1(r.name));
        ASSERT_NE(a, nullptr) << r.name;
        EXPECT_EQ(a->text().toStdString(), r.caption);
        EXPECT_EQ(a->shortcut().toString().toStdString(), r.keys) << r.name;
    }
    // Commands whose feature is not there yet stay off on an open tape.
    for (int i = 0; i < kCommandCount; ++i) {
        const auto id = static_cast<CommandId>(i);
        if (!w->commands->isDefined(id)) {
            EXPECT_FALSE(w->commands->action(id)->isEnabled()) << w->commands->action(id)->objectName().toStdString();
        }
    }
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("mnuCheckAll"))->isEnabled());
    // Every non-separator action in the menu bar has a caption.
    for (QAction* a : w->menuBar()->findChildren<QAction*>()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->text().isEmpty());
        }
    }
}

TEST_F(MainWindowTest, ToolbarButtonsSetTheProgramWideSwitchesInEveryWindow)
{
    buildTwoSongs();
    TestWindow* other = makeWindow();
    const QList<QAction*> entries = w->Toolbar1->actions();
    // 18 entries, then the timer label.
    ASSERT_GE(entries.size(), 18);
    const char* const keys[] = {"repeat",   "playList",      "checkAll",  "",         "recStopExport",
                                "recStopShutdown", "playStopShutdown", "",  "tavistoVolume", "recMixer",
                                "playMixer", "settings",     "export",    "",         "fastPlayAccel",
                                "",         "fastPlayMomental", "fastPlaySticky"};
    for (int i = 0; i < 18; ++i) {
        // An empty key marks a separator; keys[i][0] == 0 tests for that.
        EXPECT_EQ(entries[i]->isSeparator(), keys[i][0] == 0) << i;
        EXPECT_EQ(entries[i]->objectName().toStdString(), keys[i]);
        if (!entries[i]->isSeparator()) {
            EXPECT_FALSE(entries[i]->text().isEmpty()) << keys[i];
        }
    }
    const auto button = [](frmMain* window, const char* key) {
        return window->Toolbar1->findChild<QAction*>(QString::fromLatin1(key));
    };
    // Each button writes the program-wide setting, and every window's button and menu item follow.
    // fastPlaySticky clears the momentary setting and unchecks its partner.
    button(w, "repeat")->trigger();
    EXPECT_TRUE(app->settings.useRepeat);
    EXPECT_TRUE(button(other, "repeat")->isChecked());
    EXPECT_TRUE(other->findChild<QAction*>(QStringLiteral("mnuRepeat"))->isChecked());
    button(w, "fastPlaySticky")->trigger();
    EXPECT_FALSE(app->settings.isFastPlayMomental);
    EXPECT_TRUE(button(other, "fastPlaySticky")->isChecked());
    EXPECT_FALSE(button(other, "fastPlayMomental")->isChecked());
    button(w, "recStopShutdown")->trigger();
    EXPECT_TRUE(other->findChild<QAction*>(QStringLiteral("mnuRecStopShutdown"))->isChecked());
}

// F1 opens the help browser in the window with the introduction as a readable document; a topic
// missing from helpPath shows the browser's error text instead.
TEST_F(MainWindowTest, F1OpensTheIntroductionInTheProgramsHelpWindow)
{
    app->helpPath = TAVISTO_HELP_FOLDER;
    auto* help = w->findChild<QAction*>(QStringLiteral("mnuShowHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    auto* browser = w->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_FALSE(browser->accessibleName().isEmpty());
    // Screen readers get a document they can read through, not a label.
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(browser);
    EXPECT_EQ(doc->role(), QAccessible::Document);
    ASSERT_NE(doc->textInterface(), nullptr);
    // The text interface returns the whole document from 0 to characterCount, equal to the
    // browser's plain text.
    const QString all = doc->textInterface()->text(0, doc->textInterface()->characterCount());
    EXPECT_EQ(all.toStdString(), browser->toPlainText().toStdString());
    EXPECT_GT(browser->toPlainText().size(), 200) << "the introduction is shown, not an error line";

    app->helpPath = dir.path();  // no topics there
    // helpPath now points at the empty test directory, so this topic cannot be found there.
    w->showHelpTopic(QStringLiteral("Abstruct.htm"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("見つかりません")));
}

}  // namespace
}  // namespace tavisto
