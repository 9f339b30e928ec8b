// The song editing commands of a main window through their actions, and the
// song list's drag and drop: each on a real tape, checked by the audio in
// tape order, the song names, and what one undo gives back.
#include "ui/commands/commandRules.h"
#include "ui/editing/frmFadeInOut.h"
#include "ui/editing/frmInsertBlank.h"
#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/dialogs/frmProgress.h"
#include "ui/songlist/songListDrag.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/program/tavistoApp.h"

#include "edit/songClipboard.h"
#include "support/songTape.h"
#include "support/tempDir.h"
#include "qtApp.h"
#include "scriptedWindow.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using C = CommandId;

using EditWindow = test::ScriptedWindow;

// The audio of a tape in tape order as runs of equal bytes, "1x400 2x800";
// the songs of writeSongTape are filled with their own number.
std::vector<unsigned char> tapeBytes(Tape& tape)
{
    // Buffered writes go to the file first; the whole tape is then read back in one call from the
    // block of position 0.
    tape.flushAllCash();
    const auto n = static_cast<std::int32_t>(tape.getTapeLength());
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
    TapeLocation at = tape.tapePosToBlock(0);
    // An empty tape skips the read and gives an empty vector. A short read records a failure but
    // still returns the buffer, zero-filled where nothing was read, so the later comparisons
    // report what differs.
    if (n > 0 && tape.readFromFile(at, bytes.data(), n) != n) {
        ADD_FAILURE() << "the tape did not read back";
    }
    return bytes;
}

// Run-length form of tapeBytes: the bytes 1,1,2 give "1x2 2x1", and an empty tape gives "".
std::string audioRuns(Tape& tape)
{
    const std::vector<unsigned char> bytes = tapeBytes(tape);
    std::string out;
    // i is advanced to j, the first byte that differs from bytes[i], so each byte is looked at
    // once.
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t j = i;
        while (j < bytes.size() && bytes[j] == bytes[i]) {
            ++j;
        }
        // A space goes only between runs, never before the first one.
        out += (out.empty() ? "" : " ") + std::to_string(bytes[i]) + "x" + std::to_string(j - i);
        i = j;
    }
    return out;
}

// Song names and marks with their positions, "A@0 B@400 m@500".
std::string markerList(Deck& deck)
{
    // Markers are listed in index order. The name of marker i comes from
    // deck.markers.getComment(i), and every kind other than MARKER_SONG gets a leading "+".
    const Tape& tape = deck.tape;
    std::string out;
    for (int i = 0; i < tape.numMarkers; ++i) {
        const Marker& m = tape.markers[i];
        // The std::string wrapper makes the chain of + start on a string rather than on two
        // character pointers.
        out += (out.empty() ? "" : " ") + std::string(m.kind == MARKER_SONG ? "" : "+") + deck.markers.getComment(i) +
               "@" + std::to_string(static_cast<long long>(m.pos));
    }
    return out;
}

