// WAV files and song names brought into a window through its commands and
// by dropping files on the song list, and the song list taken out.
#include "base/ansiText.h"
#include "tape/songListText.h"
#include "ui/editing/frmEditSongNames.h"
#include "ui/dialogs/frmInputBox.h"
#include "ui/window/frmMain.h"
#include "ui/dialogs/frmProgress.h"
#include "ui/editing/importCommands.h"
#include "ui/songlist/songListFileDrop.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"
#include "support/wavFiles.h"
#include "qtApp.h"
#include "scriptedWindow.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using test::pcmWav;
using test::soundAndSilence;
using test::whenShown;

constexpr int kRate = 8000;  // 16-bit stereo: 32000 bytes a second

using TestWindow = test::ScriptedWindow;

// Each test gets a fresh app with its own ini in a temp folder, a shown scripted window holding a
// new empty tape, and a queue of answers for the file name prompt.
class ImportCommandsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    TestWindow* w = nullptr;
    // Handed out in order to the file name prompt; once the queue is empty the prompt returns an
    // empty string, which the commands take as cancelled.
    std::deque<std::string> fileAnswers;

    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        app->settings.useAutoSongDelimiter = false;
        app->askFileName = [this](frmMain&, const std::string&, const std::string&, bool) {
            std::string answer = fileAnswers.empty() ? std::string() : fileAnswers.front();
            if (!fileAnswers.empty()) {
                fileAnswers.pop_front();
            }
            return answer;
        };
        w = new TestWindow(*app);
        // Registered in the app's window list, which TearDown walks to delete every window.
        app->windows.setRecordable(w);
        w->resize(640, 480);
        // Laid out, so the list has room for every row and a drag scrolls nothing.
        w->show();
        ASSERT_TRUE(w->deck.tape.newTapeFile(dir.file("t.tap")));
    }

    void TearDown() override
    {
        // Iterates over a copy, because deleting a window may change the app's list while the loop
        // runs.
        for (frmMain* each : std::vector<frmMain*>(app->windows.all())) {
            delete each;
        }
        // Flushes objects queued with deleteLater, so nothing from this test outlives its fixture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Writes a stereo 16-bit WAV of the given seconds of sound at kRate into the temp folder and
    // returns its path; one second is 32000 bytes of samples.
    std::string wav(const std::string& name, double seconds)
    {
        const std::string path = dir.file(name);
        test::writeFile(path, pcmWav(soundAndSilence({{true, seconds}}, 2, kRate), 2, kRate));
        return path;
    }

    // Songs A, B and C of one second each, a mark inside B.
    void threeSongs()
    {
        // The tape is new and empty, so the three files go in at index 0.
        ASSERT_TRUE(importFilesIntoWindow(*w, app->editServices(), {wav("A.wav", 1), wav("B.wav", 1), wav("C.wav", 1)}, 0, false));
        // The mark sits 3200 past the marker that starts B, so the list rows become A, B, m, C, as
        // the later checks expect.
        const int m = w->deck.markers.insertMarker(MARKER_MARK, w->deck.tape.markers[1].pos + 3200, false, false, true);
        w->deck.markers.setComment(m, "m");
        w->deck.markers.refreshAfterChange();
        // Cleared so each test counts only its own messages.
        w->messages.clear();
    }

    // Reads the comment of every marker, songs and the mark alike, in tape order; the tests
    // compare against this.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < w->deck.tape.numMarkers; ++i) {
            out.push_back(w->deck.markers.getComment(i));
        }
        return out;
    }

    QAction* command(CommandId id) const { return w->commands->action(id); }

    // A point at the row's horizontal centre, one pixel inside its top or bottom edge; the drop
    // code decides by which half of the row the pointer is in.
    QPoint rowPoint(int row, bool lowerHalf) const
    {
        const QRect r = w->lvwSongList->visualItemRect(w->lvwSongList->topLevelItem(row));
        return {r.center().x(), lowerHalf ? r.bottom() - 1 : r.top() + 1};
    }

    // A drag of files from a file manager over the list and, with drop, let go there.
    bool dragFiles(const std::vector<std::string>& files, const QPoint& at, bool drop)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& f : files) {
            urls << QUrl::fromLocalFile(QString::fromStdString(f));
        }
        data.setUrls(urls);
        QWidget* viewport = w->lvwSongList->viewport();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // A drag counts as accepted only when the move event is accepted as a copy; accepted with
        // any other action it counts as refused.
        const bool accepted = move.isAccepted() && move.dropAction() == Qt::CopyAction;
        if (drop) {
            QDropEvent dropEvent(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &dropEvent);
            // The import runs once the drop has returned.
            QCoreApplication::processEvents();
        }
        return accepted;
    }
};

