// What a main window shows of its deck, and the clicks on it.

#include "ui/mainDisplays.h"

#include "base/dateTime.h"
#include "engine/waveFormatChoice.h"
#include "tape/tapeTime.h"
#include "ui/bufferPicture.h"
#include "ui/clickLabel.h"
#include "ui/frmMain.h"
#include "ui/markTick.h"
#include "ui/meterPicture.h"
#include "ui/playPosBar.h"
#include "ui/songListPanel.h"
#include "ui/tavistoApp.h"
#include "ui/twipsPlace.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// Screen readers name a line or panel by its accessible name, so its text
// goes to the description as well; both change together, also when emptied.
void setLine(QLabel* label, const QString& text)
{
    // Sets nothing when both already match, so repeated updates with unchanged text cause no
    // relabel; checking both keeps text and description in step even if one was changed elsewhere.
    if (label->text() != text || label->accessibleDescription() != text) {
        label->setText(text);
        label->setAccessibleDescription(text);
    }
}

// Converts with QString::fromStdString, which reads the bytes as UTF-8, then goes through the
// QString overload.
void setLine(QLabel* label, const std::string& text)
{
    setLine(label, QString::fromStdString(text));
}

// Only the Window role changes, so the colour shows only on a widget that fills its background;
// the Over and Blank lamps turn on autoFillBackground for this.
void setLamp(QLabel* lamp, const QColor& colour)
{
    QPalette pal = lamp->palette();
    pal.setColor(QPalette::Window, colour);
    lamp->setPalette(pal);
}

// The colour of an unlit lamp: the application palette's button colour, so a lamp that is off
// looks like the buttons around it.
QColor buttonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

// Font of the two bold position lines: Qt tries the families in order and uses the first one
// installed, at 11.25 points, bold.
QFont positionFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                   QStringLiteral("VL PGothic"), QStringLiteral("Takao PGothic")});
    f.setPointSizeF(11.25);
    f.setBold(true);
    return f;
}

}  // namespace

// Parented to the window, so Qt deletes it with the window; the widgets come from the build calls
// that follow, and every update method needs them built first.
MainDisplays::MainDisplays(frmMain& window, TavistoApp& app)
    : QObject(&window), window_(window), deck_(window.deck), app_(app)
{
}

void MainDisplays::buildTimerLabel(QToolBar* toolbar)
{
    picTimerSetting = new QWidget(toolbar);
    picTimerSetting->setObjectName(QStringLiteral("picTimerSetting"));
    lblTimerSetting = new ClickLabel(picTimerSetting);
    lblTimerSetting->setObjectName(QStringLiteral("lblTimerSetting"));
    lblTimerSetting->setAccessibleName(QStringLiteral("タイマー設定"));
    // One text line of the label's font plus 2 pixels; the holder at 116 takes the same fixed
    // height, so the toolbar row does not grow.
    lblTimerSetting->setMinimumHeight(lblTimerSetting->fontMetrics().height() + 2);
    // The action runs on release, not press; a right button release, or Shift held at that moment,
    // picks the extended timer.
    lblTimerSetting->released = [this](QMouseEvent* e) { lblTimerSetting_MouseUp(e->button() == Qt::RightButton); };
    // The label fills the toolbar row right of the last button, 30 pixels at least.
    auto* timerLayout = new QHBoxLayout(picTimerSetting);
    // The 7-pixel left margin is why the minimum width is 30 + 7: the label itself keeps at least
    // 30 pixels.
    timerLayout->setContentsMargins(7, 0, 0, 0);
    timerLayout->addWidget(lblTimerSetting);
    picTimerSetting->setMinimumWidth(30 + 7);
    picTimerSetting->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picTimerSetting->setFixedHeight(lblTimerSetting->minimumHeight());
    toolbar->addWidget(picTimerSetting);
}

void MainDisplays::buildIntermittentLamp()
{
    shpIntermittent = new QFrame(window_.centralWidget());
    shpIntermittent->setObjectName(QStringLiteral("shpIntermittent"));
    shpIntermittent->setFrameShape(QFrame::Box);
    shpIntermittent->setAccessibleName(QStringLiteral("間欠録音"));
    // Built hidden; nothing in this class shows it.
    place(shpIntermittent, 960, 540, 240, 495);
    shpIntermittent->hide();
}

