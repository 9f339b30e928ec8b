// What a main window shows of its deck, and the clicks on it. The parts are
// built in mainDisplaysLayout.cpp.

#include "ui/controls/mainDisplays.h"

#include "base/dateTime.h"
#include "engine/waveFormatChoice.h"
#include "tape/tapeTime.h"
#include "ui/controls/bufferPicture.h"
#include "ui/controls/clickLabel.h"
#include "ui/window/frmMain.h"
#include "ui/controls/markTick.h"
#include "ui/controls/meterPicture.h"
#include "ui/controls/playPosBar.h"
#include "ui/songlist/songListPanel.h"
#include "base/settings.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// Screen readers name a line or panel by its accessible name, so its text
// goes to the description as well; both change together, also when emptied.
void setLine(QLabel* label, const QString& text)
{
    // Writes only when the text or the description differs, so a refresh with the same text sets
    // nothing.
    if (label->text() != text || label->accessibleDescription() != text) {
        label->setText(text);
        label->setAccessibleDescription(text);
    }
}

// Converts the std::string text and takes the QString path, with its change check.
void setLine(QLabel* label, const std::string& text)
{
    setLine(label, QString::fromStdString(text));
}

void setLamp(QLabel* lamp, const QColor& colour)
{
    // A palette set again repaints the lamp even in the same colour, and
    // the meters report after every buffer.
    if (lamp->palette().color(QPalette::Window) == colour) {
        return;
    }
    QPalette pal = lamp->palette();
    pal.setColor(QPalette::Window, colour);
    lamp->setPalette(pal);
}

QColor buttonFace()
{
    // The colour of an unlit lamp is the application's button face.
    return QApplication::palette().color(QPalette::Button);
}

}  // namespace

// Stretches the four position lines to end at innerWidth, never narrower than 30 pixels. The play
// bar, buffer picture and marker strip end 2 pixels short of innerWidth and are at least 10 wide.
// Each widget keeps its x position. With innerWidth 400 and picPlayPos at x 8, those three widgets
// get width 390.
void MainDisplays::fitWidth(int innerWidth)
{
    for (QLabel* l : {lblRecPos, lblRecPos2, lblPlayPos, lblPlayPos2}) {
        l->resize(std::max(innerWidth - l->x(), 30), l->height());
    }
    const int w = std::max(innerWidth - picPlayPos->x() - 2, 10);
    for (QWidget* p : {static_cast<QWidget*>(picPlayPos), static_cast<QWidget*>(picBufferDisplay), picMarkers}) {
        p->resize(w, p->height());
    }
}

void MainDisplays::resetPlayLine()
{
    // -1 is stored as the last line position, so the next updatePlayPosDisplay sets the line again
    // unless it also computes -1.
    playLineX_ = -1;
    picPlayPos->setLineX(-1);
}

void MainDisplays::clearTapeLines()
{
    for (QLabel* l : {static_cast<QLabel*>(lblRecPos), static_cast<QLabel*>(lblRecPos2), static_cast<QLabel*>(lblPlayPos),
                      static_cast<QLabel*>(lblPlayPos2), statusPlayListTotal}) {
        setLine(l, QString());
    }
    resetPlayLine();
    updatePicMarkers();
}

std::string MainDisplays::formatTime(double bytes) const
{
    // Converts a byte count into tape time using the tape format's average bytes per second.
    return formatTapeTime(bytes, deck_.tape.format.nAvgBytesPerSec);
}

std::string MainDisplays::recordingDateText(double pos, bool fourDigitYear) const
{
    return formatDateTime(deck_.tape.recordingDateAt(pos), fourDigitYear);
}