TEST_F(ImportCommandsTest, TheImportCommandAppendsTheChosenFilesAndRemembersTheFirst)
{
    threeSongs();
    const std::string x = wav("x.wav", 1);
    const std::string y = wav("y.WAV", 2);
    // Scripts the next modal window, here the file dialog the Import command opens, before the
    // command is triggered.
    whenShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("CommonDialogImport"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Two quoted names in the name box choose both files at once; the directory set next makes
        // them resolve in the temp folder.
        name->setText(QStringLiteral("\"x.wav\" \"y.WAV\""));
        dialog->setDirectory(QString::fromStdString(dir.path()));
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(command(CommandId::Import)->isEnabled());
    command(CommandId::Import)->trigger();
    // The new files go after C, at the end of the tape.
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "m", "C", "x", "y"}));
    EXPECT_TRUE(w->messages.empty()) << w->messages.front();
    EXPECT_EQ(w->spoken.back(), "全て終了しました");
    std::string last;
    app->ini.readIniString("General", "LastImportFile", last);
    // Only the first chosen file is remembered, even with two chosen.
    EXPECT_EQ(last, x);
    // The tape holds audio now: its format is fixed.
    EXPECT_FALSE(command(CommandId::Format)->isEnabled());
    EXPECT_EQ(app->windows.current(), w);
    (void)y;
}

TEST_F(ImportCommandsTest, DroppedWavFilesGoBeforeTheSongUnderThePointerAfterAQuestion)
{
    threeSongs();
    // Rows: 0 A, 1 B, 2 m, 3 C. Where a drop inserts, by the half of the row under the pointer.
    SongListFileDrop& drop = *w->lvwSongList->fileDrop;
    struct Case {
        int row;
        bool lowerHalf;
        int index;
    } cases[] = {
        {0, false, 0}, {0, true, 1}, {1, false, 1},
        {1, true, -1},  // before the mark: not a place for songs
        {3, false, 3}, {3, true, 4},
    };
    // The index is a marker index counted over all rows, the mark included: the upper half of a
    // row inserts before it, the lower half after it, and the lower half of B is refused because
    // the next row is the mark, not a song.
    for (const Case& c : cases) {
        EXPECT_EQ(drop.dropIndexAt(rowPoint(c.row, c.lowerHalf)), c.index) << c.row << c.lowerHalf;
    }
    const QRect last = w->lvwSongList->visualItemRect(w->lvwSongList->topLevelItem(3));
    // A point below the last row appends, giving index 4, after C.
    EXPECT_EQ(drop.dropIndexAt(QPoint(last.center().x(), last.bottom() + 40)), 4);

    const std::string x = wav("x.wav", 1);
    const std::string y = wav("y.wav", 1);
    // The names follow the pointer; the insertion lines show only where a drop can go.
    EXPECT_FALSE(dragFiles({x, y}, rowPoint(1, true), false));
    EXPECT_FALSE(w->picInsert->isHidden());
    EXPECT_EQ(w->lblInsert->text().toStdString(), x + "\n" + y);
    EXPECT_TRUE(w->picBorder1->isHidden());
    EXPECT_TRUE(dragFiles({x, y}, rowPoint(1, false), false));
    EXPECT_FALSE(w->picBorder1->isHidden());
    EXPECT_FALSE(w->picBorder2->isHidden());
    const QRect row1 = w->lvwSongList->visualItemRect(w->lvwSongList->topLevelItem(1));
    // The line lies on the top edge of the row the files would go before.
    const int rowTop = w->lvwSongList->viewport()->mapTo(w->picBorder1->parentWidget(), row1.topLeft()).y();
    // The line straddles the row's top edge, compared in the coordinates of the line's parent
    // widget.
    EXPECT_LE(w->picBorder1->geometry().top(), rowTop);
    EXPECT_GE(w->picBorder1->geometry().bottom(), rowTop);
    QDragLeaveEvent leave;
    QApplication::sendEvent(w->lvwSongList->viewport(), &leave);
    // Leaving the list hides the names and both lines.
    EXPECT_TRUE(w->picInsert->isHidden() && w->picBorder1->isHidden() && w->picBorder2->isHidden());

    // The question asked before the import is answered with cancel, so nothing is read.
    w->answers = {vbCancel};
    EXPECT_TRUE(dragFiles({x, y}, rowPoint(1, false), true));
    EXPECT_TRUE(w->picInsert->isHidden());
    ASSERT_EQ(w->messages.size(), 1u);
    // The question names the first file followed by a word for the others, then the tape, then the
    // songs on either side of the place, 001 A and 002 B.
    EXPECT_EQ(w->messages[0], x + "その他 を\r\n" + dir.file("t.tap") + " 001   Aと\r\n002   B の間に読みこみます");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "m", "C"}));

    // With no answer queued the question goes through and both files are read in before B.
    EXPECT_TRUE(dragFiles({x, y}, rowPoint(1, false), true));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "x", "y", "B", "m", "C"}));
    // Column 1 of the list shows the new name at once.
    EXPECT_EQ(w->lvwSongList->topLevelItem(2)->text(1), QStringLiteral("y"));
    // One undo takes both files out.
    command(CommandId::Undo)->trigger();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "m", "C"}));
}