// Each test gets a new temporary directory, an app with its own ini file there, and one window.
// The song clipboard is shared by all windows, so it is emptied at both ends and no test sees
// another test's cut or copy.
class EditCommandsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    EditWindow* w = nullptr;

    void SetUp() override
    {
        // Widgets need a QApplication before any window is built.
        test::ensureApplication();
        // Deleting windows in TearDown must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        // songClipboard() gives the shared clipboard, and assigning a default one empties it.
        songClipboard() = SongClipboard{};
        w = makeWindow();
        // RecStart acts on the recordable window. Tests that record in a second window set that
        // window as recordable first.
        app->windows.setRecordable(w);
    }

    void TearDown() override
    {
        // The loop runs over a copy of the list, so it does not rely on all() staying unchanged
        // while windows are deleted.
        for (frmMain* each : std::vector<frmMain*>(app->windows.all())) {
            delete each;
        }
        // Objects queued with deleteLater are destroyed now, while app still exists. app is
        // destroyed after TearDown, and the temporary directory after app.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Emptied again because the clipboard may still refer to songs of tapes whose windows were
        // just deleted.
        songClipboard() = SongClipboard{};
    }

    // The window is never shown by this helper. The fixed size gives the list rows a geometry for
    // visualItemRect in the drag helpers. Nothing here deletes it: TearDown deletes whatever
    // app->windows.all() lists.
    EditWindow* makeWindow()
    {
        auto* window = new EditWindow(*app);
        window->resize(640, 480);
        return window;
    }

    // Songs of the given sizes named A, B, C …; play-list flags where given.
    void openSongs(EditWindow* window, const std::string& name, const std::vector<std::size_t>& sizes,
                   const std::vector<bool>& checked = {})
    {
        // Song i is named from 'A' + i and is in the play list only where checked has a true
        // entry. Sizes {400, 800} with no flags give A of 400 and B of 800 bytes, both unchecked.
        std::vector<test::SongSpec> songs;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            songs.push_back({sizes[i], std::string(1, static_cast<char>('A' + i)),
                             i < checked.size() && checked[i]});
        }
        const std::string path = dir.file(name);
        // An ASSERT here only returns from this helper; the calling test goes on even when the
        // tape was not written or opened.
        ASSERT_TRUE(test::writeSongTape(path, songs));
        ASSERT_TRUE(window->deck.tape.openTapeFile(path, false));
    }

    // Selects the rows of the given markers; the first is the selected marker.
    static void select(EditWindow* window, const std::vector<int>& markers)
    {
        // Cleared first, so exactly the given rows end up selected.
        window->lvwSongList->clearSelection();
        for (const int i : markers) {
            // setRowSelected numbers rows from 1, so marker i is row i + 1.
            window->songList->setRowSelected(i + 1, true);
        }
        // An empty list leaves no selected marker (-1), as the play-list commands in the table
        // expect.
        window->deck.markers.selection().setCurrent(markers.empty() ? -1 : markers.front());
        // Command enablement depends on the selection, so it is recomputed here.
        window->refreshCommands();
    }

    // The actions are refreshed first, because enablement may lag behind the last change. A
    // disabled action is not run and gives false, so ASSERT_TRUE(trigger(...)) checks both that
    // the command was offered and that it ran.
    static bool trigger(EditWindow* window, C id)
    {
        window->refreshCommands();
        QAction* a = window->commands->action(id);
        if (!a->isEnabled()) {
            return false;
        }
        a->trigger();
        return true;
    }

    static void undo(EditWindow* window) { ASSERT_TRUE(trigger(window, C::Undo)); }

    // Runs act on the next modal dialog that comes up (and closes any other).
    template <typename Dialog>
    static void onDialog(std::function<void(Dialog&)> act)
    {
        // act is captured by value because the timer fires after onDialog has returned.
        QTimer::singleShot(0, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* d = dynamic_cast<Dialog*>(modal)) {
                act(*d);
            } else if (modal) {
                modal->close();
            }
        });
    }
};

