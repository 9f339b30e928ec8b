#pragma once
// The volume dialog (not modal): the two software gains, the automatic mute
// and record level switches, the recording input and the four mixer rows of
// the sound server. Closing it only hides it; the rows behind it stay open
// for the automatic mute and level.

#include "base/settings.h"
#include "base/speechPort.h"
#include "engine/volumeMixer.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace tavisto {

class frmVolume : public QDialog, private VolumeMixerView {
    Q_OBJECT
public:
    frmVolume(Settings& settings, const ErrorLog& log, SpeechPort& speech, QWidget* parent = nullptr);
    ~frmVolume() override;

    // mnuTavistoVolume: shows the dialog, restored if minimised.
    void showVolume();
    void setHelpHandler(std::function<void(const QString& topic)> handler) { help_ = std::move(handler); }

    VolumeMixer mixer;

    QCheckBox* chkRec;
    QLineEdit* txtRec;
    QToolButton* updRecUp;
    QToolButton* updRecDown;
    QSlider* sldRec;
    QCheckBox* chkPlay;
    QLineEdit* txtPlay;
    QToolButton* updPlayUp;
    QToolButton* updPlayDown;
    QSlider* sldPlay;
    QCheckBox* chkAutoMute;
    QCheckBox* chkAutoLevel;
    QComboBox* cboInput;
    QLabel* lblWinLevel[mixerRowCount];
    QSlider* sldWinLevel[mixerRowCount];
    QLabel* lblWinBalance[mixerRowCount];
    QSlider* sldWinBalance[mixerRowCount];
    QCheckBox* chkWinMute[mixerRowCount];
    QPushButton* cmdOK;
    QPushButton* cmdHelp;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a control says as it gets the focus.
    void speakFocus(QObject* control);
    void rowChanged(int row) override;
    void inputsChanged() override;
    void mixerFailed(const std::string& text) override;

    // One software gain's row in the digital group: switch, text box,
    // up-down, "dB" and slider, named by suffix ("Rec", "Play").
    void buildGainRow(QGridLayout* digital, int at, const QString& suffix, const QString& caption,
                      const QString& spoken, QCheckBox*& chk, QLineEdit*& txt, QToolButton*& up, QToolButton*& down,
                      QSlider*& sld);
    // Mixer row i: level, balance and mute, each passed to the mixer.
    void buildMixerRow(QGridLayout* rows, int i);
    void connectControls();
    void loadSettings();
    // Clamps, stores and shows a gain (rec: the record gain, else play).
    void setGain(bool rec, int decibels);
    void stepGain(bool rec, int step);
    // A gain's text box, up-down and slider follow its switch.
    void enableGain(bool rec, bool on);
    // Applies a numeric entry of the text box, else shows the stored value again.
    void applyGainText(bool rec);

    Settings& settings_;
    SpeechPort& speech_;
    QTimer* changeTimer_;
    std::function<void(const QString& topic)> help_;
    bool updating_ = false;  // controls are being set from the mixer
};

}  // namespace tavisto
