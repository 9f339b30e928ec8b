#pragma once
// "MP3設定": the MP3 encoder's options of section MP3 — constant or variable
// bit rate, output mode, pre-emphasis and the psycho-acoustic model. The bit
// rate lists hold the rates the tape's sample rate allows.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tavisto {

class SpeechPort;
struct Settings;

class frmMP3 : public QDialog {
    Q_OBJECT
public:
    explicit frmMP3(SpeechPort& speech, QWidget* parent = nullptr);

    // Fills the controls from settings for a tape of the given rate and
    // channels, shows the dialog modally and, on OK, stores the choices in
    // settings. True when OK was pressed.
    bool showDialog(Settings& settings, int samplesPerSec, int channels);

    // Fills the controls as showDialog does, without showing the dialog.
    void loadSettings(const Settings& settings, int samplesPerSec, int channels);
    // What cmdOK stores.
    void storeSettings(Settings& settings) const;

    // Fills a bit rate list for the sample rate and selects the entry nearest
    // to wanted; returns the selected rate.
    static int setMP3CboBitRate(QComboBox* list, int samplesPerSec, int wanted);

    // With chkVBR off the constant bit rate is chosen, with it on the VBR
    // level and range.
    void updateControls();

    QLabel* lblBitRate;
    QComboBox* cboBitRate;
    QLabel* lblBitRate2;
    QLabel* lblOutputMode;
    QComboBox* cboOutputMode;
    QLabel* lblPreEmphasis;
    QComboBox* cboPreEmphasis;
    QCheckBox* chkPsy;
    QCheckBox* chkVBR;
    QComboBox* cboVBR;
    QLabel* lblBitRateVBRMin;
    QComboBox* cboBitRateVBRMin;
    QLabel* lblBitRateVBRMin2;
    QLabel* lblBitRateVBRMax;
    QComboBox* cboBitRateVBRMax;
    QLabel* lblBitRateVBRMax2;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Output mode, pre-emphasis, the psycho-acoustic model and the VBR quality.
    void buildChoiceLists();
    // Each label beside its list, in rows.
    QGridLayout* controlGrid();
    void connectControls();
    // What a control says when it gets the focus; also its accessible
    // description, which Orca reads.
    QString focusText(QObject* control) const;
    void refreshDescriptions();

    SpeechPort& speech_;
    bool filling_ = false;
};

}  // namespace tavisto
