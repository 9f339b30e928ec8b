/*
 * Drives the export dialog against a window whose tape holds three songs. It checks what the
 * dialog offers for the tape's sample format and for the writers present, what it speaks on focus,
 * the settings it stores, and the files it writes into a fresh output folder. Each test scripts
 * the shown dialog through whenShown, then calls showDialog with a window's deck and a recording
 * message port; showDialog returns true only when an export ran through. The fixture sets the
 * export folder and export type 2 before any dialog is built. The last tests route exports through
 * the command line handling and the app's export queue, with runExport pointed at the test's
 * dialog.
 */
#include "edit/exportFormats.h"
#include "tape/markers.h"
#include "ui/program/basMain.h"
#include "ui/export/frmExport.h"
#include "ui/window/frmMain.h"
#include "ui/program/tavistoApp.h"

#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/songTape.h"
#include "support/tempDir.h"
#include "qtApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tavisto {
namespace {

using test::whenShown;

class FrmExportTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<TavistoApp> app;
    test::RecordingSpeechPort speech;
    test::RecordingMessagePort messages;
    // Declared after dir, so the temp folder exists before these paths are built from it.
    std::string out = dir.file("out");
    std::string tapePath = dir.file("songs.tap");
    frmMain* w = nullptr;

    void SetUp() override
    {
        test::ensureApplication();
        QApplication::setQuitOnLastWindowClosed(false);
        app = std::make_unique<TavistoApp>(dir.file("Tavisto.ini"));
        app->voice.setReaderSetting(readerNone);
        // The folder must be new and empty: several tests check it stays empty or holds exactly
        // the exported names.
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        app->settings.exportFolder = out;
        // Type 2 is the all-songs choice, as the first test's optAllSongs and its stored value
        // show.
        app->settings.exportType = 2;
        // Three songs named a, b and c; the last one's 300000 reappears in the size of c.wav
        // checked below.
        ASSERT_TRUE(test::writeSongTape(tapePath, {{100000, "a"}, {200000, "b"}, {300000, "c"}}));
        w = new frmMain(*app);
        app->windows.setRecordable(w);
        ASSERT_TRUE(w->deck.tape.openTapeFile(tapePath, false));
    }