void MainDisplays::buildPositionLines()
{
    QWidget* central = window_.centralWidget();
    const QFont bold = positionFont();
    // Each line runs from its left to 9555, so all four right edges line up; fitWidth later
    // stretches them to the window's width.
    auto positionLine = [&](const char* name, const QString& accessible, bool isBold, int left, int top) {
        auto* l = new QLabel(central);
        l->setObjectName(QString::fromLatin1(name));
        l->setAccessibleName(accessible);
        // The text can be selected with the mouse, while NoFocus keeps the label out of the tab
        // order.
        l->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        l->setFocusPolicy(Qt::NoFocus);
        if (isBold) {
            l->setFont(bold);
        }
        place(l, left, top, 9555 - left, 240);
        return l;
    };
    // Bold lines show the place inside the current song, the plain lines below them the place on
    // the whole tape.
    lblRecPos = positionLine("lblRecPos", QStringLiteral("録音位置"), true, 2040, 600);
    lblRecPos2 = positionLine("lblRecPos2", QStringLiteral("録音位置 全体"), false, 2040, 840);
    lblPlayPos = positionLine("lblPlayPos", QStringLiteral("再生位置"), true, 2040, 1560);
    lblPlayPos2 = positionLine("lblPlayPos2", QStringLiteral("再生位置 全体"), false, 2040, 1800);
}

void MainDisplays::buildMeters()
{
    QWidget* central = window_.centralWidget();
    // The two meters with their L/R labels and lamps, at 1080 and 2040.
    const int meterTop[2] = {1080, 2040};
    const QString meterName[2] = {QStringLiteral("録音レベル"), QStringLiteral("再生レベル")};
    // Collects the L and R labels of both meters so they can go to the four named members after
    // the loop.
    QLabel* channelLabels[2][2];
    for (int i = 0; i < 2; ++i) {
        picLevel[i] = new MeterPicture(central);
        picLevel[i]->setObjectName(QStringLiteral("picLevel%1").arg(i));
        picLevel[i]->setAccessibleName(meterName[i]);
        picLevel[i]->setAccessibleDescription(meterName[i] +
                                              QStringLiteral("のメーター。ピークホールドがオンのとき、値はピークレベルです"));
        // The meter draws from the deck's level meter for index i (0 recording, 1 playback) and
        // the tape's format, both passed by pointer.
        picLevel[i]->setMeter(&deck_.waveIo.levelMeter(i), &deck_.tape.format);
        // A click clears the held peaks of that meter.
        picLevel[i]->clicked = [this, i] { picLevel_Click(i); };
        place(picLevel[i], 2280, meterTop[i], 2295, 375);
        for (int c = 0; c < 2; ++c) {
            auto* l = new QLabel(c == 0 ? QStringLiteral("L") : QStringLiteral("R"), central);
            l->setAccessibleName(meterName[i] + (c == 0 ? QStringLiteral(" 左") : QStringLiteral(" 右")));
            // L sits at the meter's top, R 180 lower.
            place(l, 2100, meterTop[i] + c * 180, 180, 195);
            channelLabels[i][c] = l;
        }
        lblOver[i] = new ClickLabel(central);
        lblOver[i]->setText(QStringLiteral("Over"));
        lblOver[i]->setObjectName(QStringLiteral("lblOver%1").arg(i));
        lblOver[i]->setAccessibleName(meterName[i] + QStringLiteral(" Over"));
        // The Over caption and its lamp both clear the held Over state on press.
        lblOver[i]->pressed = [this, i](QMouseEvent*) { lblOver_Click(i); };
        place(lblOver[i], 4680, meterTop[i], 480, 210);
        picOver[i] = new ClickLabel(central);
        picOver[i]->setObjectName(QStringLiteral("picOver%1").arg(i));
        picOver[i]->setAccessibleName(meterName[i] + QStringLiteral(" Overランプ"));
        picOver[i]->setFrameShape(QFrame::Box);
        picOver[i]->setAutoFillBackground(true);
        picOver[i]->pressed = [this, i](QMouseEvent*) { lblOver_Click(i); };
        place(picOver[i], 5160, meterTop[i] + 15, 240, 180);
        // The Blank caption and lamp take no clicks.
        auto* blank = new QLabel(QStringLiteral("Blank"), central);
        blank->setAccessibleName(meterName[i] + QStringLiteral(" Blank"));
        place(blank, 4680, meterTop[i] + 210, 480, 210);
        shpBlank[i] = new QLabel(central);
        shpBlank[i]->setObjectName(QStringLiteral("shpBlank%1").arg(i));
        shpBlank[i]->setAccessibleName(meterName[i] + QStringLiteral(" Blankランプ"));
        shpBlank[i]->setFrameShape(QFrame::Box);
        shpBlank[i]->setAutoFillBackground(true);
        place(shpBlank[i], 5160, meterTop[i] + 225, 240, 180);
        (i == 0 ? lblRecBlank : lblPlayBlank) = blank;
    }
    lblRecLevelL = channelLabels[0][0];
    lblRecLevelR = channelLabels[0][1];
    lblPlayLevelL = channelLabels[1][0];
    lblPlayLevelR = channelLabels[1][1];

    picBufferDisplay = new BufferPicture(central);
    picBufferDisplay->setObjectName(QStringLiteral("picBufferDisplay"));
    picBufferDisplay->setAccessibleName(QStringLiteral("バッファ表示"));
    picBufferDisplay->setWaveIo(&deck_.waveIo);
    // Shares the recording meter's row, right of its Over and Blank lamps.
    place(picBufferDisplay, 5520, 1080, 4935, 375);
}

