// The position lines, the position bar with its mark ticks, the play-list
// total, the caption, the meters and lamps, and the format label.

#include "base/dateTime.h"
#include "engine/waveFormatChoice.h"
#include "tape/tapeTime.h"
#include "ui/bufferPicture.h"
#include "ui/clickLabel.h"
#include "ui/commandRules.h"
#include "ui/deckPictures.h"
#include "ui/frmMain.h"
#include "ui/powerOff.h"
#include "ui/timerCommands.h"
#include "ui/imageLists.h"
#include "ui/markTick.h"
#include "ui/meterPicture.h"
#include "ui/playPosBar.h"
#include "ui/songListPanel.h"
#include "ui/tavistoApp.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>

#include <cmath>

namespace tavisto {
namespace {

// Writes only when the text differs, so a line refreshed on every tick does not re-set an
// unchanged label or its description.
void setLine(QLabel* label, const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (label->text() != t) {
        label->setText(t);
        // Screen readers read the line by its name.
        label->setAccessibleDescription(t);
    }
}

// Colours a lamp label through the Window role of its palette.
void setLamp(QLabel* lamp, const QColor& colour)
{
    QPalette pal = lamp->palette();
    pal.setColor(QPalette::Window, colour);
    lamp->setPalette(pal);
}

// The unlit lamp colour is the application's button colour, so an off lamp matches the buttons
// around it.
QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

}  // namespace

// Converts with the tape's average bytes per second, so the same byte count reads as a different
// time on tapes of different formats.
std::string frmMain::formatTime(double bytes) const
{
    return formatTapeTime(bytes, deck.tape.format.nAvgBytesPerSec);
}

std::string frmMain::recordingDateText(double pos, bool fourDigitYear) const
{
    return formatDateTime(deck.tape.recordingDateAt(pos), fourDigitYear);
}

void frmMain::updateCaption()
{
    std::string caption = "Tavisto";
    const Tape& tape = deck.tape;
    if (tape.fileOpened) {
        caption += " " + tape.tapeFname;
        if (tape.tapeFileReadOnly) {
            caption += " 読み取り専用";
        }
        const int last = deck.markers.lastSongDelimiter;
        const int song = deck.currentSong;
        // The song counter needs a song delimiter and a current song in range. songNo is
        // zero-based, so a current songNo of 2 with a last songNo of 9 shows "3/10".
        if (tape.numMarkers > 0 && last >= 0 && song >= 0 && song < tape.numMarkers) {
            caption += " " + std::to_string(tape.markers[static_cast<std::size_t>(song)].songNo + 1) + "/" +
                       std::to_string(tape.markers[static_cast<std::size_t>(last)].songNo + 1) + " " +
                       deck.markers.getComment(song);
        }
    }
    setWindowTitle(QString::fromStdString(caption));
}

void frmMain::updateRecPosDisplay()
{
    Tape& tape = deck.tape;
    if (!tape.fileOpened) {
        // A closed tape leaves the lines empty.
        lblRecPos->clear();
        lblRecPos2->clear();
        return;
    }
    // The time in the current song is measured from the last song delimiter to the tape end; for
    // example, an end at 10 000 000 with the last delimiter at 6 000 000 gives 4 000 000 bytes.
    const double length = currentTapeEnd(deck, tape);
    const int last = deck.markers.lastSongDelimiter;
    double inSong = 0;
    int songNo = -1;
    if (length > 0 && last >= 0) {
        inSong = length - tape.markers[static_cast<std::size_t>(last)].pos;
        songNo = tape.markers[static_cast<std::size_t>(last)].songNo;
    }
    bool limited = false;
    // The remaining room adds the free-list bytes to the bytes the tape can still grow by.
    double available = tape.availableBytesInFreeList + tape.getGrowableBytes(limited);
    // While a block is being recorded into, that block's available bytes are added as well.
    if (deck.recorder.recording() && tape.recordingBlock >= 0) {
        available += tape.getAvailableBytes(tape.recordingBlock);
    }
    std::string line = formatSongNo(songNo) + ": " + formatTime(inSong);
    if (last >= 0) {
        line += "  " + deck.markers.getComment(last);
    }
    setLine(lblRecPos, line);
    setLine(lblRecPos2, "Total: " + formatTime(length) + " Remain: " + formatTime(available));
    // Only while recording does the last song keep growing, so only then is its length column
    // (column 2) rewritten on each update; a null row item skips it.
    if (length > 0 && deck.recorder.recording() && last >= 0) {
        if (QTreeWidgetItem* item = songList->rowItem(last)) {
            item->setText(2, QString::fromStdString(formatTime(deck.markers.getSongLength(last))));
        }
    }
}

void frmMain::updatePlayPosDisplay()
{
    Tape& tape = deck.tape;
    if (!tape.fileOpened) {
        updateCaption();
        return;
    }
    // With no markers there is no song to locate, so the lines show song -1 at zero time and the
    // play line is hidden with x = -1.
    if (tape.numMarkers <= 0) {
        deck.currentMarker = 0;
        setLine(lblPlayPos, formatSongNo(-1) + ": " + formatTime(0));
        setLine(lblPlayPos2, "Total: " + formatTime(0));
        playLineX_ = -1;
        picPlayPos->setLineX(-1);
        updateCaption();
        return;
    }
    const int old = deck.currentMarker;
    const double p = currentPlayPosition(deck, tape);
    // posToMarkerNo is given the old marker as a hint. The marker it finds decides the current
    // song: the marker itself if it is a song delimiter, otherwise the song that owns it.
    deck.currentMarker = static_cast<std::int16_t>(deck.markers.posToMarkerNo(p, old));
    const int oldSong = deck.currentSong;
    const Marker& current = tape.markers[static_cast<std::size_t>(deck.currentMarker)];
    deck.currentSong = current.kind == MARKER_SONG ? deck.currentMarker : current.ownerSong;
    // Marks before the first song (a tape from elsewhere) count from the
    // tape's start, as song 000 without a name.
    const int songIndex = deck.currentSong;
    const Marker* song = songIndex >= 0 ? &tape.markers[static_cast<std::size_t>(songIndex)] : nullptr;
    const double songPos = song ? song->pos : 0;
    int next = song ? song->nextSong : -1;
    // With no current song, this loop finds the first song delimiter, so the time left before it
    // can be shown.
    for (int i = 0; !song && i < tape.numMarkers && next < 0; ++i) {
        if (tape.markers[static_cast<std::size_t>(i)].kind == MARKER_SONG) {
            next = i;
        }
    }
    const double inSong = p - songPos;
    double shown = p;
    double remain = currentTapeEnd(deck, tape) - p;
    // With the play list in use, Total counts from the song's playListStart instead of the tape
    // start, and Remain is what is left of the play list's total.
    if (app_.settings.usePlayList) {
        shown = (song ? song->playListStart : 0) + inSong;
        remain = deck.playList.total - shown;
    }
    double songRemain = remain;
    // A song's remaining time runs to the next song's start; without a next song, it equals the
    // overall remaining time.
    if (next >= 0) {
        songRemain = tape.markers[static_cast<std::size_t>(next)].pos - songPos - inSong;
    }
    setLine(lblPlayPos, formatSongNo(song ? song->songNo : -1) + ": " + formatTime(inSong) +
                            " Remain: " + formatTime(songRemain) + "  " +
                            (song ? deck.markers.getComment(songIndex) : std::string()));
    setLine(lblPlayPos2, "Total: " + formatTime(shown) + "  Remain: " + formatTime(remain) + "   " +
                             recordingDateText(p, false));
    // Speech, list icons and the caption change only when the marker changes, so a comment is
    // spoken once on entering its mark or song. An old index at or past numMarkers has no row, so
    // its icon is skipped.
    if (deck.currentMarker != old) {
        const bool isMark = current.kind == MARKER_MARK;
        if ((isMark && app_.settings.doVoiceMarkComment) || (!isMark && app_.settings.doVoiceSongName)) {
            speakText(deck.markers.getComment(deck.currentMarker));
        }
        if (old < tape.numMarkers) {
            songList->updateListItemIcon(old);
        }
        songList->updateListItemIcon(deck.currentMarker);
        updateCaption();
    }
    // The line's x is the fraction of the song played times the bar's last pixel; for example, 30
    // s into a 120 s song on a 401-pixel bar gives 0.25 × 400 = 100. A song of zero length keeps x
    // at 0.
    int x = 0;
    if (inSong + songRemain > 0) {
        x = static_cast<int>(std::nearbyint(inSong / (inSong + songRemain) * (picPlayPos->width() - 1)));
    }
    if (x != playLineX_) {
        picPlayPos->setLineX(x);
        playLineX_ = x;
    }
    // The ticks are rebuilt when the song changes, and on every update while the current song is
    // the one being recorded, because its end, and so each tick's place, keeps moving.
    if (deck.currentSong != oldSong || (deck.currentSong == deck.markers.lastSongDelimiter && deck.recorder.recording())) {
        updatePicMarkers();
    }
}

void frmMain::updatePicMarkers()
{
    const Tape& tape = deck.tape;
    int n = 0;
    const int song = deck.currentSong;
    if (tape.numMarkers > 0 && song >= 0 && song < tape.numMarkers) {
        // n counts the marks directly after the current song, stopping at the first marker that is
        // not a mark or at the last marker.
        for (int i = song + 1; i < tape.numMarkers && tape.markers[static_cast<std::size_t>(i)].kind == MARKER_MARK; ++i) {
            ++n;
        }
    }
    // Element 0 stays from the design; the rest come and go with the marks.
    while (static_cast<int>(imgMark.size()) > std::max(n, 1)) {
        delete imgMark.back();
        imgMark.pop_back();
    }
    // New ticks are children of picMarkers and call back into markTickPressed and
    // markTickReleased; their object names number them in creation order.
    while (static_cast<int>(imgMark.size()) < n) {
        auto* tick = new MarkTick(picMarkers);
        tick->setObjectName(QStringLiteral("imgMark%1").arg(imgMark.size()));
        tick->setAccessibleName(QStringLiteral("マーク"));
        tick->pressed = [this](MarkTick& t, QMouseEvent* e) { markTickPressed(t, e); };
        tick->released = [this](MarkTick& t, QMouseEvent* e) { markTickReleased(t, e); };
        imgMark.push_back(tick);
    }
    // When there are no marks, element 0 is hidden rather than deleted.
    imgMark[0]->setVisible(n > 0);
    for (int j = 1; j < n; ++j) {
        imgMark[static_cast<std::size_t>(j)]->show();
    }
    if (tape.numMarkers <= 0 || n == 0) {
        return;
    }
    const double s = tape.markers[static_cast<std::size_t>(song)].pos;
    const int next = tape.markers[static_cast<std::size_t>(song)].nextSong;
    // A song ends at the next song's start or, for the last song, at the tape length.
    const double e = next >= 0 ? tape.markers[static_cast<std::size_t>(next)].pos : tape.getTapeLength();
    if (e == s) {
        return;  // a song of no length: the ticks keep their places
    }
    for (int j = 0; j < n; ++j) {
        MarkTick* tick = imgMark[static_cast<std::size_t>(j)];
        const int m = song + 1 + j;
        tick->marker = m;
        // The left edge is the mark's share of the song scaled to the strip's width, shifted 4
        // pixels left; a mark halfway through a song on a 200-pixel strip lands at 100 − 4 = 96.
        const double left = picMarkers->width() / (e - s) * (tape.markers[static_cast<std::size_t>(m)].pos - s) - 4;
        tick->move(static_cast<int>(std::floor(left)), 0);
        tick->setAccessibleName(QStringLiteral("マーク ") + QString::fromStdString(deck.markers.getComment(m)));
    }
}

// A press other than the right button stops playback, moves the play position to the tick's mark
// while that index is in range, and plays from there. Right presses are left to the release, which
// opens the song list's popup for that mark.
void frmMain::markTickPressed(MarkTick& tick, QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        return;
    }
    if (deck.player.playing()) {
        deck.player.stopPlaying();
    }
    if (tick.marker >= 0 && tick.marker < deck.tape.numMarkers) {
        deck.tape.playPosition = deck.tape.markers[static_cast<std::size_t>(tick.marker)].pos;
    }
    commands->run(CommandId::PlayStart);
}

