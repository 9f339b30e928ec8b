// The deck's keys and spoken events as a keyboard user meets them: keys typed
// into the window as the display system delivers them, speech taken where the
// user's speech service would get it.

#include "ui/program/basMain.h"
#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/program/tavistoApp.h"

#include "support/songTape.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavisto {
namespace {

// 44100 Hz 16-bit stereo.
constexpr std::size_t kSecond = 176400;

class DeckKeysTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    std::vector<std::string> said;

    void SetUp() override
    {
        test::ensureApplication();
        // Windows are deleted in TearDown; without this, losing the last one would quit the
        // application that every test shares.
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerSpeechDispatcher);
        app->voice.setOrcaProbe([] { return false; });
        app->voice.setDispatcherStandIn([this](const std::string& text) { said.push_back(text); });
        app->voice.initSpeech();
        // Song sizes are in bytes: A is 2 * kSecond, two seconds, and B one second, so the tape
        // runs three seconds in all.
        ASSERT_TRUE(test::writeSongTape(tapePath(), {{2 * kSecond, "A"}, {kSecond, "B"}}));
    }

    void TearDown() override
    {
        // A copy of the window list is walked, so the loop is not disturbed if deleting a window
        // changes app->windows; recording is aborted first so none runs on past the test.
        for (frmMain* w : std::vector<frmMain*>(app->windows.all())) {
            w->deck.recorder.abortRecording();
            delete w;
        }
        // Deletions queued with deleteLater run now, while app still exists; app itself goes only
        // when the fixture is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string tapePath() const { return dir.file("t.tap"); }

    // A window on the tape, shown and active, the one that may record.
    frmMain* openWindow()
    {
        auto* w = new frmMain(*app);
        // Only the recordable window may record, so the record keys and buttons in these tests
        // need this.
        app->windows.setRecordable(w);
        EXPECT_TRUE(w->deck.tape.openTapeFile(tapePath(), false));
        w->show();
        w->activateWindow();
        // Keys reach the focus widget of the active window only, so typing waits until the window
        // is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // A key as the display system delivers it: to the window, which hands it
    // to whatever has the focus.
    static void type(frmMain* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the QWindow rather than a widget, the key takes the same path a real key does:
        // the window gets it first and hands it to the focus widget.
        QTest::keyClick(w->windowHandle(), key, modifiers);
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    int timesSaid(const std::string& text) const
    {
        // Counts utterances that contain the text anywhere, since a spoken line may carry more
        // around the phrase.
        return static_cast<int>(std::count_if(said.begin(), said.end(), [&](const std::string& s) {
            return s.find(text) != std::string::npos;
        }));
    }
};

TEST_F(DeckKeysTest, DeckKeysWorkAfterSpaceOnATransportButton)
{
    frmMain* w = openWindow();
    Player& player = w->deck.player;
    Recorder& recorder = w->deck.recorder;

    // Space on a focused push button presses it and leaves the focus on the button, yet the keys
    // after it must still reach the deck.
    w->cmdRecStart->setFocus();
    type(w, Qt::Key_Space);
    ASSERT_TRUE(recorder.recording());
    type(w, Qt::Key_C);
    // C may stop at once or only ask to stop; either passes, and the abort below ends whatever is
    // left.
    EXPECT_TRUE(!recorder.recording() || recorder.stopPending());
    recorder.abortRecording();
    type(w, Qt::Key_D);
    EXPECT_TRUE(player.playing());
    type(w, Qt::Key_S);
    EXPECT_FALSE(player.playing());

    // Keypad 0 on the button; S with the window itself focused, as a control may leave it.
    for (const bool windowFocused : {false, true}) {
        // On the first pass keypad 0 stops play while the play button has the focus; on the second
        // the window itself holds the focus and S stops.
        w->cmdPlayStart->setFocus();
        type(w, Qt::Key_Space);
        ASSERT_TRUE(player.playing());
        if (windowFocused) {
            w->setFocus();
        }
        type(w, windowFocused ? Qt::Key_S : Qt::Key_0, windowFocused ? Qt::NoModifier : Qt::KeypadModifier);
        EXPECT_FALSE(player.playing()) << windowFocused;
        type(w, Qt::Key_D);
        EXPECT_TRUE(player.playing()) << windowFocused;
        type(w, Qt::Key_S);
        EXPECT_FALSE(player.playing()) << windowFocused;
    }

    // Arrows and Ctrl+arrows too.
    w->deck.markers.selection().setCurrent(0);
    // With marker 0 current, Down makes marker 1, song B, current.
    type(w, Qt::Key_Down);
    EXPECT_EQ(w->deck.markers.selection().current(), 1);
    said.clear();
    type(w, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(said.size(), 1u);
    // rfind from position 0 can only match at the start, so this checks that the single utterance
    // begins with the text.
    EXPECT_EQ(said[0].rfind("録音", 0), 0u) << said[0];
}

TEST_F(DeckKeysTest, ADisabledButtonPassesTheFocusOnToAControl)
{
    frmMain* w = openWindow();
    // Stop disables itself: its partner takes the focus.
    w->cmdPlayStart->setFocus();
    type(w, Qt::Key_Space);
    ASSERT_TRUE(w->deck.player.playing());
    w->cmdPlayStop->setFocus();
    type(w, Qt::Key_Space);
    ASSERT_FALSE(w->deck.player.playing());
    EXPECT_FALSE(w->cmdPlayStop->isEnabled());
    // The disabled button cannot keep the focus, so it passes to the enabled start button beside
    // it.
    EXPECT_EQ(focused(), w->cmdPlayStart);

    w->cmdRecStart->setFocus();
    type(w, Qt::Key_Space);
    ASSERT_TRUE(w->deck.recorder.recording());
    w->cmdRecStop->setFocus();
    type(w, Qt::Key_Space);
    // Aborting ends a stop that may still be pending, so the button states checked below are
    // final.
    w->deck.recorder.abortRecording();
    EXPECT_FALSE(w->cmdRecStop->isEnabled());
    EXPECT_EQ(focused(), w->cmdRecStart);

    // Closing the tape disables every transport button: the song list.
    w->cmdHead->setFocus();
    w->mnuClose_Click();
    EXPECT_EQ(focused(), w->lvwSongList);
    // Still the deck's key: it says no tape is open.
    test::whenShown([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    // whenShown presses Return on the message box that D brings up when no tape is open, so the
    // key does not wait on it; the message must still be spoken exactly once.
    type(w, Qt::Key_D);
    EXPECT_EQ(timesSaid("テープファイルが開かれていません。"), 1);
}

TEST_F(DeckKeysTest, AStartThatReopensTheLastTapeFocusesTheSongList)
{
    // The settings record that a tape was open last time, so processCommandLine with an empty
    // command line reopens it.
    app->ini.writeIniString("General", "LastTapeFile", tapePath());
    app->ini.writeIniBoolean("General", "LastTapeFileOpened", true);
    auto* first = new frmMain(*app);
    first->show();
    app->windows.setRecordable(first);
    processCommandLine(*app, "", first, dir.path());
    ASSERT_TRUE(first->deck.tape.fileOpened);
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    EXPECT_EQ(focused(), first->lvwSongList);
    // Space on the song list must not press a transport button: no recording follows and no
    // recording start is armed.
    type(first, Qt::Key_Space);
    EXPECT_FALSE(first->deck.recorder.recording());
    EXPECT_FALSE(first->deck.recorder.recStartArmed());
}

TEST_F(DeckKeysTest, WhatAKeyStartsOrStopsIsHeard)
{
    frmMain* w = openWindow();
    const std::vector<std::pair<Qt::Key, std::string>> steps = {
        {Qt::Key_D, "再生中"}, {Qt::Key_S, "再生停止"}, {Qt::Key_X, "録音中"}, {Qt::Key_C, "録音停止"}};
    // Only the last utterance is checked, since a key may say other things before it.
    for (const auto& [key, heard] : steps) {
        said.clear();
        type(w, key);
        ASSERT_FALSE(said.empty()) << heard;
        EXPECT_EQ(said.back().rfind(heard, 0), 0u) << said.back();
    }
}

TEST_F(DeckKeysTest, TheEndOfTheTapeIsHeardOnceAndAgainWhenAskedAgain)
{
    frmMain* w = openWindow();
    // This is 2.5 seconds into a three-second tape, so playing reaches the end in about half a
    // second, well within the 5000 ms wait.
    w->deck.tape.playPosition = 2.5 * kSecond;
    type(w, Qt::Key_D);
    ASSERT_TRUE(w->deck.player.playing());
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->deck.player.playing(); }, 5000));
    // Three more ticks give a repeated end message time to be spoken, so a count of exactly one
    // means something.
    QTest::qWait(3 * w->deck.tickInterval);
    EXPECT_EQ(timesSaid("テープの終わりまで来ました"), 1);
    // D at the end meets the end again.
    type(w, Qt::Key_D);
    EXPECT_EQ(timesSaid("テープの終わりまで来ました"), 2);
}

TEST_F(DeckKeysTest, TheEndOfThePlayListIsHeardByKeyAndByItself)
{
    frmMain* w = openWindow();
    app->settings.usePlayList = true;
    // Only B is in the play list, and 2.5 seconds lies inside B, which runs from second 2 to
    // second 3.
    w->deck.tape.markers[1].inPlayList = true;
    w->displays->updatePlayListInfo();
    w->deck.tape.playPosition = 2.5 * kSecond;
    type(w, Qt::Key_W);  // B is the last song of the list
    EXPECT_EQ(timesSaid("プレイリストの終わりまで来ました"), 1);
    type(w, Qt::Key_D);
    // Played through to the end, the end of the list is spoken again with no key pressed.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->deck.player.playing(); }, 5000));
    QTest::qWait(3 * w->deck.tickInterval);
    EXPECT_EQ(timesSaid("プレイリストの終わりまで来ました"), 2);
}

TEST_F(DeckKeysTest, F3AndF4SayTheCheckAndThePlayListTotal)
{
    frmMain* w = openWindow();
    // Row 0 is song A.
    w->songList->selectSongRow(0);
    said.clear();
    type(w, Qt::Key_F3);
    ASSERT_TRUE(w->deck.tape.markers[0].inPlayList);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "チェック");
    type(w, Qt::Key_F4);
    ASSERT_FALSE(w->deck.tape.markers[0].inPlayList);
    EXPECT_EQ(said.back(), "チェックなし");

    app->settings.usePlayList = true;
    type(w, Qt::Key_F3);
    // With the play list on, F3 also says the total of the checked songs: A alone, 2 * kSecond
    // bytes, gives 00:00:02.0.
    EXPECT_EQ(said.back(), "チェック 合計 00:00:02.0");
}

}  // namespace
}  // namespace tavisto