void MainDisplays::buildPlayPositionBar()
{
    QWidget* central = window_.centralWidget();
    picPlayPos = new PlayPosBar(central);
    picPlayPos->setObjectName(QStringLiteral("picPlayPos"));
    picPlayPos->setAccessibleName(QStringLiteral("曲中の再生位置"));
    // A press on the bar jumps within the current song; see picPlayPos_MouseDown.
    picPlayPos->pressed = [this](int x) { picPlayPos_MouseDown(x); };
    place(picPlayPos, 5520, 2040, 2535, 375);
    picMarkers = new QWidget(central);
    picMarkers->setObjectName(QStringLiteral("picMarkers"));
    picMarkers->setAccessibleName(QStringLiteral("マーク位置"));
    // The mark strip sits right under the bar (2040 + 375 = 2415) with the same left and width, so
    // tick positions match bar positions.
    place(picMarkers, 5520, 2415, 2535, 120);
    // Element 0 stays from the design; the rest come and go with the marks.
    addMarkTick()->hide();
}

// Each tick is named by its index in imgMark and sends its own press and release, with itself, to
// the tick handlers.
MarkTick* MainDisplays::addMarkTick()
{
    auto* tick = new MarkTick(picMarkers);
    tick->setObjectName(QStringLiteral("imgMark%1").arg(imgMark.size()));
    tick->setAccessibleName(QStringLiteral("マーク"));
    tick->pressed = [this](MarkTick& t, QMouseEvent* e) { markTickPressed(t, e); };
    tick->released = [this](MarkTick& t, QMouseEvent* e) { markTickReleased(t, e); };
    imgMark.push_back(tick);
    return tick;
}

void MainDisplays::buildFormatLabel()
{
    lblFormat = new ClickLabel(window_.centralWidget());
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    // A click is the format command; while that is disabled it says why.
    lblFormat->pressed = [this](QMouseEvent*) {
        // Checked at click time, since the Format item's enabled state changes with the deck's
        // state.
        if (window_.mnuFormat->isEnabled()) {
            window_.commands->run(CommandId::Format);
        } else {
            window_.sayWhyFormatIsFixed();
        }
    };
    place(lblFormat, 3600, 2640, 5000, 240);
}

// Stretch factors 2, 2, 1: the play and record states get two fifths of the bar each, the play
// list total one fifth.
void MainDisplays::buildStatusBar()
{
    QStatusBar* bar = window_.statusBar();
    statusPlay = new QLabel(bar);
    statusPlay->setObjectName(QStringLiteral("playStatus"));
    statusPlay->setAccessibleName(QStringLiteral("再生状態"));
    statusRec = new QLabel(bar);
    statusRec->setObjectName(QStringLiteral("recStatus"));
    statusRec->setAccessibleName(QStringLiteral("録音状態"));
    statusPlayListTotal = new QLabel(bar);
    statusPlayListTotal->setObjectName(QStringLiteral("playListTotal"));
    statusPlayListTotal->setAccessibleName(QStringLiteral("プレイリスト合計"));
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->addWidget(statusPlay, 2);
    bar->addWidget(statusRec, 2);
    bar->addWidget(statusPlayListTotal, 1);
}