void frmMain::markTickReleased(MarkTick& tick, QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        songList->showPopup(tick.marker, false);
    }
}

void frmMain::picPlayPos_MouseDown(int x)
{
    Tape& tape = deck.tape;
    if (!tape.fileOpened || tape.numMarkers <= 0) {
        return;
    }
    if (deck.player.playing()) {
        deck.player.stopPlaying();
    }
    const int song = deck.currentSong;
    if (song < 0) {
        return;
    }
    const double s = tape.markers[static_cast<std::size_t>(song)].pos;
    const double e = deck.markers.getNextSongPos(song);
    // The click's x maps proportionally onto the current song and is rounded to the block
    // alignment; for example, x = 50 on a 200-pixel bar, in a song running from 1 000 000 to 2 000
    // 000, gives 1 250 000 before rounding.
    tape.playPosition = tape.roundToNBlockAlign(s + static_cast<double>(x) / picPlayPos->width() * (e - s));
    // The display is refreshed before playback starts, so the line and texts already match the new
    // position.
    updatePlayPosDisplay();
    commands->run(CommandId::PlayStart);
}

void frmMain::updatePlayListInfo()
{
    statusPlayListTotal->clear();
    if (!deck.tape.fileOpened) {
        return;
    }
    // Recomputed from the markers each time and kept current even when the total is not shown,
    // because updatePlayPosDisplay reads deck.playList.
    deck.playList = computePlayListInfo(deck.markers);
    if (app_.settings.usePlayList) {
        statusPlayListTotal->setText(QStringLiteral("(合計 ") + QString::fromStdString(formatTime(deck.playList.total)) +
                                     QStringLiteral(")"));
    }
    updatePlayPosDisplay();
}

