#pragma once
// The simple timer's settings: when a recording starts and when it stops.

#include "engine/timerSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavisto {

class MessagePort;
class SpeechPort;

class frmTimer : public QDialog {
    Q_OBJECT
public:
    // now: the clock "今日" and "明日" read.
    frmTimer(MessagePort& messages, SpeechPort& speech, std::function<double()> now, QWidget* parent = nullptr);

    // Fills the dialog from timer, shows it modally and, on OK, stores into
    // timer; true then. Cancel leaves timer as it was.
    bool editTimer(TimerSetting& timer);

    // Opens help on a topic ("timerRecording.htm").
    void setHelpHandler(std::function<void(const QString& topic)> handler) { help_ = std::move(handler); }

    QRadioButton* optRecStartNone;
    QRadioButton* optRecStartOnNextStartup;
    QRadioButton* optRecStartOnEveryStartup;
    QRadioButton* optRecStartAtTime;
    QLineEdit* txtRecStart[5];  // year, month, day, hour, minute
    QPushButton* cmdRecStartToday;
    QPushButton* cmdRecStartTomorrow;
    QCheckBox* chkWeekly;
    QCheckBox* chkDay[7];  // 日 … 土
    QRadioButton* optRecStopNone;
    QRadioButton* optRecStopPeriod;
    QRadioButton* optRecStopAtTime;
    QLineEdit* txtPeriodHour;
    QLineEdit* txtPeriodMinute;
    QLineEdit* txtRecStop[5];
    QPushButton* cmdRecStopToday;
    QPushButton* cmdRecStopTomorrow;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A field of the dialog's narrow width.
    QLineEdit* makeField(const QString& name, const QString& accessible);
    // Five date fields (year … minute), each with its unit, then "今日" and "明日".
    QHBoxLayout* dateRow(QLineEdit** fields, const QString& prefix, const QString& speechLabel, QPushButton* today,
                         QPushButton* tomorrow);
    QGroupBox* buildStartGroup();
    QGroupBox* buildStopGroup();
    void connectControls();
    void fill(const TimerSetting& timer);
    void updateEnabling();
    void setDay(QLineEdit* const fields[5], int daysFromToday);
    bool confirm();
    void speakFocus(QObject* control);

    MessagePort& messages_;
    SpeechPort& speech_;
    std::function<double()> now_;
    std::function<void(const QString&)> help_;
    TimerSetting* timer_ = nullptr;
    QLabel* lblPeriodHour_;
    QLabel* lblPeriodMinute_;
};

}  // namespace tavisto