TEST_F(ImportCommandsTest, CancelInTheProgressDialogTakesTheWholeImportBack)
{
    threeSongs();
    // Kept to show at the end that the first file's audio went back out too.
    const double length = w->deck.tape.getTapeLength();
    // Three reads of the transfer buffer; cancel is pressed while the second file starts.
    const std::string first = wav("first.wav", 1);
    const std::string second = wav("second.wav", 40);
    // Runs on every spoken text; only the announcement of the second file, made while the progress
    // dialog is modal, presses its cancel.
    w->onSpeak = [&](const std::string& text) {
        if (text.find(second) != std::string::npos) {
            EXPECT_EQ(text, "2分の2 " + second + " を読み込んでいます エンターはキャンセル");
            auto* progress = qobject_cast<frmProgress*>(QApplication::activeModalWidget());
            ASSERT_NE(progress, nullptr);
            EXPECT_EQ(progress->lblCaption->text().toStdString(), second + " を読み込んでいます");
            EXPECT_EQ(progress->lblSongNo->text(), QStringLiteral("2 / 2"));
            progress->cmdCancel->click();
        }
    };
    // The import reports failure when cancelled, although the first file had already been read.
    EXPECT_FALSE(importFilesIntoWindow(*w, app->editServices(), {first, second}, 1, false));
    w->onSpeak = nullptr;
    // Exactly one message, the cancel notice.
    EXPECT_EQ(w->messages, std::vector<std::string>{"キャンセルされました"});
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "m", "C"}));
    EXPECT_EQ(w->deck.tape.getTapeLength(), length);
}

TEST_F(ImportCommandsTest, ABadFileIsRefusedWithItsHeaderErrorAndTheTapeStaysAsItWas)
{
    threeSongs();
    const double length = w->deck.tape.getTapeLength();
    const std::string bad = dir.file("bad.wav");
    // A header starting with RIFX instead of RIFF, and far too short for a WAV file.
    test::writeFile(bad, "RIFX....WAVEfmt ");
    // The good file comes first in the drop yet is not imported either: a refused file stops the
    // whole drop.
    EXPECT_TRUE(dragFiles({wav("good.wav", 1), bad}, rowPoint(0, false), true));
    ASSERT_EQ(w->messages.size(), 2u);  // the question, then the refusal
    EXPECT_EQ(w->messages[1], "WAVファイルではありません。（エラー1）");
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "m", "C"}));
    EXPECT_EQ(w->deck.tape.getTapeLength(), length);
    // The list still shows only its four rows.
    EXPECT_EQ(w->lvwSongList->topLevelItemCount(), 4);
}

