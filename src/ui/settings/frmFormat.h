#pragma once
// The recording format of a window: PCM or IMA ADPCM, rate, bits, channels,
// with the data rate they give.

#include "base/speechPort.h"
#include "base/waveFormat.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tavisto {

class frmFormat : public QDialog {
    Q_OBJECT
public:
    explicit frmFormat(SpeechPort& speech, QWidget* parent = nullptr);

    // Sets the options from f (a rate not offered selects 11kHz) and the rate display.
    void showFormatInDialog(const WaveFormat& f);
    // The options as a completed record; fields the dialog does not choose
    // come from the record last shown.
    WaveFormat readFormatDialog() const;

    // Shows the dialog modally on f; true and f replaced when OK closed it.
    bool showDialog(WaveFormat& f);

    bool canceled = true;

    QGroupBox* fraType;
    QRadioButton* optPCM;
    QRadioButton* optADPCM;
    QGroupBox* fraRate;
    QRadioButton* opt48k;
    QRadioButton* opt44k;
    QRadioButton* opt32k;
    QRadioButton* opt22k;
    QRadioButton* opt16k;
    QRadioButton* opt11k;
    QGroupBox* fraBits;
    QRadioButton* opt16Bit;
    QRadioButton* opt8Bit;
    QGroupBox* fraChannels;
    QRadioButton* optStereo;
    QRadioButton* optMono;
    QLabel* lblBytesPerSecond;
    QPushButton* cmdOK;
    QPushButton* Command1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void optionChanged();

    SpeechPort& speech_;
    WaveFormat shown_;
    QButtonGroup* tags_;
    QButtonGroup* rates_;
    QButtonGroup* bits_;
    QButtonGroup* channels_;
};

}  // namespace tavisto