// Each row opens a fresh four-song tape, runs one command, and checks the audio, the names, the
// messages and what was spoken. It then undoes the command once where the names changed.
TEST_F(EditCommandsTest, DeletesAndJoinsChangeTheTapeSayWhatTheyDidAndOneUndoGivesItBack)
{
    struct Row {
        C command;
        std::vector<int> selected;  // marker indexes; the first is the selected marker
        std::deque<int> answers;
        std::string audio;          // afterwards
        std::string markers;
        std::vector<std::string> messages;
        std::string said;  // the result; "" when the command did nothing
    };
    // Songs A 400, B 800, C 1200, D 1600 bytes; B and D in the play list.
    const std::string all = "1x400 2x800 3x1200 4x1600";
    const std::string names = "A@0 B@400 C@1200 D@2400";
    // The common start of the delete confirmation; each row adds the numbered song line it
    // expects.
    const std::string question = "以下の曲を削除していいですか？\r\n\r\n曲番: ";
    // Worked row: deleting markers 0 and 2 removes A and C, leaving "2x800 4x1600" with B at 0 and
    // D at 800. Join rows keep the audio as all and only drop a name, e.g. B's for a join of A and
    // B.
    const std::vector<Row> rows = {
        {C::DeleteSelectedSong, {0, 2}, {}, "2x800 4x1600", "B@0 D@800", {question + "003   C その他"}, "1曲目と3曲目を削除しました。全2曲"},
        {C::DeleteThisSong, {1}, {}, "1x400 3x1200 4x1600", "A@0 C@400 D@1600", {question + "002   B"}, "2曲目を削除しました。全3曲"},
        {C::DeleteSelectedSong, {3}, {vbCancel}, all, names, {question + "004   D"}, ""},
        {C::DeleteSongsInPlayList, {}, {}, "1x400 3x1200", "A@0 C@400",
         {"プレイリスト中の曲を全て削除していいですか？"}, "2曲を削除しました。全2曲"},
        {C::DeleteSongsOutPlayList, {}, {}, "2x800 4x1600", "B@0 D@800",
         {"プレイリスト中の曲以外を全て削除していいですか？"}, "2曲を削除しました。全2曲"},
        {C::DeleteSelectedSongDelimiter, {1}, {}, all, "A@0 C@1200 D@2400", {}, "2曲をつなげました。全3曲"},
        {C::JoinWithPrevSong, {2}, {}, all, "A@0 B@400 D@2400", {}, "2曲をつなげました。全3曲"},
        {C::DeleteNextOfSelectedSongDelimiter, {1}, {}, all, "A@0 B@400 D@2400", {}, "2曲をつなげました。全3曲"},
        {C::JoinWithNextSong, {0}, {}, all, "A@0 C@1200 D@2400", {}, "2曲をつなげました。全3曲"},
        {C::JoinSelectedSongs, {1, 2, 3}, {}, all, "A@0 B@400", {}, "3曲をつなげました。全2曲"},
        {C::JoinSongs, {0, 2}, {},  all, names,
         {"ShiftキーやControlキーを使って複数の連続した曲を選択してから実行してください。"}, ""},
        {C::JoinCheckedSongs, {}, {}, all, names, {"プレイリストに複数の連続した曲が入っていませんでした。"}, ""},
    };
    // Every row writes its own file (t1.tap, t2.tap, …), so each starts from all and names.
    int tape = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(commandInfo(r.command).objectName);
        // B and D are the checked songs, so the play-list deletes remove 2x800 and 4x1600, or
        // everything else.
        openSongs(w, "t" + std::to_string(++tape) + ".tap", {400, 800, 1200, 1600}, {false, true, false, true});
        select(w, r.selected);
        w->messages.clear();
        w->spoken.clear();
        // Answers queued for the row. The vbCancel row turns down the confirmation, so the tape
        // stays as it was and nothing is said.
        w->answers = r.answers;
        // Refused joins still count as run: their action is enabled, and the refusal shows up as a
        // message.
        ASSERT_TRUE(trigger(w, r.command));
        // One result, said last, or nothing at all.
        const auto results = std::count_if(w->spoken.begin(), w->spoken.end(),
                                           [](const std::string& t) { return t.find("曲") != std::string::npos; });
        EXPECT_EQ(results, r.said.empty() ? 0 : 1) << ::testing::PrintToString(w->spoken);
        EXPECT_EQ(w->spoken.empty() ? "" : w->spoken.back(), r.said);
        EXPECT_EQ(audioRuns(w->deck.tape), r.audio);
        EXPECT_EQ(markerList(w->deck), r.markers);
        EXPECT_EQ(w->messages, r.messages);
        // The list rows must follow the marker count after every edit.
        EXPECT_EQ(w->lvwSongList->topLevelItemCount(), w->deck.tape.numMarkers);
        // Rows whose names are unchanged (the cancel and both refused joins) did nothing, so they
        // have nothing to undo.
        if (r.markers != names) {
            undo(w);
            EXPECT_EQ(audioRuns(w->deck.tape), all);
            EXPECT_EQ(markerList(w->deck), names);
            // The undo says what it took back.
            const std::string took = r.said.substr(0, r.said.find("。"));
            const std::size_t object = took.rfind("を");
            const std::string noun = took.find("つなげ") != std::string::npos ? "の結合" : "の削除";
            EXPECT_EQ(w->spoken.back(), took.substr(0, object) + noun + "を元に戻しました。全4曲");
        }
        // Closed so that the next row opens its own file.
        w->deck.tape.closeTapeFile();
    }
}

TEST_F(EditCommandsTest, CheckedRunsJoinEachIntoOneSong)
{
    // Checked A, B and D, E form two runs. Each run joins into one song, so B's and E's names go
    // and C stays at 800. A single undo brings back all five.
    openSongs(w, "t.tap", {400, 400, 400, 400, 400}, {true, true, false, true, true});
    ASSERT_TRUE(trigger(w, C::JoinCheckedSongs));
    EXPECT_EQ(markerList(w->deck), "A@0 C@800 D@1200");
    undo(w);
    EXPECT_EQ(markerList(w->deck), "A@0 B@400 C@800 D@1200 E@1600");
}

TEST_F(EditCommandsTest, DeleteAllAsksOnceAndLeavesAnEmptyTapeUnderTheSameName)
{
    openSongs(w, "t.tap", {400, 800});
    const std::string path = w->deck.tape.tapeFname;
    // The first DeleteAll is cancelled and must leave both songs. With no answer queued, the
    // second goes through, and its question is messages[1].
    w->answers = {vbCancel};
    ASSERT_TRUE(trigger(w, C::DeleteAll));
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 2x800");
    ASSERT_TRUE(trigger(w, C::DeleteAll));
    ASSERT_EQ(w->messages.size(), 2u);
    EXPECT_EQ(w->messages[1], "注意！\r\n\r\nこの操作は元に戻せません。本当に全ての曲を削除していいですか？");
    EXPECT_TRUE(w->deck.tape.fileOpened);
    EXPECT_EQ(w->deck.tape.tapeFname, path);
    EXPECT_EQ(w->deck.tape.getTapeLength(), 0);
    // Deleting everything is not undoable, so Undo stays off even though the tape changed.
    EXPECT_FALSE(w->commands->action(C::Undo)->isEnabled());

    // A recording is aborted first.
    ASSERT_TRUE(trigger(w, C::RecStart));
    ASSERT_TRUE(w->deck.recorder.recording());
    ASSERT_TRUE(trigger(w, C::DeleteAll));
    EXPECT_FALSE(w->deck.recorder.recording());
    EXPECT_TRUE(w->deck.tape.fileOpened);
    EXPECT_EQ(w->deck.tape.numMarkers, 0);
    EXPECT_EQ(w->deck.tape.getTapeLength(), 0);
}