// Takes the central widget's inner width in pixels. Each position line reaches the right edge, at
// least 30 wide; the bar, buffer display and mark strip share one left edge, so they get one
// width, 2 pixels short of the edge and at least 10. Example: innerWidth 700 with the bar at x 368
// gives w = 330.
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
    // -1 means no line; resetting the cache as well makes the next update draw the line even at
    // the pixel it had before.
    playLineX_ = -1;
    picPlayPos->setLineX(-1);
}

// Empties the four position lines and the play list total, removes the play line and rebuilds the
// mark ticks for the current song.
void MainDisplays::clearTapeLines()
{
    for (QLabel* l : {lblRecPos, lblRecPos2, lblPlayPos, lblPlayPos2, statusPlayListTotal}) {
        setLine(l, QString());
    }
    resetPlayLine();
    updatePicMarkers();
}

std::string MainDisplays::formatTime(double bytes) const
{
    // Byte counts become time through the tape's average bytes per second, so the same count reads
    // differently for each format.
    return formatTapeTime(bytes, deck_.tape.format.nAvgBytesPerSec);
}

std::string MainDisplays::recordingDateText(double pos, bool fourDigitYear) const
{
    return formatDateTime(deck_.tape.recordingDateAt(pos), fourDigitYear);
}

// Builds "Tavisto", then the tape's file name, a read-only note, and "current song/last song
// comment". songNo counts from 0, so a current songNo of 4 and a last of 9 read "5/10".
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
        // Needs marks, a last song delimiter and a current song inside the marker list.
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
    // Recording position: the first line shows the last song delimiter's song number and the time
    // from it to the tape end, the second the total length and the space left.
    const double length = currentTapeEnd(deck_, tape);
    const int last = deck_.markers.lastSongDelimiter;
    double inSong = 0;
    int songNo = -1;
    // Without length or without any song delimiter the line reads song -1 at zero. Example: length
    // 1,000,000 with the last delimiter at 600,000 gives inSong 400,000 bytes.
    if (length > 0 && last >= 0) {
        inSong = length - tape.markers[static_cast<std::size_t>(last)].pos;
        songNo = tape.markers[static_cast<std::size_t>(last)].songNo;
    }
    bool limited = false;
    // Space left is the free list plus what the tape may still grow by, plus, while recording, the
    // unused part of the block being written; limited is not read here.
    double available = tape.availableBytesInFreeList + tape.getGrowableBytes(limited);
    if (deck_.recorder.recording() && tape.recordingBlock >= 0) {
        available += tape.getAvailableBytes(tape.recordingBlock);
    }
    std::string line = formatSongNo(songNo) + ": " + formatTime(inSong);
    if (last >= 0) {
        line += "  " + deck_.markers.getComment(last);
    }
    setLine(lblRecPos, line);
    setLine(lblRecPos2, "Total: " + formatTime(length) + " Remain: " + formatTime(available));
    // While recording, column 2 of the last song's row shows its growing length.
    if (length > 0 && deck_.recorder.recording() && last >= 0) {
        if (QTreeWidgetItem* item = window_.songList->rowItem(last)) {
            item->setText(2, QString::fromStdString(formatTime(deck_.markers.getSongLength(last))));
        }
    }
}