void frmMain::setRecStatus(const std::string& text)
{
    statusRec->setText(QString::fromStdString(text));
}

void frmMain::setPlayStatus(const std::string& text)
{
    statusPlay->setText(QString::fromStdString(text));
}

void frmMain::levelDisplayChanged(int meter)
{
    // Only meters 0 and 1 have lamps (picOver and shpBlank hold two each); other values are
    // ignored.
    if (meter < 0 || meter > 1) {
        return;
    }
    const LevelMeter& m = deck.waveIo.levelMeter(meter);
    const MeterDisplay& d = m.display();
    // The over lamp stays red while the meter holds an over, until lblOver_Click clears it; the
    // blank lamp is yellow while the display reports a blank.
    setLamp(picOver[meter], d.overLamp || m.overHeld() ? QColor(255, 0, 0) : buttonFace());
    setLamp(shpBlank[meter], d.blankLamp ? QColor(255, 255, 0) : buttonFace());
    picLevel[meter]->update();
}

void frmMain::picLevel_Click(int meter)
{
    // Clearing the held peaks is followed straight away by a lamp update and a meter redraw.
    deck.waveIo.levelMeter(meter).clearHeldPeaks();
    levelDisplayChanged(meter);
}

void frmMain::lblOver_Click(int meter)
{
    deck.waveIo.levelMeter(meter).clearHeldOver();
    levelDisplayChanged(meter);
}