TEST_F(EditCommandsTest, WhileRecordingTheRecordingSongStaysAndSampleEditsAreRefused)
{
    openSongs(w, "t.tap", {176400, 176400});
    ASSERT_TRUE(trigger(w, C::RecStart));
    ASSERT_TRUE(w->deck.recorder.recording());
    // Starting to record adds a song marker behind the two songs, so the recording song is marker
    // 2 of 3.
    const int last = w->deck.markers.lastSongDelimiter;
    ASSERT_EQ(last, 2) << markerList(w->deck);

    // The song being recorded cannot go; the others behind it can.
    select(w, {last});
    ASSERT_TRUE(trigger(w, C::DeleteSelectedSong));
    EXPECT_EQ(w->messages.back(), "録音中の曲は削除出来ません。");
    EXPECT_EQ(w->deck.tape.numMarkers, 3);
    // Deleting A is allowed and leaves B as marker 0.
    select(w, {0});
    ASSERT_TRUE(trigger(w, C::DeleteSelectedSong));
    EXPECT_EQ(w->deck.tape.numMarkers, 2);
    EXPECT_EQ(w->deck.markers.getComment(0), "B");

    // Fades and blanks are off; the keys that run them anyway hear why.
    select(w, {0});
    for (const C id : {C::FadeInOutSelectedSong, C::InsertBlankToSelectedSong, C::FadeInOutThisSong,
                       C::InsertBlankToThisSong}) {
        EXPECT_FALSE(w->commands->action(id)->isEnabled()) << commandInfo(id).objectName;
    }
    // run is called directly, so the command is tried although its action is disabled. OK is
    // clicked if the blank dialog comes up. Either way the refusal must be the last message.
    onDialog<frmInsertBlank>([](frmInsertBlank& d) { d.cmdOK->click(); });
    w->commands->run(C::InsertBlankToSelectedSong);
    EXPECT_EQ(w->messages.back(), "録音中は実行できません");
    // Stopped here so that TearDown does not delete a window that is recording.
    w->deck.recorder.abortRecording();
}

TEST_F(EditCommandsTest, AFadeOutRewritesOnlyTheSongsLastSecondsAndUndoGivesTheBytesBack)
{
    constexpr std::size_t kTwoSeconds = 352800;
    // Each song is 352800 bytes. A fade over the last second of A changes only A's second half and
    // leaves B as it was.
    openSongs(w, "t.tap", {kTwoSeconds, kTwoSeconds});
    select(w, {0});
    onDialog<frmFadeInOut>([](frmFadeInOut& d) {
        d.optFadeOut->setChecked(true);
        d.txtTime->setText(QStringLiteral("1"));
        d.cmdOK->click();
    });
    ASSERT_TRUE(trigger(w, C::FadeInOutSelectedSong));
    // Raw bytes are used because the faded part has no long runs to compare.
    const std::vector<unsigned char> faded = tapeBytes(w->deck.tape);
    ASSERT_EQ(faded.size(), 2 * kTwoSeconds);
    // The first second and the next song as they were; the song's end
    // silent (-60 dB of 257 rounds to 0).
    const auto firstSecondEnd = faded.begin() + static_cast<std::ptrdiff_t>(kTwoSeconds / 2);
    const auto songEnd = faded.begin() + static_cast<std::ptrdiff_t>(kTwoSeconds);
    // The first 176400 bytes of A are still all 1, the last four are 0, and all of B is still 2.
    EXPECT_EQ(std::count(faded.begin(), firstSecondEnd, 1), static_cast<std::ptrdiff_t>(kTwoSeconds / 2));
    EXPECT_EQ(std::vector<unsigned char>(songEnd - 4, songEnd), std::vector<unsigned char>(4, 0));
    EXPECT_EQ(std::count(songEnd, faded.end(), 2), static_cast<std::ptrdiff_t>(kTwoSeconds));
    EXPECT_EQ(markerList(w->deck), "A@0 B@352800");
    undo(w);
    EXPECT_EQ(audioRuns(w->deck.tape), "1x352800 2x352800");

    // With two songs selected the dialog does not come up.
    select(w, {0, 1});
    onDialog<frmFadeInOut>([](frmFadeInOut& d) {
        ADD_FAILURE() << "the fade dialog opened";
        d.cmdCancel->click();
    });
    ASSERT_TRUE(trigger(w, C::FadeInOutThisSong));
    EXPECT_EQ(w->messages.back(), "複数の曲が選択されています。一つだけ選択してください。");
    // This lets the pending timer fire now, with no modal widget up, so it cannot act in a later
    // test.
    QCoreApplication::processEvents();
}

