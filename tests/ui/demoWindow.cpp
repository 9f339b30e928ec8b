// A main window on a tape of several songs, for the screenshot and the
// accessibility walk. "demoWindow OUT.png" saves the window as the screen
// shows it and ends; "demoWindow" stays until it is ended.

#include "ui/window/frmMain.h"
#include "ui/controls/mainDisplays.h"
#include "ui/songlist/songListPanel.h"
#include "ui/program/tavistoApp.h"

#include "support/tempDir.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <tuple>
#include <vector>

using namespace tavisto;

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    // Quitting on the last closed window is turned off, so the event loop ends only through
    // QApplication::quit: from the timer when a file name is given, or from outside otherwise.
    QApplication::setQuitOnLastWindowClosed(false);
    // The first argument, read in the local 8-bit encoding, names the picture file; with no
    // argument out stays empty and no shot is taken.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    test::TempDir dir;
    TavistoApp app(dir.file("Tavisto.ini"));
    setGeneralDefaults(app.settings, dir.file(""));
    app.voice.setReaderSetting(readerNone);
    app.settings.recPeakHold = true;
    app.settings.playPeakHold = true;

    QPointer<frmMain> w = new frmMain(app);
    app.windows.setRecordable(w);
    w->resize(760, 520);
    Tape& tape = w->deck.tape;
    if (!tape.newTapeFile(dir.file("朝の番組.tap"))) {
        return 1;
    }
    tape.setBufferBytes(17640);
    // The byte rate of one second of audio. Every time given below in seconds is multiplied by it
    // to get a byte position, so the mark at 95 lands at 95 * second bytes.
    const double second = tape.format.nAvgBytesPerSec;
    // One second of audio in which every byte is 9.
    std::vector<unsigned char> audio(static_cast<std::size_t>(second), 9);
    tape.beginAppend(17640, APPEND_RECORDING);
    // Appending 900 one-second buffers makes a 900-second recording, so the last mark at 812
    // seconds and the play position at 200 fall inside it.
    for (int s = 0; s < 900; ++s) {
        tape.appendBytes(audio.data(), static_cast<std::int32_t>(audio.size()));
    }
    tape.finishRecordBlock();
    // Each entry is a marker kind, its time in seconds and the comment it is given.
    const std::vector<std::tuple<std::int16_t, double, std::string>> marks = {
        {MARKER_SONG, 0, "オープニング"},      {MARKER_SONG, 95, "ニュース"},
        {MARKER_MARK, 180, "天気予報"},        {MARKER_MARK, 260, "交通情報"},
        {MARKER_SONG, 330, "インタビュー：作曲家に聞く"}, {MARKER_SONG, 610, "リクエスト曲"},
        {MARKER_SONG, 812, "エンディング"},
    };
    for (const auto& [kind, at, name] : marks) {
        // insertMarker returns the index that setComment then uses for the same marker.
        const int i = w->deck.markers.insertMarker(kind, at * second, false, false, true);
        w->deck.markers.setComment(i, name);
    }
    w->deck.markers.refreshAfterChange();
    w->songList->checkSong(1);
    w->songList->checkSong(2 + 2);
    // The play position is set at 200 seconds, between the marks at 180 and 260.
    tape.playPosition = 200 * second;
    w->displays->updatePlayPosDisplay();
    w->songList->selectSongRow(1);

    // Levels as a quiet passage after a loud one leaves them.
    for (int meter = 0; meter < 2; ++meter) {
        LevelMeter& m = w->deck.waveIo.levelMeter(meter);
        std::vector<std::int16_t> loud = {29000, 24000, -29000, -24000};
        std::vector<std::int16_t> now = {12000, 9000, -12000, -9000};
        // With peak hold switched on above, the loud buffer sets the held peak and the quieter one
        // that follows sets the current level, so the meters show both.
        m.updateLevelDisplay(tape.format, loud.data(), 8);
        m.updateLevelDisplay(tape.format, now.data(), 8);
        w->displays->levelDisplayChanged(meter);
    }
    w->show();

    if (!out.isEmpty()) {
        // The 1500 ms delay gives the shown window time to be painted before it is grabbed. The
        // QPointer becomes null if the window was deleted in the meantime, and then nothing is
        // grabbed.
        QTimer::singleShot(1500, [w, out] {
            if (!w) {
                return;
            }
            const QPixmap shot = w->screen()->grabWindow(w->winId());
            // The exit code still comes from exec; only the printed word tells whether the file
            // was written.
            std::printf("%s\n", shot.save(out) ? "saved" : "not saved");
            QApplication::quit();
        });
    }
    // Quitting closes the window, which deletes itself.
    const int rc = QApplication::exec();
    // If the window has already deleted itself, the QPointer is null and deleting a null pointer
    // does nothing.
    delete w.data();
    return rc;
}