void MainDisplays::updatePlayPosDisplay()
{
    Tape& tape = deck_.tape;
    // A closed tape only refreshes the caption; the lines are left as they are.
    if (!tape.fileOpened) {
        updateCaption();
        return;
    }
    // With no markers, currentMarker is reset to 0 and the lines show song -1 at zero, with no
    // play line.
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
    // Finds the marker at the play position, given the previous marker as well; a song delimiter
    // is its own song, a mark takes its owner song.
    deck_.currentMarker = static_cast<std::int16_t>(deck_.markers.posToMarkerNo(p, old));
    const int oldSong = deck_.currentSong;
    const Marker& current = tape.markers[static_cast<std::size_t>(deck_.currentMarker)];
    deck_.currentSong = current.kind == MARKER_SONG ? deck_.currentMarker : current.ownerSong;
    // Marks before the first song (a tape from elsewhere) count from the
    // tape's start, as song 000 without a name.
    const int songIndex = deck_.currentSong;
    const Marker* song = songIndex >= 0 ? &tape.markers[static_cast<std::size_t>(songIndex)] : nullptr;
    const double songPos = song ? song->pos : 0;
    int next = song ? song->nextSong : -1;
    // When no song owns the marker, next becomes the first song delimiter on the tape; the loop
    // stops at the first one found.
    for (int i = 0; !song && i < tape.numMarkers && next < 0; ++i) {
        if (tape.markers[static_cast<std::size_t>(i)].kind == MARKER_SONG) {
            next = i;
        }
    }
    const double inSong = p - songPos;
    double shown = p;
    double remain = currentTapeEnd(deck_, tape) - p;
    // With the play list on, the whole-tape line counts along the play list instead: the song's
    // start in the list plus the time in the song, and what is left of the list total.
    if (app_.settings.usePlayList) {
        shown = (song ? song->playListStart : 0) + inSong;
        remain = deck_.playList.total - shown;
    }
    // With no next song the song runs to the end, so its remainder is the whole remainder.
    // Example: song at 1000, next song at 5000, play at 3000 gives inSong 2000 and songRemain
    // 2000.
    double songRemain = remain;
    if (next >= 0) {
        songRemain = tape.markers[static_cast<std::size_t>(next)].pos - songPos - inSong;
    }
    setLine(lblPlayPos, formatSongNo(song ? song->songNo : -1) + ": " + formatTime(inSong) +
                            " Remain: " + formatTime(songRemain) + "  " +
                            (song ? deck_.markers.getComment(songIndex) : std::string()));
    setLine(lblPlayPos2, "Total: " + formatTime(shown) + "  Remain: " + formatTime(remain) + "   " +
                             recordingDateText(p, false));
    // Only a change of marker speaks its comment (per the mark or song voice setting), moves the
    // row icon and refreshes the caption, so a steady position stays quiet.
    if (deck_.currentMarker != old) {
        const bool isMark = current.kind == MARKER_MARK;
        if ((isMark && app_.settings.doVoiceMarkComment) || (!isMark && app_.settings.doVoiceSongName)) {
            window_.speakText(deck_.markers.getComment(deck_.currentMarker));
        }
        // The old index is checked against the count, as markers may have been deleted since it
        // was stored.
        if (old < tape.numMarkers) {
            window_.songList->updateListItemIcon(old);
        }
        window_.songList->updateListItemIcon(deck_.currentMarker);
        updateCaption();
    }
    // The play line's pixel on the bar, from 0 to width - 1. Example: inSong 2000, songRemain
    // 2000, bar width 201 gives 0.5 × 200 = 100.
    int x = 0;
    if (inSong + songRemain > 0) {
        x = static_cast<int>(std::nearbyint(inSong / (inSong + songRemain) * (picPlayPos->width() - 1)));
    }
    // The bar is only told about a change of pixel.
    if (x != playLineX_) {
        picPlayPos->setLineX(x);
        playLineX_ = x;
    }
    // Ticks are rebuilt on a change of song, and on every update while recording into the last
    // song, whose growing length keeps rescaling them.
    if (deck_.currentSong != oldSong || (deck_.currentSong == deck_.markers.lastSongDelimiter && deck_.recorder.recording())) {
        updatePicMarkers();
    }
}

void MainDisplays::updatePicMarkers()
{
    const Tape& tape = deck_.tape;
    // n counts the marks right after the current song, up to the next marker that is not a mark.
    int n = 0;
    const int song = deck_.currentSong;
    if (tape.numMarkers > 0 && song >= 0 && song < tape.numMarkers) {
        for (int i = song + 1; i < tape.numMarkers && tape.markers[static_cast<std::size_t>(i)].kind == MARKER_MARK; ++i) {
            ++n;
        }
    }
    // Element 0 stays from the design; the rest come and go with the marks.
    while (static_cast<int>(imgMark.size()) > std::max(n, 1)) {
        delete imgMark.back();
        imgMark.pop_back();
    }
    while (static_cast<int>(imgMark.size()) < n) {
        addMarkTick();
    }
    // Tick 0 shows only when there is a mark; ticks 1 to n - 1 always show.
    imgMark[0]->setVisible(n > 0);
    for (int j = 1; j < n; ++j) {
        imgMark[static_cast<std::size_t>(j)]->show();
    }
    if (tape.numMarkers <= 0 || n == 0) {
        return;
    }
    const double s = tape.markers[static_cast<std::size_t>(song)].pos;
    const int next = tape.markers[static_cast<std::size_t>(song)].nextSong;
    // The last song ends at the tape's end.
    const double e = next >= 0 ? tape.markers[static_cast<std::size_t>(next)].pos : tape.getTapeLength();
    if (e == s) {
        return;  // a song of no length: the ticks keep their places
    }
    for (int j = 0; j < n; ++j) {
        MarkTick* tick = imgMark[static_cast<std::size_t>(j)];
        const int m = song + 1 + j;
        tick->marker = m;
        // Scales the mark's distance from the song start to the strip width, shifted 4 pixels
        // left. Example: width 200, song from 0 to 10000, mark at 2500 gives 200 / 10000 × 2500 -
        // 4 = 46.
        const double left = picMarkers->width() / (e - s) * (tape.markers[static_cast<std::size_t>(m)].pos - s) - 4;
        tick->move(static_cast<int>(std::floor(left)), 0);
        tick->setAccessibleName(QStringLiteral("マーク ") + QString::fromStdString(deck_.markers.getComment(m)));
    }
}

