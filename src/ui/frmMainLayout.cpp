// The main window's controls: where they stand, how they follow a resize,
// and the engine tick.

#include "ui/bufferPicture.h"
#include "ui/clickLabel.h"
#include "ui/frmMain.h"
#include "ui/imageLists.h"
#include "ui/mainMenus.h"
#include "ui/markTick.h"
#include "ui/meterPicture.h"
#include "ui/playPosBar.h"
#include "ui/songListPanel.h"
#include "ui/songListView.h"
#include "ui/tavistoApp.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// The design is in twips at 15 twips a pixel; the toolbar row (420 twips)
// sits above the central area, so tops count from below it.
constexpr int kTwipsPerPixel = 15;
// This is also the toolbar's fixed height: 420 / 15 = 28 pixels.
constexpr int kToolbarTwips = 420;

// Converts design twips into pixels inside the central widget, using integer division. For
// example, place(cmdRecStart, 360, 600, 720, 375) gives x 24, y (600 - 420) / 15 = 12, and a size
// of 48 by 25. When the width or height is left at zero, the widget is only moved and then sized
// to its own hint with adjustSize.
void place(QWidget* w, int left, int top, int width = 0, int height = 0)
{
    const int x = left / kTwipsPerPixel;
    const int y = (top - kToolbarTwips) / kTwipsPerPixel;
    if (width > 0 && height > 0) {
        w->setGeometry(x, y, width / kTwipsPerPixel, height / kTwipsPerPixel);
    } else {
        w->move(x, y);
        w->adjustSize();
    }
}

// A bold 11.25-point font for the two main position lines. The Japanese gothic families are tried
// in the order listed, so the first one installed on the system is used.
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

// Each transport button lives on the central widget, and its tooltip doubles as its accessible
// name. The focus slot is connected before commands->bindButton is called, and Qt runs a signal's
// slots in connection order. When runOnClick is false, no focus slot is added here; Rewind and
// Forward release focus themselves on release.
QPushButton* frmMain::transportButton(const char* name, const QString& tip, const char* picture, CommandId command,
                                      bool runOnClick)
{
    auto* b = new QPushButton(centralWidget());
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(transportPicture(QString::fromLatin1(picture)));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    // The focus leaves first: the command may disable the button.
    if (runOnClick) {
        connect(b, &QPushButton::clicked, this, [this, b] { releaseButtonFocus(b); });
    }
    commands->bindButton(b, command, runOnClick);
    return b;
}

// Builds on transportButton with an empty picture name, then drops the icon and shows a one-letter
// glyph in a 7-point font so that it fits the small square button.
QPushButton* frmMain::markerButton(const char* name, const QString& tip, const QString& glyph, CommandId command)
{
    QPushButton* b = transportButton(name, tip, "", command);
    b->setIcon(QIcon());
    b->setText(glyph);
    QFont f = b->font();
    f.setPointSize(7);
    b->setFont(f);
    return b;
}

// Clears the button's focus and gives focus back to the main window.
void frmMain::releaseButtonFocus(QPushButton* button)
{
    // The keys of the window keep working after a click on a button.
    button->clearFocus();
    setFocus();
}