TEST_F(EditCommandsTest, ABlankAtASongsEndBelongsToItAndMovesTheNextSong)
{
    openSongs(w, "t.tap", {176400, 176400});
    select(w, {0});
    onDialog<frmInsertBlank>([](frmInsertBlank& d) {
        d.optEnd->setChecked(true);
        d.txtTime->setText(QStringLiteral("0.5"));
        d.cmdOK->click();
    });
    ASSERT_TRUE(trigger(w, C::InsertBlankToThisSong));
    // 0.5 s of blank is 88200 zero bytes after A. B moves from 176400 to 176400 + 88200 = 264600
    // and A keeps the blank.
    EXPECT_EQ(audioRuns(w->deck.tape), "1x176400 0x88200 2x176400");
    EXPECT_EQ(markerList(w->deck), "A@0 B@264600");
    undo(w);
    EXPECT_EQ(audioRuns(w->deck.tape), "1x176400 2x176400");
    EXPECT_EQ(markerList(w->deck), "A@0 B@176400");
}

TEST_F(EditCommandsTest, CutAndPasteInOneTapeMovesTheSongAndOnePasteUsesTheCut)
{
    openSongs(w, "t.tap", {400, 800, 1200});
    // The clipboard was emptied in SetUp, so there is nothing to paste yet.
    EXPECT_FALSE(w->commands->action(C::PasteToTapeEnd)->isEnabled());
    select(w, {0});
    ASSERT_TRUE(trigger(w, C::Cut));
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 2x800 3x1200");  // a cut waits for its paste
    select(w, {2});
    // The paste goes before the selected song C, so A lands between B and C, and the message names
    // all three.
    ASSERT_TRUE(trigger(w, C::Paste));
    ASSERT_FALSE(w->messages.empty());
    EXPECT_EQ(w->messages.back(), "001   A を\r\n002   B と\r\n003   C の間に移動します。");
    EXPECT_EQ(audioRuns(w->deck.tape), "2x800 1x400 3x1200");
    EXPECT_EQ(markerList(w->deck), "B@0 A@800 C@1200");
    // A cut is used up by its one paste, so both paste actions turn off.
    EXPECT_FALSE(w->commands->action(C::Paste)->isEnabled());
    EXPECT_FALSE(w->commands->action(C::PasteToTapeEnd)->isEnabled());
    undo(w);
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 2x800 3x1200");

    // A copy pasted into its own tape moves too.
    select(w, {1});
    // A copy pasted into its own tape moves B to the end instead of duplicating it.
    ASSERT_TRUE(trigger(w, C::Copy));
    ASSERT_TRUE(trigger(w, C::PasteToTapeEnd));
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 3x1200 2x800");
}