void MainDisplays::updateCaption()
{
    std::string caption = "Tavisto";
    const Tape& tape = deck_.tape;
    if (tape.fileOpened) {
        caption += " " + tape.tapeFname;
        if (tape.tapeFileReadOnly) {
            caption += " 読み取り専用";
        }
        const int last = deck_.markers.lastSongDelimiter;
        const int song = deck_.currentSong;
        // Song numbers are shown counting from 1. When the current song and the last song
        // delimiter both have songNo 0, the caption reads "1/1". The check requires markers, a
        // last delimiter and a current song within range.
        if (tape.numMarkers > 0 && last >= 0 && song >= 0 && song < tape.numMarkers) {
            caption += " " + std::to_string(tape.markers[static_cast<std::size_t>(song)].songNo + 1) + "/" +
                       std::to_string(tape.markers[static_cast<std::size_t>(last)].songNo + 1) + " " +
                       deck_.markers.getComment(song);
        }
    }
    window_.setWindowTitle(QString::fromStdString(caption));
}

void MainDisplays::updateRecPosDisplay()
{
    Tape& tape = deck_.tape;
    if (!tape.fileOpened) {
        // A closed tape leaves the lines empty.
        setLine(lblRecPos, QString());
        setLine(lblRecPos2, QString());
        return;
    }
    // length is the current end of the tape, which can still grow while recording.
    const double length = currentTapeEnd(deck_, tape);
    const int last = deck_.markers.lastSongDelimiter;
    double inSong = 0;
    int songNo = -1;
    // With an empty tape or no song delimiter, songNo stays -1 and the time into the song stays 0.
    if (length > 0 && last >= 0) {
        inSong = length - tape.markers[static_cast<std::size_t>(last)].pos;
        songNo = tape.markers[static_cast<std::size_t>(last)].songNo;
    }
    bool limited = false;
    // Space left is the free list plus what the file can still grow into from the disk free space
    // shown.
    double available = tape.availableBytesInFreeList + tape.growableBytesOf(diskFreeShown(), limited);
    // While recording, the block being written adds its own remaining bytes.
    if (deck_.recorder.recording() && tape.recordingBlock >= 0) {
        available += tape.getAvailableBytes(tape.recordingBlock);
    }
    std::string line = formatSongNo(songNo) + ": " + formatTime(inSong);
    if (last >= 0) {
        line += "  " + deck_.markers.getComment(last);
    }
    setLine(lblRecPos, line);
    setLine(lblRecPos2, "Total: " + formatTime(length) + " Remain: " + formatTime(available));
    // While recording, column 2 of the last song's row in the song list is refreshed with its
    // growing length.
    if (length > 0 && deck_.recorder.recording() && last >= 0) {
        if (QTreeWidgetItem* item = window_.songList->rowItem(last)) {
            item->setText(2, QString::fromStdString(formatTime(deck_.markers.getSongLength(last))));
        }
    }
}

// Asked of the file system at most once a second, and again as soon as the
// tape takes more of the disk, so a recording's own growth shows at once.
// (Whether a recording may go on asks every time.)
double MainDisplays::diskFreeShown()
{
    Tape& tape = deck_.tape;
    const double reserved = tape.cache.reservedEnd();
    // The disk is asked again on the first call, after 1000 ms, when the tape file changes, or
    // when the cache's reserved end moves.
    if (!diskFreeAsked_.isValid() || diskFreeAsked_.hasExpired(1000) || tape.tapeFname != diskFreePath_ ||
        reserved != diskFreeReserved_) {
        diskFree_ = tape.getDiskFreeBytes();
        diskFreeAsked_.start();
        diskFreePath_ = tape.tapeFname;
        diskFreeReserved_ = reserved;
    }
    return diskFree_;
}