void frmMain::lblTimerSetting_MouseUp(bool rightButton)
{
    // A right-button release, or Shift held at the release, opens the extended timer instead of
    // the plain one.
    const bool shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    commands->run(rightButton || shift ? CommandId::ExtTimer : CommandId::Timer);
}

void frmMain::updateFormatDisplay()
{
    const WaveFormat& f = deck.tape.format;
    // For IMA ADPCM, the over labels are disabled and the over lamps' text is drawn in the
    // disabled colour.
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
    // The L and R meter labels are shown only for two channels.
    const bool stereo = f.nChannels == 2;
    for (QLabel* l : {lblRecLevelL, lblRecLevelR, lblPlayLevelL, lblPlayLevelR}) {
        l->setVisible(stereo);
    }
}

void frmMain::beep()
{
    QApplication::beep();
}

void frmMain::deckChanged()
{
    refreshCommands();
}

// Does nothing until commands exist. The Edit, Record and Play menus are greyed out without a
// tape. Each transport button keeps its picture key in its "picture" property, and its icon is
// replaced only when deckPictures gives a different key, so blinking swaps icons without resetting
// unchanged ones.
void frmMain::refreshCommands()
{
    if (!commands) {
        return;
    }
    const DeckStatus status = deckStatusOf(deck);
    commands->refresh(status, app_.settings);
    for (QMenu* menu : {mnuEdit, mnuRecord, mnuPlay}) {
        if (menu) {
            menu->menuAction()->setEnabled(status.tapeOpen);
        }
    }
    // The timer label opens the timer dialogs.
    lblTimerSetting->setEnabled(commandEnabled(CommandId::TimerSetting, status) &&
                                commands->isDefined(CommandId::Timer));
    const DeckPictures p = deckPictures(status, blinkPhase_);
    const std::pair<QPushButton*, const char*> pictures[] = {
        {cmdRecStart, p.recStart}, {cmdRecStop, p.recStop},   {cmdPlayStart, p.playStart},
        {cmdRewind, p.rewind},     {cmdForward, p.forward},   {cmdMonitorStart, p.monitor}};
    for (const auto& [button, key] : pictures) {
        const QString k = QString::fromLatin1(key);
        if (button->property("picture").toString() != k) {
            button->setProperty("picture", k);
            button->setIcon(transportPicture(k));
        }
    }
    shpIntermittent->setVisible(p.intermittentLamp);
}

