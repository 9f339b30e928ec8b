#pragma once
// What a main window shows of its deck: the position lines, the position bar
// with its mark ticks, the meters and their lamps, the timer and format
// labels, the status bar panels and the caption. The window places the
// parts between its buttons, so the tab order follows the design.

#include "ui/controls/positionLine.h"

#include <QElapsedTimer>
#include <QObject>

#include <string>
#include <vector>

class QFrame;
class QLabel;
class QMouseEvent;
class QToolBar;
class QWidget;

namespace tavisto {

class BufferPicture;
class ClickLabel;
class Deck;
class MarkTick;
class MeterPicture;
class PlayPosBar;
struct Settings;
class frmMain;

class MainDisplays : public QObject {
    Q_OBJECT
public:
    // settings: the program's, read for the play list and the spoken names.
    MainDisplays(frmMain& window, const Settings& settings);

    // The parts, in the window's tab order.
    void buildTimerLabel(QToolBar* toolbar);
    void buildIntermittentLamp();
    void buildPositionLines();
    void buildMeters();
    void buildPlayPositionBar();
    void buildFormatLabel();
    void buildStatusBar();

    // Lines and bars follow the central area's width.
    void fitWidth(int innerWidth);
    // A closed tape leaves the lines, the play-list total and the bar empty.
    void clearTapeLines();
    // The bar's width changed: the line is placed anew.
    void resetPlayLine();

    void updateCaption();
    void updateRecPosDisplay();
    void updatePlayPosDisplay();
    void updatePicMarkers();
    void updatePlayListInfo();
    void setRecStatus(const std::string& text);
    void setPlayStatus(const std::string& text);
    void levelDisplayChanged(int meter);
    void updateFormatDisplay();
    // A length in bytes of this tape as "00:00:00.0"; the recording date at a position.
    std::string formatTime(double bytes) const;
    std::string recordingDateText(double pos, bool fourDigitYear) const;

    void picPlayPos_MouseDown(int x);
    void picLevel_Click(int meter);
    void lblOver_Click(int meter);
    void lblTimerSetting_MouseUp(bool rightButton);

    QWidget* picTimerSetting = nullptr;
    ClickLabel* lblTimerSetting = nullptr;
    QFrame* shpIntermittent = nullptr;
    PositionLine* lblRecPos = nullptr;
    PositionLine* lblRecPos2 = nullptr;
    MeterPicture* picLevel[2] = {};
    QLabel* lblRecLevelL = nullptr;
    QLabel* lblRecLevelR = nullptr;
    QLabel* lblPlayLevelL = nullptr;
    QLabel* lblPlayLevelR = nullptr;
    ClickLabel* lblOver[2] = {};
    ClickLabel* picOver[2] = {};  // the over lamp (shpOver) is the picture's own colour
    QLabel* lblRecBlank = nullptr;
    QLabel* lblPlayBlank = nullptr;
    QLabel* shpBlank[2] = {};
    BufferPicture* picBufferDisplay = nullptr;
    PositionLine* lblPlayPos = nullptr;
    PositionLine* lblPlayPos2 = nullptr;
    PlayPosBar* picPlayPos = nullptr;
    QWidget* picMarkers = nullptr;
    std::vector<MarkTick*> imgMark;
    ClickLabel* lblFormat = nullptr;
    QLabel* statusPlay = nullptr;           // panel "playStatus"
    QLabel* statusRec = nullptr;            // panel "recStatus"
    QLabel* statusPlayListTotal = nullptr;  // panel "playListTotal"

private:
    MarkTick* addMarkTick();
    double diskFreeShown();
    void markTickPressed(MarkTick& tick, QMouseEvent* e);
    void markTickReleased(MarkTick& tick, QMouseEvent* e);

    frmMain& window_;
    Deck& deck_;
    const Settings& settings_;
    int playLineX_ = -1;
    // The free disk room the remaining time was last worked out from.
    double diskFree_ = 0;
    QElapsedTimer diskFreeAsked_;
    std::string diskFreePath_;
    double diskFreeReserved_ = -1;
};

}  // namespace tavisto
