/*
 * Drives whole main windows inside a TavistoApp: moving the recordable and current roles between
 * several windows, speech switches shared by all windows, new-tape naming and the history menu,
 * refusing a tape already open elsewhere, and saving on the last close what the next start reads.
 * It also covers command-line hand-over, timed and batch starts, and an end request during a long
 * operation. The fixture puts the program on a temporary ini with no reader. A queue of canned
 * answers replaces the file-name prompt, and each name the window proposes is recorded. TearDown
 * deletes the remaining windows and flushes deferred deletes while the program still exists.
 */
#include "base/lib.h"
#include "base/dateTime.h"
#include "ui/program/basMain.h"
#include "ui/window/frmMain.h"
#include "ui/program/programSwitches.h"
#include "ui/dialogs/frmMsgBox.h"
#include "ui/dialogs/frmProgress.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"
#include "qtApp.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace tavisto {
namespace {

using test::whenShown;

class FrmMainTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    // Answers are taken front first; once the queue is empty, every prompt gets an empty string,
    // which the window takes as a cancel.
    std::deque<std::string> fileAnswers;
    std::vector<std::string> proposals;

    void SetUp() override
    {
        test::ensureApplication();
        // Closing the last window in a test must not quit the application object that later tests
        // share.
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        // Each prompt records the proposed name before it answers, so tests can check where a new
        // tape would be suggested.
        app->askFileName = [this](frmMain&, const std::string&, const std::string& proposed, bool) {
            proposals.push_back(proposed);
            if (fileAnswers.empty()) {
                return std::string();
            }
            std::string answer = fileAnswers.front();
            fileAnswers.pop_front();
            return answer;
        };
    }

