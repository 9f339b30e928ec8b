#pragma once
// The program-wide engine settings: devices, buffers, time machine, silence,
// fast play, monitoring timing, automatic song names, fine-adjust steps,
// disk margin, endless recording, over beep, the global keypad and the
// media controls. OK
// applies them to every window at once and writes the settings file.

#include "base/messagePort.h"
#include "base/settings.h"
#include "base/speechPort.h"
#include "ui/settings/settingFields.h"
#include "ui/settings/settingsServices.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavisto {

class frmSetting : public QDialog {
    Q_OBJECT
public:
    frmSetting(const SettingsServices& program, SpeechPort& speech, MessagePort& messages, QWidget* parent = nullptr);

    // Fills every control from the settings and the current window, then
    // shows the dialog modally.
    int exec() override;
    // The controls from the settings and the current window.
    void loadControls();

    // Asks for a line of text (the program's spoken input box unless set):
    // the text, or "" with cancelled set.
    using AskText = std::function<QString(const QString& prompt, const QString& title, const QString& initial,
                                          bool& cancelled)>;
    void setAskText(AskText ask) { askText_ = std::move(ask); }

    // Opens help on a topic ("otherSettings.htm").
    void setHelpHandler(std::function<void(const QString& topic)> handler) { help_ = std::move(handler); }

    QComboBox* cboRecDevice;
    QComboBox* cboPlayDevice;
    QLineEdit* txtNumBuffers;
    QComboBox* cboBufferSize;
    QLabel* lblBufferSizeInBytes;
    QCheckBox* chkTimeMachine;
    QLineEdit* txtTimeMachineValue;
    QLineEdit* txtBlankLevel;
    QComboBox* cboBlankTime;
    QLabel* lblBlankTime2;
    QCheckBox* chkAutoSongDelimiter;
    QCheckBox* chkAutoSongDelimiterWithInterval;
    QLineEdit* txtAutoSongDelimiterInterval;
    QCheckBox* chkBlankRecStop;
    QComboBox* cboBlankRecStopTime;
    QLabel* lblBlankRecStopTime;
    QRadioButton* optMomental;
    QRadioButton* optSticky;
    QCheckBox* chkPlayAfterRewind;
    QLineEdit* txtFastPlayCellTime;
    QComboBox* cboFastPlayRate;
    QComboBox* cboFastPlayRate2;
    QRadioButton* optUseWaveInTime;
    QRadioButton* optUseMonitorTime;
    QLineEdit* txtAutoNameLabel;
    QRadioButton* optAutoNameNumber;
    QLineEdit* txtAutoNameNumber;
    QRadioButton* optAutoNameDate;
    QLineEdit* txtAdjustStep;
    QLineEdit* txtAdjustStep2;
    QComboBox* cboDiskMargin;
    QCheckBox* chkEndless;
    QCheckBox* chkBeep;
    QCheckBox* chkUseKeyHook;
    QCheckBox* chkUseMediaControls;
    QCheckBox* chkMediaStopEndsRecording;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One group box each, its widgets made in Tab order.
    QGroupBox* buildDeviceGroup();
    QGroupBox* buildBlankGroup();
    QGroupBox* buildFastGroup();
    QGroupBox* buildMonitorGroup();
    QGroupBox* buildAutoNameGroup();
    QGroupBox* buildOtherGroup();
    void connectControls();
    void cmdOK_Click();
    OtherSettingsInput enteredValues() const;
    void storeChosenDevices(Settings& s) const;
    // Buffers, time machine and devices; a change stops every deck's sound
    // (asked first while one is busy). False: the user kept things as they were.
    bool applyDevicesAndBuffers(Settings& s, const OtherSettingsNumbers& n);
    // "ストリーム (URL)…" is chosen: asks for the URL and offers to save it
    // under a name; false (the dialog stays) when cancelled or not a URL.
    bool askStream();
    // Delete on a saved stream in the recording list takes it off the list
    // (asked first); the standard device is chosen instead.
    void removeSavedStream();
    QString askText(const QString& prompt, const QString& title, const QString& initial, bool& cancelled);
    void updateDependents();
    void speakFocus(QObject* control);
    double bufferSeconds() const;
    QString blankSeconds(const QComboBox* combo) const;

    SettingsServices program_;
    SpeechPort& speech_;
    MessagePort& messages_;
    std::function<void(const QString&)> help_;
    AskText askText_;
    // The saved streams as the dialog has them; the settings take them on OK.
    std::vector<SavedStream> streams_;
    // The device entries the settings chose when the dialog opened: another
    // entry is a change, a new description of the same device is not.
    int recDeviceLoaded_ = 0;
    int playDeviceLoaded_ = 0;
};

}  // namespace tavisto
