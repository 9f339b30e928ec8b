// The main window's controls: where they stand, how they follow a resize,
// and the engine tick.

#include "ui/controls/bufferPicture.h"
#include "ui/window/frmMain.h"
#include "ui/controls/imageLists.h"
#include "ui/controls/mainDisplays.h"
#include "ui/commands/mainMenus.h"
#include "ui/songlist/songListFileDrop.h"
#include "ui/songlist/songListPanel.h"
#include "ui/songlist/songListView.h"
#include "ui/accessibility/statusSpeaker.h"
#include "ui/program/tavistoApp.h"
#include "ui/window/twipsPlace.h"

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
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

// The tip also becomes the accessible name, so a screen reader reads the same words the mouse user
// sees. With runOnClick false, a click does not run the command, and the pressed and released
// signals drive the button instead (see buildPlayButtons). commands must already exist, since the
// binding goes through it.
QPushButton* frmMain::transportButton(const char* name, const QString& tip, const char* picture, CommandId command,
                                      bool runOnClick)
{
    auto* b = new QPushButton(centralWidget());
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(transportPicture(QString::fromLatin1(picture)));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    commands->bindButton(b, command, runOnClick);
    return b;
}

// It is built through transportButton with an empty picture, and then the icon is replaced by a
// one-letter glyph. The 7-point font lets the letter fit the 255-twip (17-pixel) square that place
// gives these buttons.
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

// The order sets the Tab order. displays must exist before buildToolbar, because its timer label
// goes into Toolbar1. The song list comes after all buttons, because the focus partners below need
// both buttons of each pair.
void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralArea"));
    setCentralWidget(central);
    displays = new MainDisplays(*this, app_.settings);

    // The controls are made in the Tab order, the displays between the buttons.
    buildToolbar();
    displays->buildTimerLabel(Toolbar1);
    buildRecordButtons();
    displays->buildIntermittentLamp();
    buildRecordMarkerButtons();
    displays->buildPositionLines();
    // 360, 1080, 720 and 375 twips come to x 24, y (1080-420)/15 = 44, and 48 by 25 pixels.
    cmdMonitorStart = transportButton("cmdMonitorStart", QStringLiteral("モニタ開始"), "monitor", CommandId::MonitorStart);
    place(cmdMonitorStart, 360, 1080, 720, 375);
    displays->buildMeters();
    buildPlayButtons();
    displays->buildPlayPositionBar();
    buildSongButtons();
    displays->buildFormatLabel();

    // applyResize does nothing until lvwSongList is set here.
    songList = new SongListPanel(*this, app_.settings, app_.editServices(), columnWidths_);
    lvwSongList = songList->lvwSongList;
    // A start or a stop disables its own button; the other one takes over.
    for (auto [button, partner] : {std::pair{cmdRecStart, cmdRecStop}, std::pair{cmdRecStop, cmdRecStart},
                                   std::pair{cmdPlayStart, cmdPlayStop}, std::pair{cmdPlayStop, cmdPlayStart},
                                   std::pair{cmdMonitorStart, cmdPlayStop}}) {
        commands->setFocusPartner(button, partner);
    }
    commands->setFocusFallback(lvwSongList);

    displays->buildStatusBar();
    buildInsertMarks(central);

    // The timer is only made and connected here. With fastTicks it fires every millisecond, and
    // otherwise at the deck's own interval.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(app_.fastTicks ? 1 : deck.tickInterval);
    connect(Timer1, &QTimer::timeout, this, &frmMain::timer1Tick);
}