TEST_F(EditCommandsTest, CtrlXAndCtrlVInTheSongListMoveAndShiftDelDeletes)
{
    openSongs(w, "t.tap", {400, 800, 1200});
    // The window is shown and active and the list has the focus, so the key shortcuts reach the
    // list.
    w->show();
    QApplication::setActiveWindow(w);
    w->lvwSongList->setFocus();
    QCoreApplication::processEvents();
    select(w, {0});
    // Ctrl+X must be the cut, not the recording key.
    QTest::keyClick(w->lvwSongList, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(w->deck.recorder.recording());  // not the X that records
    select(w, {2});
    QTest::keyClick(w->lvwSongList, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(w->deck.recorder.recStartArmed());
    EXPECT_EQ(audioRuns(w->deck.tape), "2x800 1x400 3x1200");
    select(w, {0});
    // After the move, row 0 is B (2x800); Shift+Del deletes it, and Ctrl+Z brings it back.
    QTest::keyClick(w->lvwSongList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 3x1200");
    QTest::keyClick(w->lvwSongList, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(audioRuns(w->deck.tape), "2x800 1x400 3x1200");
    // Ctrl+C is the song copy here, not the list's copy of a row's text.
    select(w, {0});
    // Ctrl+C copies B, and the paste to the end then moves it, as in the previous test.
    QTest::keyClick(w->lvwSongList, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(trigger(w, C::PasteToTapeEnd));
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 3x1200 2x800");
}

TEST_F(EditCommandsTest, PastingIntoAnotherWindowCopiesOrMovesTheSongsWithProgressAndUndoOnBoth)
{
    // Songs of different sizes keep the runs apart: 2x8000 can only be B of a.tap.
    openSongs(w, "a.tap", {4000, 8000, 12000});
    EditWindow* other = makeWindow();
    openSongs(other, "b.tap", {400});

    // A copy goes to the end of the other tape and leaves the source as it was.
    select(w, {1});
    ASSERT_TRUE(trigger(w, C::Copy));
    EXPECT_TRUE(other->commands->action(C::PasteToTapeEnd)->isEnabled());
    other->spoken.clear();
    // The copy goes after other's last song, A. a.tap is left unchanged and other becomes the
    // current window.
    ASSERT_TRUE(trigger(other, C::PasteToTapeEnd));
    ASSERT_FALSE(other->messages.empty());
    EXPECT_EQ(other->messages.front(), "002   B を\r\n" + other->deck.tape.tapeFname + " 001   Aの後にコピーします。");
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400 2x8000");
    EXPECT_EQ(markerList(other->deck), "A@0 B@400");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x4000 2x8000 3x12000");
    ASSERT_FALSE(other->spoken.empty());
    // The first spoken line is the progress caption and the last one is the finish.
    EXPECT_EQ(other->spoken.front(), " Bをコピーしています エンターはキャンセル");
    EXPECT_EQ(other->spoken.back(), "コピーが終了しました");
    EXPECT_EQ(app->windows.current(), other);
    undo(other);
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400");

    // A cut of two songs moves them before the selected song; both tapes undo.
    select(w, {0, 2});
    ASSERT_TRUE(trigger(w, C::Cut));
    select(other, {0});
    other->messages.clear();
    ASSERT_TRUE(trigger(other, C::Paste));
    EXPECT_EQ(audioRuns(other->deck.tape), "1x4000 3x12000 1x400");
    EXPECT_EQ(markerList(other->deck), "A@0 C@4000 A@16000");
    EXPECT_EQ(audioRuns(w->deck.tape), "2x8000");
    // Once the cut is pasted, Paste turns off in the receiving window.
    EXPECT_FALSE(other->commands->action(C::Paste)->isEnabled());
    // Each tape keeps its own undo, so each window is undone separately.
    undo(other);
    undo(w);
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x4000 2x8000 3x12000");
}

TEST_F(EditCommandsTest, ASongCopiedIntoAnEmptyTapeShowsItsNameAndLengthThere)
{
    openSongs(w, "a.tap", {4000, 88200 * 4});
    EditWindow* other = makeWindow();
    // An empty new tape receives the paste as its first and only song.
    ASSERT_TRUE(other->deck.tape.newTapeFile(dir.file("new.tap")));
    select(w, {1});
    ASSERT_TRUE(trigger(w, C::Copy));
    ASSERT_TRUE(trigger(other, C::PasteToTapeEnd));
    ASSERT_EQ(markerList(other->deck), "B@0");
    // The length shown in the row must equal formatTime of the song's byte count, and it must
    // differ from what zero bytes would show.
    const std::string length = other->displays->formatTime(88200 * 4);
    EXPECT_NE(length, other->displays->formatTime(0));
    const QTreeWidgetItem* row = other->songList->rowItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1).toStdString(), "B");
    EXPECT_EQ(row->text(2).toStdString(), length);
    const std::string title = other->windowTitle().toStdString();
    EXPECT_NE(title.find(" 1/1 B"), std::string::npos) << title;
}

TEST_F(EditCommandsTest, AFailedOrRefusedPasteLeavesBothTapesAsTheyWere)
{
    openSongs(w, "a.tap", {4000, 8000});
    EditWindow* other = makeWindow();
    openSongs(other, "b.tap", {400});
    select(w, {0});
    ASSERT_TRUE(trigger(w, C::Cut));
    // The cancelled confirmation must leave both tapes as they were, the cut song included.
    other->answers = {vbCancel};
    ASSERT_TRUE(trigger(other, C::PasteToTapeEnd));
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x4000 2x8000");

    // The clipboard's songs left with their tape: nothing is pasted.
    select(w, {0});
    ASSERT_TRUE(trigger(w, C::Cut));
    // The tape that holds the cut songs is closed and another is opened in its place.
    w->deck.tape.closeTapeFile();
    openSongs(w, "c.tap", {400});
    other->refreshCommands();
    // run instead of trigger, so the paste is tried even if its action is off. It must add
    // nothing.
    other->commands->run(C::PasteToTapeEnd);
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400");
}

TEST_F(EditCommandsTest, CancelInTheProgressDialogStopsTheTransferAndBothTapesStayAsTheyWere)
{
    // Four chunks of the transfer buffer, so the cancel comes half way.
    openSongs(w, "a.tap", {2000000});
    EditWindow* other = makeWindow();
    openSongs(other, "b.tap", {400});
    select(w, {0});
    ASSERT_TRUE(trigger(w, C::Cut));

    int ticks = 0;
    std::string counterShown;
    QTimer canceller;
    // The timer runs only when the event loop turns during the paste. ticks counts only the turns
    // with a visible progress dialog. On the second one the dialog is checked, its song counter is
    // read, Cancel is clicked and the timer stops, so ticks must end at exactly 2.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<frmProgress*>(top);
            if (progress && progress->isVisible() && ++ticks == 2) {
                EXPECT_EQ(progress->lblCaption->text().toStdString(), "Aを移動しています");
                EXPECT_FALSE(progress->cmdCancel->accessibleName().isEmpty());
                counterShown = progress->lblSongNo->text().toStdString();
                progress->cmdCancel->click();
                canceller.stop();
            }
        }
    });
    // Started before the paste so that it is already pending when the progress dialog comes up.
    canceller.start(0);
    ASSERT_TRUE(trigger(other, C::PasteToTapeEnd));
    EXPECT_EQ(ticks, 2);
    // Only one song is moving, so the song counter stays empty.
    EXPECT_EQ(counterShown, "");  // one song: no counter
    EXPECT_EQ(other->messages.back(), "キャンセルされました");
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400");
    EXPECT_EQ(markerList(other->deck), "A@0");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x2000000");
    // No progress dialog may stay visible after the cancel.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<frmProgress*>(top) && top->isVisible()) << "the progress dialog stayed";
    }
}