TEST_F(ImportCommandsTest, ATapeFileDroppedOnTheListOpensInTheWindow)
{
    threeSongs();
    // The second window only creates this tape file and closes it again, so the drop opens a file
    // no window holds.
    TestWindow* other = new TestWindow(*app);
    ASSERT_TRUE(other->deck.tape.newTapeFile(dir.file("other.TAP")));
    other->deck.tape.closeTapeFile();
    // A tape file dropped on the song list replaces the window's tape instead of being imported.
    EXPECT_TRUE(dragFiles({dir.file("other.TAP")}, rowPoint(0, false), true));
    EXPECT_EQ(w->deck.tape.tapeFname, dir.file("other.TAP"));
    // The new tape has no markers at all.
    EXPECT_EQ(w->deck.tape.numMarkers, 0);

    // Without a tape the list takes no WAV files.
    w->deck.tape.closeTapeFile();
    // With no tape open the list refuses WAV files, and the refused drop must not fall through to
    // opening the WAV as a tape.
    EXPECT_FALSE(dragFiles({wav("x.wav", 1)}, QPoint(10, 10), true));
    EXPECT_TRUE(w->picInsert->isHidden());
    EXPECT_FALSE(w->deck.tape.fileOpened) << "a WAV file refused by the list went on to open as a tape";
}

TEST_F(ImportCommandsTest, AFileDroppedOnTheWindowOutsideTheListOpensAsItsTapeWhateverItsName)
{
    threeSongs();
    TestWindow* other = new TestWindow(*app);
    ASSERT_TRUE(other->deck.tape.newTapeFile(dir.file("radio.dat")));
    other->deck.tape.closeTapeFile();

    // A drag that carries only text is refused at the enter event.
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // A file that is no tape leaves the open tape alone.
    test::writeFile(dir.file("notes.txt"), "meeting notes\n");
    QMimeData notes;
    notes.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("notes.txt")))});
    // A local file URL is accepted on enter; only at the drop is the file found to be no tape.
    QDragEnterEvent enterNotes(QPoint(5, 5), Qt::CopyAction, &notes, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enterNotes);
    QDropEvent mistaken(QPointF(5, 5), Qt::CopyAction, &notes, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &mistaken);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->deck.tape.tapeFname, dir.file("t.tap"));
    EXPECT_TRUE(w->deck.tape.fileOpened);
    // The refusal is a single message, and t.tap stays open.
    EXPECT_EQ(w->messages, std::vector<std::string>{"このファイルはテープファイルではありません。"});

    QMimeData data;
    // The file has no tape extension, but it was written as a tape and the window opens it as one.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("radio.dat")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The window takes the drop as a copy even though a move was offered as well.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->deck.tape.tapeFname, dir.file("radio.dat"));
    EXPECT_EQ(w->deck.tape.numMarkers, 0);
}

TEST_F(ImportCommandsTest, SongNamesGoOutAndComeBackThroughClipboardAndFiles)
{
    threeSongs();
    command(CommandId::CopySongList)->trigger();
    // Copying puts on the clipboard the same text createSongList builds.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), createSongList(w->deck.markers));

    const std::string list = dir.file("list.txt");
    fileAnswers = {list};
    command(CommandId::WriteSongList)->trigger();
    // The written file ends with a line break after the last name, which the clipboard text lacks.
    EXPECT_EQ(test::readFile(list), createSongList(w->deck.markers) + "\r\n");

    // Fewer lines than songs, the last without its line break.
    QGuiApplication::clipboard()->setText(QStringLiteral("序曲\r\n第一楽章"));
    command(CommandId::PasteSongList)->trigger();
    // Lines go to songs in order, skipping the mark, and songs past the last line keep their
    // names.
    EXPECT_EQ(names(), (std::vector<std::string>{"序曲", "第一楽章", "m", "C"}));
    command(CommandId::Undo)->trigger();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "m", "C"}));

    // A list typed on Windows (CP932) with more lines than songs.
    const std::string cp932 = dir.file("names.txt");
    // toAnsi turns the text into the CP932 bytes a Windows editor would save; reading the file
    // converts them back.
    test::writeFile(cp932, toAnsi("一\r\n二\r\n三\r\n四\r\n"));
    fileAnswers = {cp932};
    command(CommandId::ReadSongList)->trigger();
    // The fourth line has no song left and is dropped; the mark again keeps its comment.
    EXPECT_EQ(names(), (std::vector<std::string>{"一", "二", "m", "三"}));
    EXPECT_EQ(w->lvwSongList->topLevelItem(3)->text(1), QStringLiteral("三"));

    // Cancelled dialogs change nothing.
    fileAnswers = {""};
    command(CommandId::ReadSongList)->trigger();
    EXPECT_EQ(names(), (std::vector<std::string>{"一", "二", "m", "三"}));
    // A cancelled read shows no message either.
    EXPECT_TRUE(w->messages.empty());
}