void MainDisplays::updatePlayPosDisplay()
{
    Tape& tape = deck_.tape;
    if (!tape.fileOpened) {
        updateCaption();
        return;
    }
    // With no markers, the current marker resets to 0 and the lines show song -1 at time 0.
    if (tape.numMarkers <= 0) {
        deck_.currentMarker = 0;
        setLine(lblPlayPos, formatSongNo(-1) + ": " + formatTime(0));
        setLine(lblPlayPos2, "Total: " + formatTime(0));
        resetPlayLine();
        updateCaption();
        return;
    }
    const int old = deck_.currentMarker;
    const double p = currentPlayPosition(deck_, tape);
    // Finds the marker that holds position p, passing the previous marker along with it.
    deck_.currentMarker = static_cast<std::int16_t>(deck_.markers.posToMarkerNo(p, old));
    const int oldSong = deck_.currentSong;
    const Marker& current = tape.markers[static_cast<std::size_t>(deck_.currentMarker)];
    // A song marker is its own song, and any other marker belongs to its ownerSong.
    deck_.currentSong = current.kind == MARKER_SONG ? deck_.currentMarker : current.ownerSong;
    // Marks before the first song (a tape from elsewhere) count from the
    // tape's start, as song 000 without a name.
    const int songIndex = deck_.currentSong;
    const Marker* song = songIndex >= 0 ? &tape.markers[static_cast<std::size_t>(songIndex)] : nullptr;
    const double songPos = song ? song->pos : 0;
    int next = song ? song->nextSong : -1;
    // With no current song, next becomes the first song marker on the tape, so the song's
    // remaining time counts up to it.
    for (int i = 0; !song && i < tape.numMarkers && next < 0; ++i) {
        if (tape.markers[static_cast<std::size_t>(i)].kind == MARKER_SONG) {
            next = i;
        }
    }
    const double inSong = p - songPos;
    double shown = p;
    double remain = currentTapeEnd(deck_, tape) - p;
    // When the play list is used, the total counts along the play list: the song's playListStart
    // plus the time into the song. The remaining time runs to the list's total.
    if (settings_.usePlayList) {
        shown = (song ? song->playListStart : 0) + inSong;
        remain = deck_.playList.total - shown;
    }
    double songRemain = remain;
    if (next >= 0) {
        // This reduces to the next song's position minus p. For a song at 1000 with the next at
        // 5000 and p at 3000, inSong is 2000 and songRemain is 2000.
        songRemain = tape.markers[static_cast<std::size_t>(next)].pos - songPos - inSong;
    }
    setLine(lblPlayPos, formatSongNo(song ? song->songNo : -1) + ": " + formatTime(inSong) +
                            " Remain: " + formatTime(songRemain) + "  " +
                            (song ? deck_.markers.getComment(songIndex) : std::string()));
    setLine(lblPlayPos2, "Total: " + formatTime(shown) + "  Remain: " + formatTime(remain) + "   " +
                             recordingDateText(p, false));
    // On a marker change, the new marker's comment is spoken if the settings ask for it, the old
    // and new rows' icons are redrawn, and the caption is updated.
    if (deck_.currentMarker != old) {
        const bool isMark = current.kind == MARKER_MARK;
        if ((isMark && settings_.doVoiceMarkComment) || (!isMark && settings_.doVoiceSongName)) {
            window_.speakText(deck_.markers.getComment(deck_.currentMarker));
        }
        // The old index may lie past the list once markers are gone, so its icon is refreshed only
        // while it is still in range.
        if (old < tape.numMarkers) {
            window_.songList->updateListItemIcon(old);
        }
        window_.songList->updateListItemIcon(deck_.currentMarker);
        updateCaption();
    }
    int x = 0;
    if (inSong + songRemain > 0) {
        // The line sits at the played share of the song. With inSong 2000, songRemain 2000 and a
        // bar 201 wide, x is 0.5 * 200 = 100.
        x = static_cast<int>(std::nearbyint(inSong / (inSong + songRemain) * (picPlayPos->width() - 1)));
    }
    if (x != playLineX_) {
        picPlayPos->setLineX(x);
        playLineX_ = x;
    }
    // The mark ticks are scaled by the song's length, so they are redone when the song changes and
    // on every update while the song being recorded grows.
    if (deck_.currentSong != oldSong || (deck_.currentSong == deck_.markers.lastSongDelimiter && deck_.recorder.recording())) {
        updatePicMarkers();
    }
}