class SongDragTest : public EditCommandsTest {
protected:
    // A drag started on the row of marker `from` with the given rows selected.
    static void beginDrag(EditWindow* window, int from, const std::vector<int>& selected)
    {
        // A press and release on the row of marker from, 40 px right of the row's centre, then
        // beginDrag. beginDrag must give true, or the calling test stops here.
        select(window, selected);
        SongListView* list = window->lvwSongList;
        const QRect r = list->visualItemRect(list->topLevelItem(from));
        window->songList->lvwSongList_MouseDown(Qt::LeftButton, QPoint(r.center().x() + 40, r.center().y()));
        window->songList->lvwSongList_MouseUp();
        ASSERT_TRUE(window->songList->songDrag->beginDrag());
    }

    // The viewport point of the upper quarter of a row (a drop before it), or
    // below the last row.
    static QPoint before(EditWindow* window, int row)
    {
        // Past the last row, the point is 4 px below that row's bottom, which is a drop after the
        // end; this needs at least one row. Otherwise it is a quarter of the way down the row,
        // e.g. a row with top 40 and height 20 gives y 45.
        SongListView* list = window->lvwSongList;
        if (row >= list->topLevelItemCount()) {
            const QRect last = list->visualItemRect(list->topLevelItem(list->topLevelItemCount() - 1));
            return {last.center().x() + 40, last.bottom() + 4};
        }
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return {r.center().x() + 40, r.top() + r.height() / 4};
    }

    // Drags over the target list and drops there; true when the drop was taken.
    bool dropAt(EditWindow* target, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Only the song-list mime type is set. Which songs go is fixed by the drag that beginDrag
        // started.
        QMimeData data;
        data.setData(SongListDrag::mimeType(), QByteArray("t"));
        QWidget* viewport = target->lvwSongList->viewport();
        // Both actions are offered; the modifiers choose between a move and a copy.
        const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
        // Entering the target list must be accepted and must show its insert marker.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(target->picInsert->isVisible());
        // The move decides the drop. It is accepted exactly when the border marker is shown and
        // dropIndex() is not negative.
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
        const bool accepted = move.isAccepted();
        EXPECT_EQ(target->picBorder1->isVisible(), accepted);
        EXPECT_EQ(target->songList->songDrag->dropIndex() >= 0, accepted);
        if (accepted) {
            QDropEvent drop(at, actions, &data, Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport, &drop);
            EXPECT_TRUE(drop.isAccepted());
            EXPECT_FALSE(target->picInsert->isVisible());
            // The drop's work runs after the drag, so events are processed before the tape is
            // checked.
            QCoreApplication::processEvents();  // the drop's work runs after the drag
        } else {
            // Released where no drop may go: the platform cancels the drag.
            QDragLeaveEvent leave;
            QApplication::sendEvent(viewport, &leave);
            EXPECT_FALSE(target->picInsert->isVisible());
            // The insert markers of every window are hidden, because the source window shows one
            // too.
            SongListDrag::hideInsertMarkers(app->windows);
        }
        return accepted;
    }
};