// Creates every control once, in an order that matters. The central widget must exist before
// anything is placed on it. menus->buildToolbar runs before picTimerSetting is added, so the timer
// label ends up after the last toolbar button. lvwSongList is set partway through, and applyResize
// does nothing until it is. Timer1 is created and given its interval here but is not started.
void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralArea"));
    setCentralWidget(central);

    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setAccessibleName(QStringLiteral("ツールバー"));
    Toolbar1->setMovable(false);
    Toolbar1->setFixedHeight(kToolbarTwips / kTwipsPerPixel);
    menus->buildToolbar();
    picTimerSetting = new QWidget(Toolbar1);
    picTimerSetting->setObjectName(QStringLiteral("picTimerSetting"));
    lblTimerSetting = new ClickLabel(picTimerSetting);
    lblTimerSetting->setObjectName(QStringLiteral("lblTimerSetting"));
    lblTimerSetting->setAccessibleName(QStringLiteral("タイマー設定"));
    // One line of text plus 2 pixels. picTimerSetting takes exactly this height below.
    lblTimerSetting->setMinimumHeight(lblTimerSetting->fontMetrics().height() + 2);
    // The handler receives true for a right-button release and false for any other button.
    lblTimerSetting->released = [this](QMouseEvent* e) { lblTimerSetting_MouseUp(e->button() == Qt::RightButton); };
    // The label fills the toolbar row right of the last button, 30 pixels at least.
    auto* timerLayout = new QHBoxLayout(picTimerSetting);
    timerLayout->setContentsMargins(7, 0, 0, 0);
    timerLayout->addWidget(lblTimerSetting);
    // 30 pixels for the label plus the 7-pixel left margin set above.
    picTimerSetting->setMinimumWidth(30 + 7);
    picTimerSetting->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picTimerSetting->setFixedHeight(lblTimerSetting->minimumHeight());
    Toolbar1->addWidget(picTimerSetting);

    cmdRecStart = transportButton("cmdRecStart", QStringLiteral("録音開始"), "record", CommandId::RecStartButton);
    place(cmdRecStart, 360, 600, 720, 375);
    cmdRecStop = transportButton("cmdRecStop", QStringLiteral("録音停止"), "stop", CommandId::RecStopButton);
    place(cmdRecStop, 1080, 600, 720, 375);
    shpIntermittent = new QFrame(central);
    shpIntermittent->setObjectName(QStringLiteral("shpIntermittent"));
    shpIntermittent->setFrameShape(QFrame::Box);
    shpIntermittent->setAccessibleName(QStringLiteral("間欠録音"));
    // At 64, 8 pixels with a size of 16 by 33, this frame sits behind the record buttons. It
    // starts hidden.
    place(shpIntermittent, 960, 540, 240, 495);
    shpIntermittent->hide();
    cmdAddSongDelimiterAtRecPos = markerButton("cmdAddSongDelimiterAtRecPos", QStringLiteral("現在の録音位置で曲を分割"),
                                               QStringLiteral("S"), CommandId::AddSongDelimiterAtRecPos);
    // The marker buttons are 17 pixels square at the left edge, stacked at y 12 and y 29 beside
    // the record row.
    place(cmdAddSongDelimiterAtRecPos, 0, 600, 255, 255);
    cmdAddMarkAtRecPos = markerButton("cmdAddMarkAtRecPos", QStringLiteral("現在の録音位置にマークを追加"),
                                      QStringLiteral("M"), CommandId::AddMarkAtRecPos);
    place(cmdAddMarkAtRecPos, 0, 855, 255, 255);

    const QFont bold = positionFont();
    // Each position label runs from its left edge to the design's right edge at 9555 twips; for
    // example, 9555 - 2040 = 7515 twips, or 501 pixels. applyResize later stretches it to the
    // central area's width.
    auto positionLine = [&](const char* name, const QString& accessible, bool isBold, int left, int top) {
        auto* l = new QLabel(central);
        l->setObjectName(QString::fromLatin1(name));
        l->setAccessibleName(accessible);
        l->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        l->setFocusPolicy(Qt::NoFocus);
        if (isBold) {
            l->setFont(bold);
        }
        place(l, left, top, 9555 - left, isBold ? 240 : 240);
        return l;
    };
    lblRecPos = positionLine("lblRecPos", QStringLiteral("録音位置"), true, 2040, 600);
    lblRecPos2 = positionLine("lblRecPos2", QStringLiteral("録音位置 全体"), false, 2040, 840);
    lblPlayPos = positionLine("lblPlayPos", QStringLiteral("再生位置"), true, 2040, 1560);
    lblPlayPos2 = positionLine("lblPlayPos2", QStringLiteral("再生位置 全体"), false, 2040, 1800);

    cmdMonitorStart = transportButton("cmdMonitorStart", QStringLiteral("モニタ開始"), "monitor", CommandId::MonitorStart);
    place(cmdMonitorStart, 360, 1080, 720, 375);

    // The two meters with their L/R labels and lamps, at 1080 and 2040.
    const int meterTop[2] = {1080, 2040};
    const QString meterName[2] = {QStringLiteral("録音レベル"), QStringLiteral("再生レベル")};
    // Collects the L and R labels so that they can be assigned to their named members after the
    // loop.
    QLabel* channelLabels[2][2];
    for (int i = 0; i < 2; ++i) {
        picLevel[i] = new MeterPicture(central);
        picLevel[i]->setObjectName(QStringLiteral("picLevel%1").arg(i));
        picLevel[i]->setAccessibleName(meterName[i]);
        picLevel[i]->setMeter(&deck.waveIo.levelMeter(i));
        picLevel[i]->clicked = [this, i] { picLevel_Click(i); };
        place(picLevel[i], 2280, meterTop[i], 2295, 375);
        for (int c = 0; c < 2; ++c) {
            auto* l = new QLabel(c == 0 ? QStringLiteral("L") : QStringLiteral("R"), central);
            l->setAccessibleName(meterName[i] + (c == 0 ? QStringLiteral(" 左") : QStringLiteral(" 右")));
            // The L label sits at the meter's top and the R label 180 twips (12 pixels) below it.
            place(l, 2100, meterTop[i] + c * 180, 180, 195);
            channelLabels[i][c] = l;
        }
        lblOver[i] = new ClickLabel(central);
        lblOver[i]->setText(QStringLiteral("Over"));
        lblOver[i]->setObjectName(QStringLiteral("lblOver%1").arg(i));
        lblOver[i]->setAccessibleName(meterName[i] + QStringLiteral(" Over"));
        // The Over text and its lamp both send a press to lblOver_Click with the same index.
        lblOver[i]->pressed = [this, i](QMouseEvent*) { lblOver_Click(i); };
        place(lblOver[i], 4680, meterTop[i], 480, 210);
        picOver[i] = new ClickLabel(central);
        picOver[i]->setObjectName(QStringLiteral("picOver%1").arg(i));
        picOver[i]->setAccessibleName(meterName[i] + QStringLiteral(" Overランプ"));
        picOver[i]->setFrameShape(QFrame::Box);
        picOver[i]->setAutoFillBackground(true);
        picOver[i]->pressed = [this, i](QMouseEvent*) { lblOver_Click(i); };
        // The lamp sits 15 twips, or one pixel, below the Over label's top.
        place(picOver[i], 5160, meterTop[i] + 15, 240, 180);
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
    picBufferDisplay->setWaveIo(&deck.waveIo);
    // At x 368, the same left edge as the play-position bar, so applyResize can give all three
    // bars one common width.
    place(picBufferDisplay, 5520, 1080, 4935, 375);

    cmdPlayStart = transportButton("cmdPlayStart", QStringLiteral("再生開始"), "play", CommandId::PlayStart);
    place(cmdPlayStart, 360, 1560, 720, 375);
    cmdPlayStop = transportButton("cmdPlayStop", QStringLiteral("再生およびモニタ停止"), "stop", CommandId::StopPlayOrMonitor);
    place(cmdPlayStop, 1080, 1560, 720, 375);
    cmdAddSongDelimiterAtPlayPos = markerButton("cmdAddSongDelimiterAtPlayPos", QStringLiteral("現在の再生位置で曲を分割"),
                                                QStringLiteral("S"), CommandId::AddSongDelimiterAtPlayPos);
    place(cmdAddSongDelimiterAtPlayPos, 0, 1560, 255, 255);
    cmdAddMarkAtPlayPos = markerButton("cmdAddMarkAtPlayPos", QStringLiteral("現在の再生位置にマークを追加"),
                                       QStringLiteral("M"), CommandId::AddMarkAtPlayPos);
    place(cmdAddMarkAtPlayPos, 0, 1815, 255, 255);
    // runOnClick is false because fast play is driven by press and release below, not by a click.
    cmdRewind = transportButton("cmdRewind", QStringLiteral("巻き戻し"), "rewind", CommandId::Rewind, false);
    place(cmdRewind, 360, 2040, 720, 375);
    cmdForward = transportButton("cmdForward", QStringLiteral("早送り"), "forward", CommandId::Forward, false);
    place(cmdForward, 1080, 2040, 720, 375);
    // Fast play answers the button going down and coming up (momentary
    // buttons stop on release).
    for (auto [button, direction] : {std::pair<QPushButton*, int>{cmdRewind, -1}, {cmdForward, 1}}) {
        // Rewind passes -1 and Forward passes +1 to the player while the button is held.
        connect(button, &QPushButton::pressed, this, [this, direction] { deck.player.fastPlayPressed(direction); });
        // Release stops fast play, then returns focus to the window, since transportButton added
        // no focus slot for these buttons.
        connect(button, &QPushButton::released, this, [this, button] {
            deck.player.fastPlayReleased(false);
            releaseButtonFocus(button);
        });
    }

    picPlayPos = new PlayPosBar(central);
    picPlayPos->setObjectName(QStringLiteral("picPlayPos"));
    picPlayPos->setAccessibleName(QStringLiteral("曲中の再生位置"));
    picPlayPos->pressed = [this](int x) { picPlayPos_MouseDown(x); };
    // The bar's press handler receives the x coordinate of the press within the bar.
    place(picPlayPos, 5520, 2040, 2535, 375);
    picMarkers = new QWidget(central);
    picMarkers->setObjectName(QStringLiteral("picMarkers"));
    picMarkers->setAccessibleName(QStringLiteral("マーク位置"));
    // The marker strip is 8 pixels tall and sits directly under the play bar: 2040 + 375 = 2415.
    place(picMarkers, 5520, 2415, 2535, 120);
    // A single hidden tick named imgMark0 becomes the first entry of imgMark. Its press and
    // release go to the window's mark-tick handlers.
    auto* tick = new MarkTick(picMarkers);
    tick->setObjectName(QStringLiteral("imgMark0"));
    tick->setAccessibleName(QStringLiteral("マーク"));
    tick->pressed = [this](MarkTick& t, QMouseEvent* e) { markTickPressed(t, e); };
    tick->released = [this](MarkTick& t, QMouseEvent* e) { markTickReleased(t, e); };
    tick->hide();
    imgMark.push_back(tick);

    // The track and tape buttons take the rewind and forward pictures, then replace them with
    // arrow text.
    cmdPrev = transportButton("cmdPrev", QStringLiteral("前の曲"), "rewind", CommandId::PlayPrev);
    cmdPrev->setIcon(QIcon());
    cmdPrev->setText(QStringLiteral("|◀◀"));
    place(cmdPrev, 360, 2520, 720, 375);
    cmdNext = transportButton("cmdNext", QStringLiteral("次の曲"), "forward", CommandId::PlayNext);
    cmdNext->setIcon(QIcon());
    cmdNext->setText(QStringLiteral("▶▶|"));
    place(cmdNext, 1080, 2520, 720, 375);
    cmdHead = transportButton("cmdHead", QStringLiteral("テープの先頭"), "rewind", CommandId::Head);
    cmdHead->setIcon(QIcon());
    cmdHead->setText(QStringLiteral("|◀"));
    place(cmdHead, 2040, 2520, 720, 375);
    cmdTail = transportButton("cmdTail", QStringLiteral("テープの終わり"), "forward", CommandId::Tail);
    cmdTail->setIcon(QIcon());
    cmdTail->setText(QStringLiteral("▶|"));
    place(cmdTail, 2760, 2520, 720, 375);

    lblFormat = new ClickLabel(central);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    // A click is the format command; while that is disabled it says why.
    lblFormat->pressed = [this](QMouseEvent*) {
        // The enabled state of the Format menu item decides between running the command and
        // explaining why it is unavailable.
        if (mnuFormat->isEnabled()) {
            commands->run(CommandId::Format);
        } else {
            sayWhyFormatIsFixed();
        }
    };
    // At 240, 148 pixels, with a size of 333 by 16.
    place(lblFormat, 3600, 2640, 5000, 240);

    // The panel builds the song list from the window, the app and the saved column widths. From
    // here on, applyResize can run.
    songList = new SongListPanel(*this, app_, columnWidths_);
    lvwSongList = songList->lvwSongList;

    statusPlay = new QLabel(this);
    statusPlay->setObjectName(QStringLiteral("playStatus"));
    statusPlay->setAccessibleName(QStringLiteral("再生状態"));
    statusRec = new QLabel(this);
    statusRec->setObjectName(QStringLiteral("recStatus"));
    statusRec->setAccessibleName(QStringLiteral("録音状態"));
    statusPlayListTotal = new QLabel(this);
    statusPlayListTotal->setObjectName(QStringLiteral("playListTotal"));
    statusPlayListTotal->setAccessibleName(QStringLiteral("プレイリスト合計"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // The stretch factors 2, 2 and 1 give the play and record status two fifths of the bar each
    // and the playlist total one fifth.
    statusBar()->addWidget(statusPlay, 2);
    statusBar()->addWidget(statusRec, 2);
    statusBar()->addWidget(statusPlayListTotal, 1);

    // Hidden helpers.
    picKeyHookCatcher = new QWidget(central);
    picKeyHookCatcher->setObjectName(QStringLiteral("picKeyHookCatcher"));
    picKeyHookCatcher->hide();
    cmdMessageCatcher = new QPushButton(central);
    cmdMessageCatcher->setObjectName(QStringLiteral("cmdMessageCatcher"));
    cmdMessageCatcher->hide();
    picTemp = new QWidget(central);
    picTemp->setObjectName(QStringLiteral("picTemp"));
    picTemp->hide();
    picInsert = new QWidget(central);
    picInsert->setObjectName(QStringLiteral("picInsert"));
    lblInsert = new QLabel(picInsert);
    lblInsert->setObjectName(QStringLiteral("lblInsert"));
    picInsert->hide();
    picBorder1 = new QWidget(central);
    picBorder1->setObjectName(QStringLiteral("picBorder1"));
    picBorder1->hide();
    picBorder2 = new QWidget(central);
    picBorder2->setObjectName(QStringLiteral("picBorder2"));
    picBorder2->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Uses 1 ms when fastTicks is set, otherwise the deck's tick interval. timer1Tick re-reads
    // this value on every tick.
    Timer1->setInterval(app_.fastTicks ? 1 : deck.tickInterval);
    connect(Timer1, &QTimer::timeout, this, &frmMain::timer1Tick);
    // At load the lines are empty.
    playLineX_ = -1;
}

// Advances the deck first and then reads its status, so the blink and button states reflect this
// tick.
void frmMain::timer1Tick()
{
    deck.timer1Tick();
    const DeckStatus status = deckStatusOf(deck);
    if (status.startArmed || status.stopArmed || status.stopPending) {
        // The phase flips on each tick while a start or stop is armed or a stop is pending. One
        // blink phase therefore lasts one timer interval.
        blinkPhase_ = !blinkPhase_;
        refreshCommands();
    }
    // On the virtual clock every tick moves the sound by a whole interval.
    const int interval = app_.fastTicks ? 1 : deck.tickInterval;
    // setInterval restarts an active QTimer, so it is called only when the value has actually
    // changed. A change to deck.tickInterval or fastTicks takes effect from the next tick.
    if (Timer1->interval() != interval) {
        Timer1->setInterval(interval);
    }
    if (picBufferDisplay->isVisible()) {
        // The buffer display is repainted on every tick, but only while it is visible.
        picBufferDisplay->update();
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    // The base class handles the event first, and then the controls are fitted to the new size.
    QMainWindow::resizeEvent(event);
    applyResize();
}

void frmMain::applyResize()
{
    // Nothing is done while minimized or before buildControls has created the song list.
    if (isMinimized() || !lvwSongList) {
        return;
    }
    QWidget* area = centralWidget();
    const int innerWidth = area->width();
    const int innerHeight = area->height();
    for (QLabel* l : {lblRecPos, lblRecPos2, lblPlayPos, lblPlayPos2}) {
        // Each position line reaches the area's right edge, with a minimum width of 30 pixels.
        l->resize(std::max(innerWidth - l->x(), 30), l->height());
    }
    const int listTop = lvwSongList->y();
    // The list fills down to one pixel above the bottom, but never shrinks below five rows. For
    // example, with an area height of 400, a list top of 250 and 17-pixel rows, the height is
    // max(149, 85) = 149.
    const int listHeight = static_cast<int>(std::lround(std::max<double>(innerHeight - listTop - 1, 5 * songList->rowHeight())));
    const int listWidth = std::max(innerWidth - lvwSongList->x() - 1, 30);
    lvwSongList->resize(listWidth, listHeight);
    // The width is measured from the play bar's left edge with 2 pixels spare, and is at least 10.
    // For example, an 800-pixel area gives 800 - 368 - 2 = 430 for the bar, the buffer display and
    // the marker strip.
    const int w = std::max(innerWidth - picPlayPos->x() - 2, 10);
    for (QWidget* p : {static_cast<QWidget*>(picPlayPos), static_cast<QWidget*>(picBufferDisplay), picMarkers}) {
        p->resize(w, p->height());
    }
    // The list is redrawn at its new size before the position display is rebuilt.
    refreshSongList();
    // The bar's width changed: the line is placed anew.
    playLineX_ = -1;
    picPlayPos->setLineX(-1);
    updatePlayPosDisplay();
}

void frmMain::changeEvent(QEvent* event)
{
    // The base handler runs first. The rest reacts only when this window gains activation and has
    // not been unloaded.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !unloaded_) {
        // Marks this window as the app's current one and repaints its toolbar.
        setCurrentWindow(app_, this);
        Toolbar1->update();
        // The keypad follows the window activated last.
        takeKeyHook();
    }
}

// Commands are refreshed whether the file is being opened or closed.
void frmMain::setFileOpened(bool opened)
{
    refreshCommands();
    if (opened) {
        // An opened tape's file name goes into the file history.
        addToFileHistory(deck.tape.tapeFname);
    } else {
        // On close, the four position lines and the playlist total are emptied, and the play line
        // and marks are cleared.
        for (QLabel* l : {lblRecPos, lblRecPos2, lblPlayPos, lblPlayPos2, statusPlayListTotal}) {
            l->clear();
        }
        playLineX_ = -1;
        picPlayPos->setLineX(-1);
        updatePicMarkers();
    }
}

}  // namespace tavisto