void MainDisplays::updatePicMarkers()
{
    const Tape& tape = deck_.tape;
    int n = 0;
    const int song = deck_.currentSong;
    if (tape.numMarkers > 0 && song >= 0 && song < tape.numMarkers) {
        // n counts only the unbroken run of marks that directly follows the current song marker.
        for (int i = song + 1; i < tape.numMarkers && tape.markers[static_cast<std::size_t>(i)].kind == MARKER_MARK; ++i) {
            ++n;
        }
    }
    // Element 0 stays from the design; the rest come and go with the marks.
    while (static_cast<int>(imgMark.size()) > std::max(n, 1)) {
        delete imgMark.back();
        imgMark.pop_back();
    }
    // Missing ticks are created until there is one per mark.
    while (static_cast<int>(imgMark.size()) < n) {
        addMarkTick();
    }
    // Element 0 is hidden when the song has no marks, rather than deleted.
    imgMark[0]->setVisible(n > 0);
    for (int j = 1; j < n; ++j) {
        imgMark[static_cast<std::size_t>(j)]->show();
    }
    if (tape.numMarkers <= 0 || n == 0) {
        return;
    }
    const double s = tape.markers[static_cast<std::size_t>(song)].pos;
    const int next = tape.markers[static_cast<std::size_t>(song)].nextSong;
    // The last song ends at the tape length.
    const double e = next >= 0 ? tape.markers[static_cast<std::size_t>(next)].pos : tape.getTapeLength();
    if (e == s) {
        return;  // a song of no length: the ticks keep their places
    }
    for (int j = 0; j < n; ++j) {
        MarkTick* tick = imgMark[static_cast<std::size_t>(j)];
        const int m = song + 1 + j;
        tick->marker = m;
        // Each tick is placed in proportion to its mark's offset in the song, shifted 4 pixels
        // left. With a strip 400 wide, a song from 0 to 8000 and a mark at 2000, the tick goes to
        // x 96.
        const double left = picMarkers->width() / (e - s) * (tape.markers[static_cast<std::size_t>(m)].pos - s) - 4;
        tick->move(static_cast<int>(std::floor(left)), 0);
        // Redone at every tick of a recording: a name set again is an event
        // for every screen reader listening.
        const QString name = QStringLiteral("マーク ") + QString::fromStdString(deck_.markers.getComment(m));
        if (tick->accessibleName() != name) {
            tick->setAccessibleName(name);
        }
    }
}

void MainDisplays::markTickPressed(MarkTick& tick, QMouseEvent* e)
{
    // A right-button press is left for the release, which opens the popup.
    if (e->button() == Qt::RightButton) {
        return;
    }
    // Playback stops first, so PlayStart starts again from the mark.
    if (deck_.player.playing()) {
        deck_.player.stopPlaying();
    }
    // A tick whose marker is out of range leaves the play position as it was.
    if (tick.marker >= 0 && tick.marker < deck_.tape.numMarkers) {
        deck_.tape.playPosition = deck_.tape.markers[static_cast<std::size_t>(tick.marker)].pos;
    }
    window_.commands->run(CommandId::PlayStart);
}

void MainDisplays::markTickReleased(MarkTick& tick, QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        // Opens the song list's popup for the tick's mark.
        window_.songList->showPopup(tick.marker, false);
    }
}

