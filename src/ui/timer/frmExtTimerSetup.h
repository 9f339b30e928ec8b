#pragma once
// One entry of the extended timer: its name, start, period, tape, label and
// what it records from.

#include "engine/timerSettings.h"
#include "ui/settings/recordingSources.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace tavisto {

class MessagePort;
class SpeechPort;

class frmExtTimerSetup : public QDialog {
    Q_OBJECT
public:
    // now: the clock "今日" and "明日" read; chooseTape: the open-file
    // dialog, given the current name ("" when cancelled).
    frmExtTimerSetup(MessagePort& messages, SpeechPort& speech, std::function<double()> now,
                     std::function<QString(const QString&)> chooseTape, QWidget* parent = nullptr);

    // Shows the editor titled title on entry; on OK the entry takes the
    // fields and is enabled, and true is returned. Cancel leaves it alone.
    bool editEntry(const QString& title, ExtTimerEntry& entry);

    // What the source list offers after "その他の設定の録音デバイス".
    void setRecordingSources(std::vector<RecordingSource> sources) { sources_ = std::move(sources); }

    QLineEdit* txtName;
    QLineEdit* txtRecStart[5];
    QPushButton* cmdToday;
    QPushButton* cmdTomorrow;
    QLineEdit* txtPeriodHour;
    QLineEdit* txtPeriodMinute;
    QCheckBox* chkWeekly;
    QCheckBox* chkDay[7];
    QLineEdit* txtTapeFname;
    QPushButton* cmdBrowse;
    QLineEdit* txtAutoNameLabel;
    QComboBox* cboRecSource;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The start's five date fields with their units, "今日" and "明日".
    QHBoxLayout* buildStartRow();
    // The period's hours and minutes.
    QHBoxLayout* buildPeriodRow();
    void connectControls();
    void updateEnabling();
    bool confirm();

    MessagePort& messages_;
    SpeechPort& speech_;
    std::function<double()> now_;
    std::function<QString(const QString&)> chooseTape_;
    ExtTimerEntry* entry_ = nullptr;
    std::vector<RecordingSource> sources_;
};

}  // namespace tavisto