// A left or middle press stops playback, moves the play position to the tick's mark and starts
// playing through the command; a right press is left to the release.
void MainDisplays::markTickPressed(MarkTick& tick, QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        return;
    }
    if (deck_.player.playing()) {
        deck_.player.stopPlaying();
    }
    // An index outside the marker list leaves the play position unchanged before play starts.
    if (tick.marker >= 0 && tick.marker < deck_.tape.numMarkers) {
        deck_.tape.playPosition = deck_.tape.markers[static_cast<std::size_t>(tick.marker)].pos;
    }
    window_.commands->run(CommandId::PlayStart);
}

void MainDisplays::markTickReleased(MarkTick& tick, QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        // The right button release opens the song list's popup menu for the tick's mark.
        window_.songList->showPopup(tick.marker, false);
    }
}

void MainDisplays::picPlayPos_MouseDown(int x)
{
    Tape& tape = deck_.tape;
    if (!tape.fileOpened || tape.numMarkers <= 0) {
        return;
    }
    // Playback stops before the song check, so a press with no current song still stops it.
    if (deck_.player.playing()) {
        deck_.player.stopPlaying();
    }
    const int song = deck_.currentSong;
    if (song < 0) {
        return;
    }
    const double s = tape.markers[static_cast<std::size_t>(song)].pos;
    const double e = deck_.markers.getNextSongPos(song);
    // x maps linearly onto the current song, then is rounded to whole blocks. Example: song from
    // 1000 to 5000, bar width 200, x 50 gives 1000 + 0.25 × 4000 = 2000 before rounding.
    tape.playPosition = tape.roundToNBlockAlign(s + static_cast<double>(x) / picPlayPos->width() * (e - s));
    // The lines show the new position before play starts.
    updatePlayPosDisplay();
    window_.commands->run(CommandId::PlayStart);
}

void MainDisplays::updatePlayListInfo()
{
    // Emptied first, so a closed tape or a play list turned off leaves no total.
    setLine(statusPlayListTotal, QString());
    if (!deck_.tape.fileOpened) {
        return;
    }
    // Recomputed from the markers; the whole-tape line reads playList.total, so the play position
    // display is refreshed after.
    deck_.playList = computePlayListInfo(deck_.markers);
    if (app_.settings.usePlayList) {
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
    // Only 0 (recording) and 1 (playback) are meters; other values are ignored.
    if (meter < 0 || meter > 1) {
        return;
    }
    const LevelMeter& m = deck_.waveIo.levelMeter(meter);
    const MeterDisplay& d = m.display();
    // Over is red while the meter shows over or holds it; Blank is yellow while lit; otherwise
    // both take the button colour.
    setLamp(picOver[meter], d.overLamp || m.overHeld() ? QColor(255, 0, 0) : buttonFace());
    setLamp(shpBlank[meter], d.blankLamp ? QColor(255, 255, 0) : buttonFace());
    picLevel[meter]->update();
}

void MainDisplays::picLevel_Click(int meter)
{
    // Clears the held peaks, then redraws the lamps and the meter.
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
    // Shift is read from the keyboard state at the time of release.
    const bool shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    window_.commands->run(rightButton || shift ? CommandId::ExtTimer : CommandId::Timer);
}

void MainDisplays::updateFormatDisplay()
{
    const WaveFormat& f = deck_.tape.format;
    // For IMA ADPCM the Over caption is disabled and the lamps' box line takes the disabled text
    // colour, through WindowText, which the box frame uses.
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
    // The L and R labels show only for two channels.
    const bool stereo = f.nChannels == 2;
    for (QLabel* l : {lblRecLevelL, lblRecLevelR, lblPlayLevelL, lblPlayLevelR}) {
        l->setVisible(stereo);
    }
}

}  // namespace tavisto