void frmMain::recordingStoppedByItself()
{
    if (app_.settings.recStopExport) {
        // After the stop has run its course, as its own event.
        QTimer::singleShot(10, this, [this] { exportAfterAutoStop(true); });
    }
}

// The same delayed export as after a stop by itself, with power-off never armed afterwards.
void frmMain::exportWithoutPowerOff()
{
    QTimer::singleShot(10, this, [this] { exportAfterAutoStop(false); });
}

void frmMain::exportAfterAutoStop(bool powerOffAfter)
{
    // autoExport_ is true only while the Export command runs, which can read it through
    // autoExportRunning; power-off is armed afterwards only when asked for and the recorder
    // reports a shutdown is due.
    autoExport_ = true;
    commands->run(CommandId::Export, 0);
    autoExport_ = false;
    if (powerOffAfter && deck.recorder.shouldShutdownAfterExport()) {
        deck.armPowerOff();
    }
}

void frmMain::updateTimerLabels()
{
    tavisto::updateTimerLabels(app_);
}

void frmMain::recordingStopped()
{
    timerRecordingEnded(app_);
}

void frmMain::armPowerOff()
{
    // As its own event: the stop that asked for it finishes first, and the
    // countdown's modal loop keeps every deck ticking.
    QTimer::singleShot(0, this, [this] { armShutdown(app_, *this); });
}

void frmMain::speakText(const std::string& text)
{
    app_.voice.speakText(text);
}

void frmMain::setUndoEnabled(bool)
{
    refreshCommands();
}

bool frmMain::isShiftDown() const
{
    // Reads the live keyboard state rather than the modifiers of a particular event.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

}  // namespace tavisto