TEST_F(SongDragTest, DraggingARowMovesItsSongWithinTheTapeExceptOntoItself)
{
    openSongs(w, "t.tap", {400, 800, 1200});
    w->show();
    QCoreApplication::processEvents();

    // A drag takes the clipboard over from a pending cut.
    select(w, {2});
    ASSERT_TRUE(trigger(w, C::Cut));
    beginDrag(w, 0, {0});
    EXPECT_FALSE(w->commands->action(C::PasteToTapeEnd)->isEnabled());
    EXPECT_TRUE(w->picInsert->isVisible());
    EXPECT_EQ(w->lblInsert->text().toStdString(), "001   A");
    // A before row 1 is right behind itself, and before row 0 is onto itself. Both are refused
    // without a message, and each refused drop needs a new beginDrag.
    EXPECT_FALSE(dropAt(w, before(w, 1)));  // right behind itself
    beginDrag(w, 0, {0});
    EXPECT_FALSE(dropAt(w, before(w, 0)));
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 2x800 3x1200");
    EXPECT_TRUE(w->messages.empty());

    beginDrag(w, 0, {0});
    // Row 3 is past the last row, so A moves behind C.
    ASSERT_TRUE(dropAt(w, before(w, 3)));
    EXPECT_EQ(w->messages.back(), "001   A を\r\n003   C の後に移動します。");
    EXPECT_EQ(audioRuns(w->deck.tape), "2x800 3x1200 1x400");
    undo(w);
    EXPECT_EQ(audioRuns(w->deck.tape), "1x400 2x800 3x1200");
}

TEST_F(SongDragTest, ADropBeforeAMarkOrAtTheEndOfARecordingTapeIsNotPossible)
{
    openSongs(w, "t.tap", {176400, 176400});
    // A mark at 1000 within A gives the rows A, mark, B. The list is read only after
    // refreshAfterChange.
    w->deck.markers.insertMarker(MARKER_MARK, 1000, false, false, true);
    w->deck.markers.refreshAfterChange();
    ASSERT_EQ(markerList(w->deck), "A@0 +@1000 B@176400");
    w->show();
    QCoreApplication::processEvents();
    beginDrag(w, 2, {2});
    // B may not be dropped just before the mark, so the markers stay the same.
    EXPECT_FALSE(dropAt(w, before(w, 1)));
    EXPECT_EQ(markerList(w->deck), "A@0 +@1000 B@176400");

    EditWindow* other = makeWindow();
    openSongs(other, "b.tap", {400});
    other->show();
    // other must be the recordable window before RecStart can record on it.
    app->windows.setRecordable(other);
    ASSERT_TRUE(trigger(other, C::RecStart));
    QCoreApplication::processEvents();
    beginDrag(w, 0, {0});
    // The end of a tape that is recording is refused as a drop target.
    EXPECT_FALSE(dropAt(other, before(other, other->deck.tape.numMarkers)));
    other->deck.recorder.abortRecording();
}

TEST_F(SongDragTest, DraggingToAnotherWindowMovesOrWithCtrlCopies)
{
    openSongs(w, "a.tap", {4000, 8000, 12000});
    EditWindow* other = makeWindow();
    openSongs(other, "b.tap", {400, 800});
    w->show();
    other->show();
    QCoreApplication::processEvents();

    beginDrag(w, 2, {2});
    // In another window the insert label names the source tape's file before the row.
    EXPECT_EQ(other->lblInsert->text().toStdString(), w->deck.tape.tapeFname + " 003   C");
    // With Ctrl, C is copied between other's A and B, and a.tap keeps all three songs.
    ASSERT_TRUE(dropAt(other, before(other, 1), Qt::ControlModifier));
    EXPECT_EQ(other->messages.back(),
              "003   C を\r\n" + other->deck.tape.tapeFname + " 001   Aと\r\n002   B の間にコピーします。");
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400 3x12000 2x800");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x4000 2x8000 3x12000");

    beginDrag(w, 1, {1});
    // With no modifier, B moves to the front of other and leaves a.tap. Undoing on both windows
    // gives back each tape as it was before this drag.
    ASSERT_TRUE(dropAt(other, before(other, 0)));
    EXPECT_EQ(audioRuns(other->deck.tape), "2x8000 1x400 3x12000 2x800");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x4000 3x12000");
    undo(other);
    undo(w);
    EXPECT_EQ(audioRuns(other->deck.tape), "1x400 3x12000 2x800");
    EXPECT_EQ(audioRuns(w->deck.tape), "1x4000 2x8000 3x12000");
}

}  // namespace
}  // namespace tavisto