TEST_F(ImportCommandsTest, F2EditsTheSelectedNameOrComment)
{
    threeSongs();
    struct Case {
        int row;
        const char* prompt;
        const char* initial;
    } cases[] = {{1, "曲番:2", "B"}, {2, "マーク", "m"}};
    for (const Case& c : cases) {
        w->songList->selectMarkerRow(c.row);
        QString prompt, initial;
        whenShown([&](QWidget* modal) {
            auto* box = qobject_cast<frmInputBox*>(modal);
            ASSERT_NE(box, nullptr);
            prompt = box->Label1->text();
            initial = box->Text1->text();
            box->Text1->setText(QStringLiteral("新しい名前"));
            box->cmdOK->click();
        });
        // Run through the command table rather than a key press; the F2 binding itself is checked
        // after the loop.
        w->commands->run(CommandId::EditSelectedComment);
        EXPECT_EQ(prompt.toStdString(), c.prompt);
        EXPECT_EQ(initial.toStdString(), c.initial);
        EXPECT_EQ(w->deck.markers.getComment(c.row), "新しい名前");
    }
    EXPECT_EQ(command(CommandId::EditSelectedComment)->shortcut(), QKeySequence(Qt::Key_F2));

    // The popup's item edits the row the popup was opened on.
    w->songList->showPopup(3, true);
    // Hidden again so the modal box can open; the row the popup was opened on stays.
    w->mnuSongList->hide();
    w->songList->selectMarkerRow(0);
    whenShown([](QWidget* modal) {
        auto* box = static_cast<frmInputBox*>(modal);
        box->Text1->setText(QStringLiteral("C2"));
        box->cmdOK->click();
    });
    command(CommandId::EditComment)->trigger();
    EXPECT_EQ(w->deck.markers.getComment(3), "C2");

    // Two songs selected: said, and no box.
    w->songList->selectMarkerRow(0);
    // Adding row 3 to the selection makes two songs selected.
    w->lvwSongList->topLevelItem(3)->setSelected(true);
    w->commands->run(CommandId::EditSelectedComment);
    ASSERT_EQ(w->messages.size(), 1u);
    EXPECT_EQ(w->messages[0], "複数の曲が選択されています。一つだけ選択してください。");
}

TEST_F(ImportCommandsTest, BulkRenameNumbersTheSelectedSongsAndKeepsItsChoices)
{
    threeSongs();
    w->lvwSongList->clearSelection();
    w->lvwSongList->topLevelItem(1)->setSelected(true);
    w->lvwSongList->topLevelItem(2)->setSelected(true);  // the mark is no song
    w->lvwSongList->topLevelItem(3)->setSelected(true);
    whenShown([](QWidget* modal) {
        auto* dialog = qobject_cast<frmEditSongNames*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->cboOperation->setCurrentIndex(0);
        // Operation 0 with item 3 gives a three-digit number followed by the text, as the names
        // below show.
        dialog->cboItems->setCurrentIndex(3);
        dialog->txtText->setText(QStringLiteral("Live"));
        dialog->cmdOK->click();
    });
    command(CommandId::RenumberSongs)->trigger();
    // Numbering counts only songs, so the mark is skipped and C gets 002.
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "001Live", "m", "002Live"}));
    std::string label;
    app->ini.readIniString("EditSongNames", "Label", label);
    // The typed label is stored under EditSongNames for the next time.
    EXPECT_EQ(label, "Live");

    // Cancelling the dialog leaves every name as it was.
    whenShown([](QWidget* modal) { static_cast<frmEditSongNames*>(modal)->cmdCancel->click(); });
    command(CommandId::RenumberSongs)->trigger();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "001Live", "m", "002Live"}));
}

}  // namespace
}  // namespace tavisto
