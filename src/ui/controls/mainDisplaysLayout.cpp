// The displays of a main window: where each part stands and what it is
// called for screen readers.

#include "ui/controls/mainDisplays.h"

#include "ui/controls/bufferPicture.h"
#include "ui/controls/clickLabel.h"
#include "ui/window/frmMain.h"
#include "ui/controls/markTick.h"
#include "ui/controls/meterPicture.h"
#include "ui/controls/playPosBar.h"
#include "base/settings.h"
#include "ui/window/twipsPlace.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QStatusBar>
#include <QToolBar>

namespace tavisto {
namespace {

// The bold font of the two main position lines. The families are a preference list, so the first
// one installed is used, at 11.25 points.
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

// Parented to the window, so Qt deletes the displays with it. deck_ refers to the window's own
// deck for the displays' whole life.
MainDisplays::MainDisplays(frmMain& window, const Settings& settings)
    : QObject(&window), window_(window), deck_(window.deck), settings_(settings)
{
}

// The toolbar holds the wrapper picTimerSetting, and the label inside it takes the mouse.
void MainDisplays::buildTimerLabel(QToolBar* toolbar)
{
    picTimerSetting = new QWidget(toolbar);
    picTimerSetting->setObjectName(QStringLiteral("picTimerSetting"));
    lblTimerSetting = new ClickLabel(picTimerSetting);
    lblTimerSetting->setObjectName(QStringLiteral("lblTimerSetting"));
    lblTimerSetting->setAccessibleName(QStringLiteral("タイマー設定"));
    // The wrapper's fixed height copies this value, so the toolbar row gets one text line plus 2
    // pixels for the label.
    lblTimerSetting->setMinimumHeight(lblTimerSetting->fontMetrics().height() + 2);
    // Only the release is wired. Any button other than the right one passes false.
    lblTimerSetting->released = [this](QMouseEvent* e) { lblTimerSetting_MouseUp(e->button() == Qt::RightButton); };
    // The label fills the toolbar row right of the last button, 30 pixels at least.
    auto* timerLayout = new QHBoxLayout(picTimerSetting);
    // The 7-pixel left margin is the gap after the last button.
    timerLayout->setContentsMargins(7, 0, 0, 0);
    timerLayout->addWidget(lblTimerSetting);
    // The 7 added here is that margin, which leaves the label itself its 30 pixels.
    picTimerSetting->setMinimumWidth(30 + 7);
    // Expanding across takes the rest of the toolbar row, while the height stays fixed.
    picTimerSetting->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picTimerSetting->setFixedHeight(lblTimerSetting->minimumHeight());
    toolbar->addWidget(picTimerSetting);
}

void MainDisplays::buildIntermittentLamp()
{
    // The lamp is a plain boxed frame with no click handler, and it is built hidden.
    shpIntermittent = new QFrame(window_.centralWidget());
    shpIntermittent->setObjectName(QStringLiteral("shpIntermittent"));
    shpIntermittent->setFrameShape(QFrame::Box);
    shpIntermittent->setAccessibleName(QStringLiteral("間欠録音"));
    place(shpIntermittent, 960, 540, 240, 495);
    shpIntermittent->hide();
}

void MainDisplays::buildPositionLines()
{
    QWidget* central = window_.centralWidget();
    const QFont bold = positionFont();
    // Each line can be selected and copied but never takes focus, so tab never stops on a position
    // line.
    auto positionLine = [&](const char* name, const QString& accessible, bool isBold, int left, int top) {
        auto* l = new PositionLine(central);
        l->setObjectName(QString::fromLatin1(name));
        l->setAccessibleName(accessible);
        l->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        l->setFocusPolicy(Qt::NoFocus);
        if (isBold) {
            l->setFont(bold);
        }
        // The third value is 9555 minus left, so left plus it is the same 9555 for every line.
        place(l, left, top, 9555 - left, 240);
        return l;
    };
    // Only the two main lines are bold. Each "whole" line sits 240 below its main line (600 and
    // 840, 1560 and 1800), which is the lines' own height, so each pair touches.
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
    // Index 0 is the recording meter and index 1 the playing one. The same i goes to levelMeter
    // and to every click handler, so it names one meter throughout.
    const QString meterName[2] = {QStringLiteral("録音レベル"), QStringLiteral("再生レベル")};
    // The L and R labels are collected here, so that after the loop they can be handed to the four
    // named members.
    QLabel* channelLabels[2][2];
    for (int i = 0; i < 2; ++i) {
        picLevel[i] = new MeterPicture(central);
        picLevel[i]->setObjectName(QStringLiteral("picLevel%1").arg(i));
        picLevel[i]->setAccessibleName(meterName[i]);
        picLevel[i]->setAccessibleDescription(meterName[i] +
                                              QStringLiteral("のメーター。ピークホールドがオンのとき、値はピークレベルです"));
        picLevel[i]->setMeter(&deck_.waveIo.levelMeter(i), &deck_.tape.format);
        picLevel[i]->clicked = [this, i] { picLevel_Click(i); };
        place(picLevel[i], 2280, meterTop[i], 2295, 375);
        for (int c = 0; c < 2; ++c) {
            auto* l = new QLabel(c == 0 ? QStringLiteral("L") : QStringLiteral("R"), central);
            l->setAccessibleName(meterName[i] + (c == 0 ? QStringLiteral(" 左") : QStringLiteral(" 右")));
            // L stands at the meter's top and R 180 below it.
            place(l, 2100, meterTop[i] + c * 180, 180, 195);
            channelLabels[i][c] = l;
        }
        lblOver[i] = new ClickLabel(central);
        lblOver[i]->setText(QStringLiteral("Over"));
        lblOver[i]->setObjectName(QStringLiteral("lblOver%1").arg(i));
        lblOver[i]->setAccessibleName(meterName[i] + QStringLiteral(" Over"));
        // The word and the lamp beside it both call lblOver_Click(i), so a click on either does
        // the same.
        lblOver[i]->pressed = [this, i](QMouseEvent*) { lblOver_Click(i); };
        place(lblOver[i], 4680, meterTop[i], 480, 210);
        picOver[i] = new ClickLabel(central);
        picOver[i]->setObjectName(QStringLiteral("picOver%1").arg(i));
        picOver[i]->setAccessibleName(meterName[i] + QStringLiteral(" Overランプ"));
        picOver[i]->setFrameShape(QFrame::Box);
        picOver[i]->setAutoFillBackground(true);
        picOver[i]->pressed = [this, i](QMouseEvent*) { lblOver_Click(i); };
        // The lamp is 180 high, placed 15 below the top of the word's 210-high row: 15 + 180 + 15
        // = 210, so it sits centred on the word.
        place(picOver[i], 5160, meterTop[i] + 15, 240, 180);
        auto* blank = new QLabel(QStringLiteral("Blank"), central);
        blank->setAccessibleName(meterName[i] + QStringLiteral(" Blank"));
        place(blank, 4680, meterTop[i] + 210, 480, 210);
        shpBlank[i] = new QLabel(central);
        shpBlank[i]->setObjectName(QStringLiteral("shpBlank%1").arg(i));
        shpBlank[i]->setAccessibleName(meterName[i] + QStringLiteral(" Blankランプ"));
        shpBlank[i]->setFrameShape(QFrame::Box);
        shpBlank[i]->setAutoFillBackground(true);
        // The Blank row starts 210 down. Its lamp is at 210 + 15 = 225, centred the same way as
        // the Over lamp.
        place(shpBlank[i], 5160, meterTop[i] + 225, 240, 180);
        (i == 0 ? lblRecBlank : lblPlayBlank) = blank;
    }
    lblRecLevelL = channelLabels[0][0];
    lblRecLevelR = channelLabels[0][1];
    lblPlayLevelL = channelLabels[1][0];
    lblPlayLevelR = channelLabels[1][1];

    // The buffer display shares the recording meter's row: top 1080 and height 375.
    picBufferDisplay = new BufferPicture(central);
    picBufferDisplay->setObjectName(QStringLiteral("picBufferDisplay"));
    picBufferDisplay->setAccessibleName(QStringLiteral("バッファ表示"));
    picBufferDisplay->setWaveIo(&deck_.waveIo);
    place(picBufferDisplay, 5520, 1080, 4935, 375);
}

void MainDisplays::buildPlayPositionBar()
{
    QWidget* central = window_.centralWidget();
    picPlayPos = new PlayPosBar(central);
    picPlayPos->setObjectName(QStringLiteral("picPlayPos"));
    picPlayPos->setAccessibleName(QStringLiteral("曲中の再生位置"));
    // The bar reports presses in its own pixels, and only while it is enabled.
    picPlayPos->pressed = [this](int x) { picPlayPos_MouseDown(x); };
    place(picPlayPos, 5520, 2040, 2535, 375);
    picMarkers = new QWidget(central);
    picMarkers->setObjectName(QStringLiteral("picMarkers"));
    picMarkers->setAccessibleName(QStringLiteral("マーク位置"));
    // The strip starts where the bar ends: 2040 + 375 = 2415.
    place(picMarkers, 5520, 2415, 2535, 120);
    // Element 0 stays from the design; the rest come and go with the marks.
    addMarkTick()->hide();
}

// A tick is named after its index before it is pushed, so the first is imgMark0, then imgMark1 and
// so on. Its parent is picMarkers, so it is placed in and deleted with the strip. Both handlers
// receive the tick itself, so one pair of methods serves every tick.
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
        // The command's enabled state is read at click time, not when the label is built.
        if (window_.commands->action(CommandId::Format)->isEnabled()) {
            window_.commands->run(CommandId::Format);
        } else {
            window_.sayWhyFormatIsFixed();
        }
    };
    place(lblFormat, 3600, 2640, 5000, 240);
}

void MainDisplays::buildStatusBar()
{
    // QMainWindow::statusBar creates the bar if the window has none yet.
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
    bar->setAccessibleName(QStringLiteral("ステータスバー"));
    // The bar may have no size grip, for example when the grip is turned off; then no grip is
    // named.
    if (auto* grip = bar->findChild<QSizeGrip*>()) {
        grip->setAccessibleName(QStringLiteral("ウインドウの大きさを変えるつまみ"));
    }
    // With stretches 2, 2 and 1, the play and record panels each get two fifths of the spare width
    // and the total gets one fifth.
    bar->addWidget(statusPlay, 2);
    bar->addWidget(statusRec, 2);
    bar->addWidget(statusPlayListTotal, 1);
}

}  // namespace tavisto