void frmMain::buildToolbar()
{
    // Screen readers name a tool bar by its title.
    Toolbar1 = addToolBar(QStringLiteral("ツールバー"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setAccessibleName(QStringLiteral("ツールバー"));
    Toolbar1->setMovable(false);
    // 420 twips / 15 = 28 pixels. This is the same row height that place subtracts from every top,
    // so the central layout starts right below the bar.
    Toolbar1->setFixedHeight(kToolbarTwips / kTwipsPerPixel);
    menus->buildToolbar();
    // The button that shows the buttons a narrow window cuts off is Qt's own.
    for (QToolButton* more : Toolbar1->findChildren<QToolButton*>()) {
        // Only buttons with neither a name nor text get this name, so the buttons
        // menus->buildToolbar made keep their own.
        if (more->accessibleName().isEmpty() && more->text().isEmpty()) {
            more->setAccessibleName(QStringLiteral("ツールバーの残りのボタン"));
        }
    }
}

void frmMain::buildRecordButtons()
{
    cmdRecStart = transportButton("cmdRecStart", QStringLiteral("録音開始"), "record", CommandId::RecStartButton);
    // Start and stop sit side by side at x 24 and 72 pixels, both at y (600-420)/15 = 12.
    place(cmdRecStart, 360, 600, 720, 375);
    cmdRecStop = transportButton("cmdRecStop", QStringLiteral("録音停止"), "stop", CommandId::RecStopButton);
    place(cmdRecStop, 1080, 600, 720, 375);
}

void frmMain::buildRecordMarkerButtons()
{
    cmdAddSongDelimiterAtRecPos = markerButton("cmdAddSongDelimiterAtRecPos", QStringLiteral("現在の録音位置で曲を分割"),
                                               QStringLiteral("S"), CommandId::AddSongDelimiterAtRecPos);
    // The S and M squares stack down the left edge: 17 pixels each, at y 12 and 29, beside the
    // record buttons.
    place(cmdAddSongDelimiterAtRecPos, 0, 600, 255, 255);
    cmdAddMarkAtRecPos = markerButton("cmdAddMarkAtRecPos", QStringLiteral("現在の録音位置にマークを追加"),
                                      QStringLiteral("M"), CommandId::AddMarkAtRecPos);
    place(cmdAddMarkAtRecPos, 0, 855, 255, 255);
}

void frmMain::buildPlayButtons()
{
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
    // runOnClick is false here, so rewind and forward never run their command on a click. They
    // only act through the pressed and released handlers below.
    cmdRewind = transportButton("cmdRewind", QStringLiteral("巻き戻し"), "rewind", CommandId::Rewind, false);
    place(cmdRewind, 360, 2040, 720, 375);
    cmdForward = transportButton("cmdForward", QStringLiteral("早送り"), "forward", CommandId::Forward, false);
    place(cmdForward, 1080, 2040, 720, 375);
    // Fast play answers the button going down and coming up (momentary
    // buttons stop on release).
    for (auto [button, direction] : {std::pair<QPushButton*, int>{cmdRewind, -1}, {cmdForward, 1}}) {
        // Direction -1 rewinds and 1 goes forward. Each handler holds a StatusSpeaker::UserAction
        // for the length of the deck call, so the status speaker counts the change as the user's
        // command.
        connect(button, &QPushButton::pressed, this, [this, direction] {
            const StatusSpeaker::UserAction action(*statusSpeaker);
            deck.player.fastPlayPressed(direction);
        });
        connect(button, &QPushButton::released, this, [this] {
            const StatusSpeaker::UserAction action(*statusSpeaker);
            deck.player.fastPlayReleased(false);  // a released button never starts playback
        });
    }
}

void frmMain::buildSongButtons()
{
    // The picture passed to transportButton is cleared at once, so these buttons show only their
    // glyph text. All four share the top 2520 twips, which is y 140 pixels.
    const auto songButton = [this](const char* name, const QString& tip, const char* picture, CommandId command,
                                   const QString& glyphs, int left) {
        QPushButton* b = transportButton(name, tip, picture, command);
        b->setIcon(QIcon());
        b->setText(glyphs);
        place(b, left, 2520, 720, 375);
        return b;
    };
    cmdPrev = songButton("cmdPrev", QStringLiteral("前の曲"), "rewind", CommandId::PlayPrev, QStringLiteral("|◀◀"), 360);
    cmdNext = songButton("cmdNext", QStringLiteral("次の曲"), "forward", CommandId::PlayNext, QStringLiteral("▶▶|"), 1080);
    // Head and tail stand at 136 and 184 pixels, to the right of previous and next at 24 and 72.
    cmdHead = songButton("cmdHead", QStringLiteral("テープの先頭"), "rewind", CommandId::Head, QStringLiteral("|◀"), 2040);
    cmdTail = songButton("cmdTail", QStringLiteral("テープの終わり"), "forward", CommandId::Tail, QStringLiteral("▶|"), 2760);
}

void frmMain::buildInsertMarks(QWidget* central)
{
    // Hidden until a drag shows where the songs would go.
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
}

// The deck advances first, and the status speaker speaks after the tick, so it hears that tick's
// changes. The blink phase flips only while a start or stop is armed or pending, and
// refreshCommands then picks the pictures for that phase. When nothing is armed, the buttons keep
// whatever picture they last had.
void frmMain::timer1Tick()
{
    deck.tick();
    statusSpeaker->afterTick();
    const DeckStatus status = deckStatusOf(deck);
    if (status.startArmed || status.stopArmed || status.stopPending) {
        blinkPhase_ = !blinkPhase_;
        refreshCommands();
    }
    // On the virtual clock every tick moves the sound by a whole interval.
    const int interval = app_.fastTicks ? 1 : deck.tickInterval;
    if (Timer1->interval() != interval) {
        Timer1->setInterval(interval);
    }
    // A hidden buffer picture is not repainted.
    if (displays->picBufferDisplay->isVisible()) {
        displays->picBufferDisplay->update();
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    applyResize();
}

void frmMain::applyResize()
{
    // Minimized sizes are ignored, so the list keeps the size it had before minimizing.
    if (isMinimized() || !lvwSongList) {
        return;
    }
    QWidget* area = centralWidget();
    const int innerWidth = area->width();
    const int innerHeight = area->height();
    displays->fitWidth(innerWidth);
    const int listTop = lvwSongList->y();
    // The list fills the area below its top, but it is never shorter than 5 rows. For example,
    // with a height of 300, a top of 200 and rows of 18, max(99, 90) gives 99. With a height of
    // 250 it gives 90, and the list then runs past the area.
    const int listHeight = static_cast<int>(std::lround(std::max<double>(innerHeight - listTop - 1, 5 * songList->rowHeight())));
    // The list fills the width to the right of its left edge, minus one pixel, but is never
    // narrower than 30 pixels.
    const int listWidth = std::max(innerWidth - lvwSongList->x() - 1, 30);
    lvwSongList->resize(listWidth, listHeight);
    refreshSongList();
    displays->resetPlayLine();
    displays->updatePlayPosDisplay();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // unloaded_ keeps a window that is already unloading from becoming the current window or
    // taking the keypad again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !unloaded_) {
        app_.windows.setCurrent(this);
        Toolbar1->update();
        // The keypad follows the window activated last.
        takeKeyHook();
    }
}

void frmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Enter and move share one test, so a drag that enters with files stays accepted while it
    // moves.
    dragMoveEvent(event);
}

void frmMain::dragMoveEvent(QDragMoveEvent* event)
{
    // A copy is offered only when the data holds local files. Anything else is refused, so the
    // drag shows no drop.
    if (!SongListFileDrop::localFiles(*event->mimeData()).empty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void frmMain::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = SongListFileDrop::localFiles(*event->mimeData());
    // Without a file drop handler on the list there is nowhere to open the tape, so the drop is
    // refused rather than accepted and lost.
    if (files.empty() || !lvwSongList->fileDrop) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Whatever its name: outside the list every drop is a tape.
    lvwSongList->fileDrop->openAsTape(files.front());
}

void frmMain::setFileOpened(bool opened)
{
    // The commands are refreshed before anything else, for both opening and closing. An opened
    // tape puts its file name into the history, and a closed one clears the tape's lines from the
    // displays.
    refreshCommands();
    if (opened) {
        addToFileHistory(deck.tape.tapeFname);
    } else {
        displays->clearTapeLines();
    }
}

}  // namespace tavisto