    void TearDown() override
    {
        // The loop runs over a copy, so it is unaffected if deleting a window changes
        // app->windows.
        for (frmMain* w : std::vector<frmMain*>(app->windows.all())) {
            delete w;
        }
        // Windows that closed themselves go now, before the program state they use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    frmMain* firstWindow()
    {
        auto* w = new frmMain(*app);
        // The first window is made recordable here; the tests create further windows through
        // addWindow.
        app->windows.setRecordable(w);
        return w;
    }

    std::string tape(const std::string& name) const { return dir.file(name); }
};

TEST_F(FrmMainTest, RolesPassToTheNextWindowWhenOneCloses)
{
    // A new window becomes current while the recordable role stays with a. SetRecordable is
    // disabled only on the recordable window.
    frmMain* a = firstWindow();
    frmMain* b = a->addWindow();
    frmMain* c = a->addWindow();
    EXPECT_EQ(app->windows.all().size(), 3u);
    EXPECT_EQ(app->windows.current(), c);
    EXPECT_EQ(app->windows.recordable(), a);
    EXPECT_FALSE(a->commands->action(CommandId::SetRecordable)->isEnabled());
    EXPECT_TRUE(b->commands->action(CommandId::SetRecordable)->isEnabled());

    b->mnuSetRecordable_Click();
    EXPECT_EQ(app->windows.recordable(), b);
    EXPECT_TRUE(a->commands->action(CommandId::SetRecordable)->isEnabled());

    // Once the recordable b has closed, a holds both roles again and its SetRecordable goes back
    // to disabled.
    b->close();  // the recordable one
    ASSERT_EQ(app->windows.all().size(), 2u);
    EXPECT_EQ(app->windows.recordable(), a);
    EXPECT_EQ(app->windows.current(), a);
    EXPECT_FALSE(a->commands->action(CommandId::SetRecordable)->isEnabled());
    (void)c;
}

TEST_F(FrmMainTest, SpeechSwitchesAreCheckedInEveryWindowAndInNewOnes)
{
    frmMain* a = firstWindow();
    frmMain* b = a->addWindow();
    // Triggering the action in one window sets the shared setting and checks the item in every
    // window. setVoiceMarkCommentAll does the same from outside. A window created later takes both
    // states from the settings.
    b->commands->action(CommandId::DoVoiceSongName)->trigger();
    EXPECT_TRUE(app->settings.doVoiceSongName);
    EXPECT_TRUE(a->commands->action(CommandId::DoVoiceSongName)->isChecked());
    EXPECT_FALSE(a->commands->action(CommandId::DoVoiceMarkComment)->isChecked());
    ProgramSwitches::setVoiceMarkCommentAll(*app, true);
    frmMain* c = b->addWindow();
    EXPECT_TRUE(c->commands->action(CommandId::DoVoiceSongName)->isChecked());
    EXPECT_TRUE(c->commands->action(CommandId::DoVoiceMarkComment)->isChecked());
    EXPECT_TRUE(a->commands->action(CommandId::DoVoiceMarkComment)->isChecked());
}

TEST_F(FrmMainTest, NewTapeIsProposedBesideTheCurrentOneAndHistoryFollows)
{
    frmMain* w = firstWindow();
    fileAnswers = {tape("one.tap")};
    // The answer creates and opens the tape, adds it to the history, and shows the clear-history
    // item.
    w->mnuNew_Click();
    ASSERT_TRUE(w->deck.tape.fileOpened);
    EXPECT_EQ(w->history.entries(), std::vector<std::string>{tape("one.tap")});
    EXPECT_TRUE(w->mnuClearHistory->isVisible());
    ASSERT_EQ(w->mnuHistory.size(), 1u);

    fileAnswers = {""};  // cancelled: the tape stays closed
    w->mnuNew_Click();
    // The name is proposed in the directory of the tape just closed.
    EXPECT_EQ(proposals.back(), dir.path() + "/無題");
    EXPECT_FALSE(w->deck.tape.fileOpened);

    // Index 0 with false reopens the history entry in this same window.
    w->mnuHistory_Click(0, false);
    EXPECT_TRUE(w->deck.tape.fileOpened);
    w->mnuClearHistory_Click();
    EXPECT_TRUE(w->mnuHistory.empty());
    EXPECT_FALSE(w->mnuClearHistory->isVisible());
}

TEST_F(FrmMainTest, TheFirstNewTapeIsProposedInTheDocumentsFolderAndGetsItsExtension)
{
    frmMain* w = firstWindow();
    // A name with no extension gets .tap. A name with another extension after a dot is kept as
    // typed. A name whose only dot is the leading one still gets .tap.
    const struct {
        std::string typed;
        std::string created;
    } cases[] = {
        {tape("talk"), tape("talk.tap")},
        {tape("news.tap"), tape("news.tap")},
        {tape("radio.show.2026"), tape("radio.show.2026")},  // an extension of the user's own
        {tape(".hidden"), tape(".hidden.tap")},
    };
    for (const auto& c : cases) {
        // With the tape closed and its name cleared there is no current directory, so the proposal
        // falls back to the documents folder.
        w->mnuClose_Click();
        w->deck.tape.tapeFname.clear();
        proposals.clear();
        fileAnswers = {c.typed};
        w->mnuNew_Click();
        ASSERT_EQ(proposals.size(), 1u);
        EXPECT_EQ(proposals[0], getMyDocumentsFolder() + "/無題");
        EXPECT_TRUE(w->deck.tape.fileOpened) << c.typed;
        EXPECT_EQ(w->deck.tape.tapeFname, c.created);
        EXPECT_TRUE(std::filesystem::exists(c.created)) << c.created;
    }
}

TEST_F(FrmMainTest, CtrlClickOnHistoryOpensInANewWindowThatInheritsTheHistory)
{
    frmMain* w = firstWindow();
    fileAnswers = {tape("a.tap"), tape("b.tap")};
    w->mnuNew_Click();
    // The history then lists b.tap before a.tap, so index 1 below is a.tap.
    w->mnuNew_Click();  // closes a.tap, creates b.tap
    ASSERT_EQ(w->history.entries().size(), 2u);

    w->mnuHistory_Click(1, true);  // a.tap in a new window
    ASSERT_EQ(app->windows.all().size(), 2u);
    frmMain* n = app->windows.all()[1];
    EXPECT_TRUE(n->deck.tape.fileOpened);
    EXPECT_EQ(n->deck.tape.tapeFname, tape("a.tap"));
    EXPECT_EQ(w->deck.tape.tapeFname, tape("b.tap"));
    // Opening a.tap from the history moves it to the front of the old window's history, while the
    // new window starts with a copy of that history.
    EXPECT_EQ(w->history.entries().front(), tape("a.tap"));
    EXPECT_EQ(n->history.entries(), (std::vector<std::string>{tape("a.tap"), tape("b.tap")}));
    // The lookup finds the window even though the name is given in different letter case.
    EXPECT_EQ(app->windows.findByTape(tape("A.TAP")), n);
}

TEST_F(FrmMainTest, ATapeOpenElsewhereIsRefusedAndTheWindowStaysUsable)
{
    frmMain* w = firstWindow();
    fileAnswers = {tape("a.tap")};
    w->mnuNew_Click();
    frmMain* other = w->addWindow();
    QString shown;
    // The hook clicks OK on the next box shown, so the modal message does not block the test.
    whenShown([&](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(other->deck.tape.openTapeFile(tape("a.tap"), false));
    EXPECT_EQ(shown.toStdString(), "このテープファイル " + tape("a.tap") + " は別のウインドウで既に開かれています。");
    EXPECT_FALSE(other->deck.tape.fileOpened);
    fileAnswers = {tape("b.tap")};
    other->mnuNew_Click();
    EXPECT_TRUE(other->deck.tape.fileOpened);
}

TEST_F(FrmMainTest, ClosingTheLastWindowSavesWhatTheNextStartReads)
{
    frmMain* w = firstWindow();
    fileAnswers = {tape("kept.tap")};
    w->mnuNew_Click();
    // The auto-name label, the reader choice and the fast-play rate are all changed before the
    // close, so the new start can show that each was saved.
    w->deck.markers.setAutoNameLabel("朝のニュース");
    app->voice.setReaderSetting(readerEspeak);
    app->settings.fastPlayRate = 6;
    w->close();
    EXPECT_TRUE(app->windows.all().empty());

    // A second TavistoApp on the same ini stands in for the next start. General settings and the
    // reader are loaded explicitly, but the new window reads the history and the auto-name label
    // on its own.
    TavistoApp next(dir.file("Tavisto.ini"));
    loadGeneralSettings(next.ini, next.settings, nullptr, nullptr);
    EXPECT_EQ(next.settings.fastPlayRate, 6);
    next.voice.loadReaderSetting(next.ini);
    EXPECT_EQ(next.voice.readerSetting(), readerEspeak);
    // Set back to none so the new window does not speak.
    next.voice.setReaderSetting(readerNone);
    auto* again = new frmMain(next);
    EXPECT_EQ(again->history.entries(), std::vector<std::string>{tape("kept.tap")});
    EXPECT_EQ(again->deck.tape.autoNameLabel, "朝のニュース");
    // An empty command line reopens the last tape.
    processCommandLine(next, "", again, dir.path());  // reopens the last tape
    EXPECT_TRUE(again->deck.tape.fileOpened);
    EXPECT_EQ(again->deck.tape.tapeFname, tape("kept.tap"));
    delete again;
}

// Hibernation and standby exclude each other; a hand-edited file with both
// comes up with hibernation alone, in the menus and in the file saved at exit.
TEST_F(FrmMainTest, ASettingsFileWithHibernateAndStandbyLoadsWithHibernateAlone)
{
    test::writeFile(dir.file("Tavisto.ini"), "[General]\nUseHibernate=True\nUseSuspend=True\n");
    TavistoApp started(dir.file("Tavisto.ini"));
    loadGeneralSettings(started.ini, started.settings, nullptr, nullptr);
    started.voice.setReaderSetting(readerNone);
    // The window shows hibernate checked and suspend not, and its close writes UseSuspend=False.
    auto* w = new frmMain(started);
    const auto checked = [w](const char* name) {
        return w->findChild<QAction*>(QString::fromLatin1(name))->isChecked();
    };
    EXPECT_TRUE(checked("mnuHibernate"));
    EXPECT_FALSE(checked("mnuSuspend"));
    w->close();
    const std::string saved = test::readFile(dir.file("Tavisto.ini"));
    EXPECT_NE(saved.find("UseHibernate=True"), std::string::npos) << saved;
    EXPECT_NE(saved.find("UseSuspend=False"), std::string::npos) << saved;
    // The closed window is deleted later. It has to go before the local TavistoApp it uses is
    // destroyed at the end of this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FrmMainTest, AHandOverNamingAnOpenTapeTargetsItsWindowWithoutReopening)
{
    frmMain* w = firstWindow();
    // The relative name is resolved against the given directory. 44100 bytes per second = 22050 Hz
    // × 1 channel × 2 bytes per sample.
    processCommandLine(*app, "-f -sr 22 -ch mono first.tap", w, dir.path());
    ASSERT_TRUE(w->deck.tape.fileOpened);
    EXPECT_EQ(w->deck.tape.format.nSamplesPerSec, 22050);
    EXPECT_EQ(w->deck.tape.format.nChannels, 1);
    EXPECT_EQ(w->deck.tape.format.nAvgBytesPerSec, 44100);

    // The path differs only in case and is given with no window and another working directory. It
    // still targets w: no window is added, the label is applied, and the header is marked
    // modified, with no reopen.
    processCommandLine(*app, "-an Label " + tape("FIRST.tap"), nullptr, "/elsewhere");
    EXPECT_EQ(app->windows.all().size(), 1u);
    EXPECT_EQ(w->deck.tape.autoNameLabel, "Label");
    EXPECT_TRUE(w->deck.tape.headerIsModified);

    // A tape that is not open anywhere gets a window of its own.
    processCommandLine(*app, "-f second.tap", nullptr, dir.path());
    ASSERT_EQ(app->windows.all().size(), 2u);
    EXPECT_EQ(app->windows.all()[1]->deck.tape.tapeFname, tape("second.tap"));
    EXPECT_TRUE(app->windows.all()[1]->deck.tape.fileOpened);

    EXPECT_FALSE(w->mnuDebug->menuAction()->isVisible());
    // -d shows the debug menu in every window, including the ones that already existed.
    processCommandLine(*app, "-d", nullptr, dir.path());  // an empty window, and the debug menus
    EXPECT_EQ(app->windows.all().size(), 3u);
    EXPECT_FALSE(app->windows.all()[2]->deck.tape.fileOpened);
    for (frmMain* each : app->windows.all()) {
        EXPECT_TRUE(each->mnuDebug->menuAction()->isVisible());
    }
}

TEST_F(FrmMainTest, TimedStartWithoutATapeSaysSoAndBatchExportClosesTheWindow)
{
    frmMain* w = firstWindow();
    const double now = makeDate({2026, 12, 13, 10, 0, 20});
    // The clock is fixed so the stop time of the timed recording below can be computed exactly.
    app->clock = [now] { return now; };
    QString shown;
    whenShown([&](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    // Without a tape the timed start is refused and only a box is shown, yet recStartMode is still
    // left at 1.
    processCommandLine(*app, "-r 1:30", w, dir.path());
    EXPECT_EQ(shown, QStringLiteral("自動録音開始をしようとしましたが、テープファイルが開かれていません。"));
    EXPECT_FALSE(w->deck.recorder.recording());
    EXPECT_EQ(app->timers.simple.recStartMode, 1);

    processCommandLine(*app, "-f -r 90 timed.tap", nullptr, dir.path());
    frmMain* timed = app->windows.findByTape(tape("timed.tap"));
    ASSERT_NE(timed, nullptr);
    // The window that takes the timed tape becomes the recordable one.
    EXPECT_EQ(app->windows.recordable(), timed);
    ASSERT_TRUE(timed->deck.recorder.recording());
    // The hour of the earlier -r 1:30 does not stay.
    EXPECT_EQ(timed->deck.recorder.recStopDateRounded(), toTimerMinutes(now) + 91);
    EXPECT_EQ(app->timers.timerRecordingKind, byStartOption);
    // Recording is aborted so it does not carry into the export step.
    timed->deck.recorder.abortRecording();

    int exported = 0;
    // The export is replaced with a counter, so only the call itself is checked.
    app->runExport = [&](frmMain&, bool) { ++exported; };
    const std::size_t before = app->windows.all().size();
    processCommandLine(*app, "-f -export mp3 export.tap", nullptr, dir.path());
    EXPECT_EQ(exported, 1);
    EXPECT_EQ(app->windows.all().size(), before);  // its window closed again
    EXPECT_EQ(app->settings.exportFormat, 1);
}

// A signal arrives while a long operation lets events run: the operation is
// aborted, boxes asked afterwards take the declined answer at once, and the
// program's end closes the window and saves.
TEST_F(FrmMainTest, AnEndRequestAbortsTheOperationAndDeclinesEveryBox)
{
    frmMain* w = firstWindow();
    fileAnswers = {tape("ending.tap")};
    w->mnuNew_Click();
    // The undo bracket opens before the operation and closes with its result, so a run that ends
    // false is reported as "close failed".
    frmProgress progress(app->voice, w->messages());
    std::vector<std::string> bracket;
    progress.setUndoBracket([&] { bracket.push_back("open"); },
                            [&](bool ok) { bracket.push_back(ok ? "close ok" : "close failed"); });
    std::vector<int> answers;
    progress.setOperation(frmProgress::importFiles, [&](frmProgress& p) {
        for (int chunk = 0; chunk < 1000 && !p.aborted(); ++chunk) {
            if (chunk == 3) {
                // The end request is queued and runs inside processEvents, that is, in the middle
                // of the operation, which then sees aborted() and stops looping.
                QTimer::singleShot(0, [&] { app->requestEnd(); });
            }
            QCoreApplication::processEvents();
        }
        // Once the end is requested, each box returns its declining answer at once: No, Cancel and
        // OK for these three styles.
        for (const int style : {vbYesNo, vbYesNoCancel, vbOKOnly}) {
            answers.push_back(w->myMsgBox("続けますか？", style, ""));
        }
        return !p.aborted();
    });
    progress.exec();
    EXPECT_TRUE(app->ending);
    EXPECT_TRUE(progress.aborted());
    EXPECT_EQ(bracket, (std::vector<std::string>{"open", "close failed"}));
    EXPECT_EQ(answers, (std::vector<int>{vbNo, vbCancel, vbOK}));

    // The start-up code's part: outside every handler, end in order.
    app->windows.closeAll();
    // Closing every window writes the open tape into the ini as LastTapeFile.
    EXPECT_TRUE(app->windows.all().empty());
    EXPECT_NE(test::readFile(dir.file("Tavisto.ini")).find("LastTapeFile=" + tape("ending.tap")), std::string::npos);
    // Event loops work again for the tests after this one.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
}

}  // namespace
}  // namespace tavisto