void MainDisplays::picPlayPos_MouseDown(int x)
{
    Tape& tape = deck_.tape;
    if (!tape.fileOpened || tape.numMarkers <= 0) {
        return;
    }
    if (deck_.player.playing()) {
        deck_.player.stopPlaying();
    }
    const int song = deck_.currentSong;
    // Before the first song, a click only stops playback.
    if (song < 0) {
        return;
    }
    const double s = tape.markers[static_cast<std::size_t>(song)].pos;
    const double e = deck_.markers.getNextSongPos(song);
    // The click maps across the current song. With a bar 200 wide, a song from 0 to 10000 and x at
    // 50, the target is 2500 before rounding to the block alignment.
    tape.playPosition = tape.roundToNBlockAlign(s + static_cast<double>(x) / picPlayPos->width() * (e - s));
    updatePlayPosDisplay();
    window_.commands->run(CommandId::PlayStart);
}

void MainDisplays::updatePlayListInfo()
{
    setLine(statusPlayListTotal, QString());
    if (!deck_.tape.fileOpened) {
        return;
    }
    // The play list is recomputed from the markers first, because updatePlayPosDisplay reads its
    // total.
    deck_.playList = computePlayListInfo(deck_.markers);
    if (settings_.usePlayList) {
        setLine(statusPlayListTotal, QStringLiteral("(合計 ") + QString::fromStdString(formatTime(deck_.playList.total)) +
                                     QStringLiteral(")"));
    }
    updatePlayPosDisplay();
}

void MainDisplays::setRecStatus(const std::string& text)
{
    setLine(statusRec, text);
}

void MainDisplays::setPlayStatus(const std::string& text)
{
    setLine(statusPlay, text);
}

void MainDisplays::levelDisplayChanged(int meter)
{
    // Only meters 0 and 1 have lamps, so any other index is ignored.
    if (meter < 0 || meter > 1) {
        return;
    }
    const LevelMeter& m = deck_.waveIo.levelMeter(meter);
    const MeterDisplay& d = m.display();
    // The over lamp stays red while the display reports an over or an over is held. The blank lamp
    // turns yellow on a blank.
    setLamp(picOver[meter], d.overLamp || m.overHeld() ? QColor(255, 0, 0) : buttonFace());
    setLamp(shpBlank[meter], d.blankLamp ? QColor(255, 255, 0) : buttonFace());
    picLevel[meter]->refresh();
}

void MainDisplays::picLevel_Click(int meter)
{
    // Clearing the held peaks only takes effect on screen through the redraw that follows.
    deck_.waveIo.levelMeter(meter).clearHeldPeaks();
    levelDisplayChanged(meter);
}

void MainDisplays::lblOver_Click(int meter)
{
    deck_.waveIo.levelMeter(meter).clearHeldOver();
    levelDisplayChanged(meter);
}

void MainDisplays::lblTimerSetting_MouseUp(bool rightButton)
{
    // Shift is read from the keyboard at release. A right click or a shift click opens the
    // extended timer, and any other click opens the plain timer.
    const bool shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    window_.commands->run(rightButton || shift ? CommandId::ExtTimer : CommandId::Timer);
}

void MainDisplays::updateFormatDisplay()
{
    const WaveFormat& f = deck_.tape.format;
    // With IMA ADPCM the over labels are disabled and the lamp frames take the disabled text
    // colour.
    const bool adpcm = f.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    const QColor border = QApplication::palette().color(adpcm ? QPalette::Disabled : QPalette::Active,
                                                        QPalette::ButtonText);
    for (int i = 0; i < 2; ++i) {
        lblOver[i]->setEnabled(!adpcm);
        QPalette pal = picOver[i]->palette();
        pal.setColor(QPalette::WindowText, border);
        picOver[i]->setPalette(pal);
    }
    const QString text = QString::fromStdString(getFormatText(f));
    lblFormat->setText(text);
    lblFormat->setAccessibleName(QStringLiteral("録音フォーマット ") + text);
    // The channel labels are shown only for two-channel formats.
    const bool stereo = f.nChannels == 2;
    for (QLabel* l : {lblRecLevelL, lblRecLevelR, lblPlayLevelL, lblPlayLevelR}) {
        l->setVisible(stereo);
    }
}

}  // namespace tavisto