    void TearDown() override
    {
        for (frmMain* m : std::vector<frmMain*>(app->windows.all())) {
            delete m;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Checks for a file directly inside the output folder.
    bool exists(const std::string& name) const { return std::filesystem::exists(out + "/" + name); }
};

TEST_F(FrmExportTest, ShowsTheSettingsOffersOnlyWhatCanBeWrittenAndStoresTheChoicesOnClose)
{
    // Overwrite setting 2 shows as the skip option, export type 1 as the playlist option.
    app->settings.exportOverWrite = 2;
    app->settings.exportType = 1;
    app->settings.exportFormat = EXPORT_WMA;
    app->settings.wmaBitRate = 48;  // as near to 32 as to 64: the first
    app->settings.addSongNoOnExport = true;
    frmExport dialog(app->settings, speech);
    whenShown([&](QWidget*) {
        EXPECT_EQ(dialog.txtDestination->text().toStdString(), out);
        EXPECT_TRUE(dialog.optSkip->isChecked());
        EXPECT_TRUE(dialog.optSongsInPlayList->isChecked());
        EXPECT_TRUE(dialog.chkAddSongNo->isChecked());
        EXPECT_FALSE(dialog.chkAutoDelete->isChecked());
        EXPECT_EQ(dialog.cboWMABitRate->currentText(), QStringLiteral("32"));
        EXPECT_FALSE(dialog.cmdMP3->isEnabled());  // with WMA chosen
        for (int code : {EXPORT_MP3, EXPORT_WMA}) {
            QRadioButton* b = code == EXPORT_MP3 ? dialog.optMP3 : dialog.optWMA;
            // A format button is enabled exactly when its writer exists, and a disabled one
            // carries a description saying why.
            EXPECT_EQ(b->isEnabled(), exportFormatInfo(code).write != nullptr);
            EXPECT_EQ(b->accessibleDescription().isEmpty(), b->isEnabled());
        }
        EXPECT_TRUE(dialog.optWMA->isChecked());
        EXPECT_TRUE(dialog.cboWMABitRate->isEnabled());
        // Changes made before Cancel; they are stored anyway, because the dialog stores its
        // choices on close.
        dialog.txtDestination->setText(QStringLiteral("/elsewhere"));
        dialog.optAllSongs->setChecked(true);
        dialog.cmdCancel->click();
    });
    // Cancel makes showDialog return false, and nothing is written.
    EXPECT_FALSE(dialog.showDialog(w->deck, messages, false));
    EXPECT_EQ(app->settings.exportFolder, "/elsewhere");
    // The all-songs option picked before Cancel is stored as 2.
    EXPECT_EQ(app->settings.exportType, 2);
    EXPECT_EQ(app->settings.exportFormat, EXPORT_WMA);
    EXPECT_EQ(app->settings.wmaBitRate, 32);
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// A format the writer would refuse for this tape is not offered: WMA takes
// 16-bit PCM only, MP3 any PCM; each refusal says why.
TEST_F(FrmExportTest, OffersOnlyTheFormatsTheTapesSamplesCanBeWrittenIn)
{
    const WaveFormat original = w->deck.tape.format;
    const struct {
        std::int16_t tag;
        std::int16_t bits;
        bool mp3;
        bool wma;
    } cases[] = {
        {WAVE_FORMAT_PCM, 16, true, true},
        {WAVE_FORMAT_PCM, 8, true, false},
        {WAVE_FORMAT_IMA_ADPCM, 4, false, false},
    };
    for (const auto& c : cases) {
        // The format changes before the dialog is built, and the dialog shows it only later.
        w->deck.tape.format.wFormatTag = c.tag;
        w->deck.tape.format.wBitsPerSample = c.bits;
        app->settings.exportFormat = EXPORT_WMA;
        frmExport dialog(app->settings, speech);
        whenShown([&](QWidget*) {
            // A button needs both the tape's format and its writer; a missing writer disables it
            // whatever the tape.
            EXPECT_EQ(dialog.optMP3->isEnabled(), c.mp3 && exportFormatInfo(EXPORT_MP3).write) << c.bits;
            EXPECT_EQ(dialog.optWMA->isEnabled(), c.wma && exportFormatInfo(EXPORT_WMA).write) << c.bits;
            EXPECT_EQ(dialog.optWMA->accessibleDescription().isEmpty(), dialog.optWMA->isEnabled()) << c.bits;
            // A stored WMA choice the tape cannot take falls back to WAV.
            EXPECT_EQ(dialog.optWAV->isChecked(), !dialog.optWMA->isEnabled()) << c.bits;
            dialog.cmdCancel->click();
        });
        dialog.showDialog(w->deck, messages, false);
    }
    // The tape's format is put back for the rest of the test.
    w->deck.tape.format = original;
}

// cmdMP3 is there for MP3 only and opens the MP3 settings for the tape's
// rate; the export then writes MP3 files with them.
TEST_F(FrmExportTest, Mp3SettingsOpenFromTheDialogAndTheExportUsesThem)
{
    app->settings.exportFormat = EXPORT_MP3;
    app->settings.mp3BitRate = 100;
    frmExport dialog(app->settings, speech);
    bool enabledForMp3 = false, enabledForWav = true;
    whenShown([&](QWidget*) {
        enabledForMp3 = dialog.cmdMP3->isEnabled();
        // Scripts the MP3 settings dialog that cmdMP3 opens; accept is queued so it lands once
        // that dialog's own loop runs.
        whenShown([](QWidget* mp3) {
            EXPECT_EQ(mp3->objectName(), QStringLiteral("frmMP3"));
            QMetaObject::invokeMethod(mp3, "accept", Qt::QueuedConnection);
        });
        dialog.cmdMP3->click();
        // Switching to WAV disables cmdMP3 and switching back to MP3 enables it again before OK.
        dialog.optWAV->setChecked(true);
        enabledForWav = dialog.cmdMP3->isEnabled();
        dialog.optMP3->setChecked(true);
        dialog.cmdOK->click();
    });
    EXPECT_TRUE(dialog.showDialog(w->deck, messages, false));
    EXPECT_TRUE(enabledForMp3);
    EXPECT_FALSE(enabledForWav);
    EXPECT_EQ(app->settings.mp3BitRate, 96);  // the nearest the tape's rate offers, stored by OK
    // One MP3 file per song, written with the stored settings.
    EXPECT_TRUE(exists("a.mp3") && exists("b.mp3") && exists("c.mp3"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FrmExportTest, TheSmallestWmaRatesSayWhatTheyWrite)
{
    app->settings.exportFormat = EXPORT_WMA;
    app->settings.wmaBitRate = 6;
    frmExport dialog(app->settings, speech);
    whenShown([&](QWidget*) {
        speech.focusSpoken.clear();
        // Focus with a tab reason, the way a keyboard user arrives, is what makes the dialog
        // speak.
        dialog.cboWMABitRate->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_FALSE(speech.focusSpoken.empty());
        // For the smallest rate the spoken text adds what the file is actually written with.
        EXPECT_EQ(speech.focusSpoken.back(), "ビットレートの選択 6ケービーピーエス モノラル24ケービーピーエス、8000ヘルツで作成");
        dialog.cmdCancel->click();
    });
    dialog.showDialog(w->deck, messages, false);
}

// FLAC and Opus sit beside the others with their settings, which OK
// stores; each list speaks its group and value on focus.
TEST_F(FrmExportTest, FlacAndOpusAreOfferedWithTheirSettings)
{
    app->settings.exportFormat = EXPORT_OPUS;
    app->settings.opusBitRate = 100;
    app->settings.flacCompressionLevel = 7;
    frmExport dialog(app->settings, speech);
    whenShown([&](QWidget*) {
        EXPECT_TRUE(dialog.optOpus->isChecked());
        EXPECT_TRUE(dialog.cboOpusBitRate->isEnabled());
        // The stored 100 shows as 96, and the Opus list is enabled only while Opus is chosen.
        EXPECT_EQ(dialog.cboOpusBitRate->currentText(), QStringLiteral("96"));
        EXPECT_FALSE(dialog.cboFLACLevel->isEnabled());
        EXPECT_EQ(dialog.cboFLACLevel->currentText(), QStringLiteral("7"));
        speech.focusSpoken.clear();
        dialog.cboOpusBitRate->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_FALSE(speech.focusSpoken.empty());
        EXPECT_EQ(speech.focusSpoken.back(), "ビットレートの選択 96ケービーピーエス");

        dialog.optFLAC->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The radio button speaks its group, its label and whether it is checked.
        EXPECT_EQ(speech.focusSpoken.back(), "出力形式の切り替え FLAC チェックなし");
        dialog.optFLAC->setChecked(true);
        EXPECT_FALSE(dialog.cboOpusBitRate->isEnabled());
        ASSERT_TRUE(dialog.cboFLACLevel->isEnabled());
        dialog.cboFLACLevel->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(speech.focusSpoken.back(), "圧縮レベルの選択 7");
        speech.spoken.clear();
        // Choosing another item speaks it through spoken, not focusSpoken.
        dialog.cboFLACLevel->setCurrentIndex(dialog.cboFLACLevel->count() - 1);
        ASSERT_FALSE(speech.spoken.empty());
        EXPECT_EQ(speech.spoken.back(), "8 (小さい)");
        for (QWidget* c : {static_cast<QWidget*>(dialog.optFLAC), static_cast<QWidget*>(dialog.cboFLACLevel),
                           static_cast<QWidget*>(dialog.optOpus), static_cast<QWidget*>(dialog.cboOpusBitRate)}) {
            EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
        }
        dialog.cmdOK->click();
    });
    EXPECT_TRUE(dialog.showDialog(w->deck, messages, false));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.size();
    EXPECT_EQ(app->settings.exportFormat, EXPORT_FLAC);
    EXPECT_EQ(app->settings.flacCompressionLevel, 8);
    // The Opus rate is stored as 96 although FLAC was chosen, so each list's shown value is kept.
    EXPECT_EQ(app->settings.opusBitRate, 96);
    EXPECT_TRUE(exists("a.flac") && exists("b.flac") && exists("c.flac"));
}

// An ADPCM tape is no input for MP3 and WMA, but FLAC and Opus take the PCM
// it decodes to; the Opus list says what a mono tape gets.
TEST_F(FrmExportTest, AnAdpcmMonoTapeMayBecomeFlacOrOpus)
{
    WaveFormat& f = w->deck.tape.format;
    const WaveFormat saved = f;  // only the dialog sees the change
    // An IMA ADPCM mono tape: MP3 and WMA must be refused while FLAC and Opus stay open.
    f.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    f.nChannels = 1;
    app->settings.exportFormat = EXPORT_MP3;
    frmExport dialog(app->settings, speech);
    whenShown([&](QWidget*) {
        EXPECT_FALSE(dialog.optMP3->isEnabled());
        EXPECT_FALSE(dialog.optWMA->isEnabled());
        EXPECT_TRUE(dialog.optFLAC->isEnabled());
        EXPECT_TRUE(dialog.optOpus->isEnabled());
        // The stored MP3 choice falls back to WAV.
        EXPECT_TRUE(dialog.optWAV->isChecked());
        dialog.optOpus->setChecked(true);
        speech.focusSpoken.clear();
        dialog.cboOpusBitRate->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_FALSE(speech.focusSpoken.empty());
        // The Opus list's description is spoken after its name and value.
        EXPECT_EQ(speech.focusSpoken.back(), "ビットレートの選択 96ケービーピーエス モノラルのテープは48ケービーピーエスで作成");
        EXPECT_EQ(dialog.cboOpusBitRate->accessibleDescription(), QStringLiteral("モノラルのテープは48ケービーピーエスで作成"));
        dialog.cmdCancel->click();
    });
    dialog.showDialog(w->deck, messages, false);
    f = saved;
    // The choice made before Cancel is stored, so Opus becomes the stored format.
    EXPECT_EQ(app->settings.exportFormat, EXPORT_OPUS);
}

TEST_F(FrmExportTest, AutomaticExportPressesOkByItselfAndWritesEverySong)
{
    // remove then mkdir leaves out as an empty directory; the mkdir result goes unchecked.
    std::filesystem::remove(out);
    ::mkdir(out.c_str(), 0755);
    frmExport dialog(app->settings, speech);
    app->settings.autoDeleteOnExport = true;  // no question when nobody is there
    // With automatic true the dialog presses OK itself and returns once the export is done, with
    // no script.
    EXPECT_TRUE(dialog.showDialog(w->deck, messages, true));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(exists("a.wav") && exists("b.wav") && exists("c.wav"));
    // The last song's file holds the 300000 from its tape spec plus 58 more bytes.
    EXPECT_EQ(std::filesystem::file_size(out + "/c.wav"), 58u + 300000u);
    // Auto delete took the exported songs out of the tape, leaving no markers.
    EXPECT_EQ(w->deck.tape.numMarkers, 0);
    EXPECT_FALSE(dialog.isVisible());
    // After an export the cancel button is captioned as close and OK is enabled again.
    EXPECT_EQ(dialog.cmdCancel->text(), QStringLiteral("閉じる"));
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    ASSERT_FALSE(speech.spoken.empty());
    EXPECT_EQ(speech.spoken.back(), "全て終了しました");
}

TEST_F(FrmExportTest, CancelWhileBusyStopsTheExportAndGivesBackTheTape)
{
    app->settings.autoDeleteOnExport = true;
    frmExport dialog(app->settings, speech);
    // Answers the delete-after-export question with OK, so the export goes ahead.
    messages.answers = {vbOK};  // yes, delete after export
    bool busy = false, okEnabled = true;
    QString cancelCaption;
    whenShown([&](QWidget*) {
        // Runs from the first progress report, while the export is busy.
        QTimer::singleShot(0, [&] {
            // State read while busy, before cancel is pressed.
            busy = dialog.busy();
            okEnabled = dialog.cmdOK->isEnabled();
            cancelCaption = dialog.cmdCancel->text();
            dialog.cmdCancel->click();
        });
        // OK starts the export inside the modal dialog; the zero timer fires from the event
        // processing it does while busy.
        dialog.cmdOK->click();
    });
    EXPECT_FALSE(dialog.showDialog(w->deck, messages, false));
    EXPECT_TRUE(busy);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(cancelCaption, QStringLiteral("中断"));
    // First the question, then the notice that the export was interrupted.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "「作成後にテープファイルから曲を削除」がチェックされています。よろしいでしょうか。");
    // The question is checked with the message style the dialog passes.
    EXPECT_EQ(messages.shown[0].style, 305);
    EXPECT_EQ(messages.shown[1].text, "中断されました");
    // No file remains and the tape keeps all three songs, so the delete after export never ran.
    EXPECT_TRUE(std::filesystem::is_empty(out));
    EXPECT_EQ(w->deck.tape.numMarkers, 3);
}

TEST_F(FrmExportTest, EveryControlHasANameAndSpeaksItsGroupOnFocus)
{
    frmExport dialog(app->settings, speech);
    struct Case {
        QWidget* control;
        std::string spoken;
    };
    whenShown([&](QWidget*) {
        // Built while the dialog is shown; the destination's spoken text ends with out.
        const Case cases[] = {
            {dialog.optAllSongs, "WAV/MP3/WMAファイルの作成の切り替え 全ての曲 チェック"},
            {dialog.optWAV, "出力形式の切り替え WAV チェック"},
            {dialog.optForce, "上書き処理の切り替え 常に上書き チェックなし"},
            {dialog.txtDestination, "出力先フォルダの文字入力 " + out},
            {dialog.chkAddSongNo, "ファイル名の先頭に曲番を付加する チェックなし"},
            {dialog.cmdBrowse, "参照(B)"},
        };
        for (const Case& c : cases) {
            speech.focusSpoken.clear();
            // Each control takes focus with a tab reason and must speak its group, label and
            // state.
            c.control->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_FALSE(speech.focusSpoken.empty()) << c.spoken;
            EXPECT_EQ(speech.focusSpoken.back(), c.spoken);
        }
        // Every control that can take focus and is visible must carry an accessible name.
        for (QWidget* control : dialog.findChildren<QWidget*>()) {
            if (control->focusPolicy() != Qt::NoFocus && control->isVisible()) {
                EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
            }
        }
        dialog.cmdCancel->click();
    });
    dialog.showDialog(w->deck, messages, false);
}

TEST_F(FrmExportTest, BatchExportAtStartUpWritesEverySongAndEndsWithItsWindow)
{
    frmExport dialog(app->settings, speech);
    // Puts the test's dialog in place of the app's export, always run automatically.
    app->runExport = [&dialog](frmMain& target, bool) { dialog.showDialog(target.deck, target.messages(), true); };
    // The fixture's window goes, so the command line starts with a single window.
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmMain* first = new frmMain(*app);
    app->windows.setRecordable(first);
    // Export options followed by a tape path: the tape opens in first and is exported as WAV into
    // out.
    processCommandLine(*app, "-export wav -exportfolder " + out + " " + tapePath, first, dir.path());
    EXPECT_TRUE(exists("a.wav") && exists("b.wav") && exists("c.wav"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After a batch export at start up the window closes, leaving no windows.
    EXPECT_TRUE(app->windows.all().empty());
}

TEST_F(FrmExportTest, BatchExportAtHandOverClosesOnlyItsOwnWindow)
{
    frmExport dialog(app->settings, speech);
    app->runExport = [&dialog](frmMain& target, bool) { dialog.showDialog(target.deck, target.messages(), true); };
    const std::string other = dir.file("other.tap");
    ASSERT_TRUE(test::writeSongTape(other, {{1000, "x"}, {2000, "y"}}));
    // No window is given, so the tape opens in a window of its own.
    processCommandLine(*app, "-export wav -exportfolder " + out + " " + other, nullptr, dir.path());
    EXPECT_TRUE(exists("x.wav") && exists("y.wav"));
    // w's tape is not exported.
    EXPECT_FALSE(exists("a.wav"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the window opened for the hand over closed; w stays, its tape still open.
    EXPECT_EQ(app->windows.all(), std::vector<frmMain*>{w});
    EXPECT_TRUE(w->deck.tape.fileOpened);
}

// The dialog serves one window at a time. Automatic exports that come while
// a user's export is open wait for it instead of being dropped; what was to
// follow each (here a count) follows it, also for a window that closed while
// it waited.
TEST_F(FrmExportTest, AutomaticExportsThatComeWhileTheDialogIsBusyRunAfterIt)
{
    frmExport dialog(app->settings, speech);
    // Passes the automatic flag through, so the user's request shows the scripted dialog while
    // queued ones press OK themselves.
    app->runExport = [&dialog](frmMain& target, bool automatic) {
        dialog.showDialog(target.deck, target.messages(), automatic);
    };
    // Writes a tape, opens it in a new window, and returns that window.
    const auto windowWith = [&](const std::string& name, std::vector<test::SongSpec> songs) {
        EXPECT_TRUE(test::writeSongTape(dir.file(name), songs));
        auto* window = new frmMain(*app);
        EXPECT_TRUE(window->deck.tape.openTapeFile(dir.file(name), false));
        return window;
    };
    frmMain* waiting = windowWith("waiting.tap", {{1000, "x"}, {2000, "y"}});
    frmMain* closing = windowWith("closing.tap", {{1000, "z"}});
    std::vector<std::string> followed;
    whenShown([&](QWidget*) {
        // Requested while the user's dialog is shown, these wait in the queue, and nothing has
        // followed yet.
        app->requestExport(*waiting, true, [&] { followed.push_back("waiting"); });
        app->requestExport(*closing, true, [&] { followed.push_back("closing"); });
        EXPECT_TRUE(followed.empty());
        // The closing window goes away while its request waits.
        delete closing;
        // The waiting export has not run yet.
        EXPECT_FALSE(exists("x.wav"));
        dialog.cmdOK->click();
    });
    // The user's request, not automatic, opens the dialog that the callback above scripts.
    app->requestExport(*w, false, [&] { followed.push_back("user"); });
    EXPECT_TRUE(exists("a.wav") && exists("b.wav") && exists("c.wav"));
    EXPECT_TRUE(exists("x.wav") && exists("y.wav"));
    // The deleted window's tape is not exported, yet its follow-up still runs, last.
    EXPECT_FALSE(exists("z.wav"));
    EXPECT_EQ(followed, (std::vector<std::string>{"user", "waiting", "closing"}));
    // Once every request has run the queue stands idle.
    EXPECT_FALSE(app->exportQueue.running());
}

}  // namespace
}  // namespace tavisto
