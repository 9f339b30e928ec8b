#pragma once
// The export dialog: which songs, which format, what to do with existing
// files, the destination folder; it runs the export driver on the deck of
// the window it was opened for and shows the progress. One serves every
// window. An automatic export (after a recording stopped by itself, a timer,
// or -export on the command line) presses OK by itself.

#include "base/messagePort.h"
#include "base/progressSpeech.h"
#include "base/settings.h"
#include "base/speechPort.h"
#include "edit/exportRequest.h"
#include "edit/progressPort.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tavisto {

class Deck;
class frmMP3;

class frmExport : public QDialog, public ProgressPort {
    Q_OBJECT
public:
    frmExport(Settings& settings, SpeechPort& speech, QWidget* parent = nullptr);

    // Shows the dialog modally for deck; messages is its window's message box.
    // Returns once the dialog is closed: true when an export ran and succeeded.
    bool showDialog(Deck& deck, MessagePort& messages, bool automatic);

    bool automatic() const { return automatic_; }
    bool busy() const { return busy_; }

    // --- ProgressPort, for the driver and the writers
    void setItem(int i, int n) override;
    void setCaption(const std::string& text) override;
    void setProgress(int percent) override;
    bool cancelled() override;

    QGroupBox* fraTarget;
    QRadioButton* optSelectedSong;
    QRadioButton* optSongsInPlayList;
    QRadioButton* optAllSongs;
    QGroupBox* fraFormat;
    QRadioButton* optWAV;
    QRadioButton* optMP3;
    QPushButton* cmdMP3;
    QRadioButton* optWMA;
    QComboBox* cboWMABitRate;
    QLabel* lblWMABitRate;
    QRadioButton* optFLAC;
    QComboBox* cboFLACLevel;  // item data: the level
    QLabel* lblFLACLevel;
    QRadioButton* optOpus;
    QComboBox* cboOpusBitRate;
    QLabel* lblOpusBitRate;
    QGroupBox* fraOverWrite;
    QRadioButton* optAsk;
    QRadioButton* optForce;
    QRadioButton* optSkip;
    QLabel* Label1;
    QLineEdit* txtDestination;
    QPushButton* cmdBrowse;
    QCheckBox* chkAutoDelete;
    QCheckBox* chkAddSongNo;
    QLabel* lblSongNo;
    QLabel* lblSongNoYomiage;
    QLabel* lblCurrentFile;
    QProgressBar* ProgressBar1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QTimer* Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The dialog's parts, made in the Tab order.
    void buildTargetGroup();
    void buildFormatGroup();
    void buildOverwriteGroup();
    void buildDestination();  // the folder, its browse button and the two switches below
    void buildProgress();
    void connectControls();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();
    void cmdMP3_Click();
    void formatChanged();
    // The dialog's choices; the settings keep them between runs.
    ExportRequest chosenRequest() const;
    void speakFocus(QObject* control);
    QString opusNote(int kbps) const;

    Settings& settings_;
    SpeechPort& speech_;
    Deck* deck_ = nullptr;
    MessagePort* messages_ = nullptr;
    bool automatic_ = false;
    bool busy_ = false;
    bool cancel_ = false;
    bool succeeded_ = false;
    ProgressSpeech progressSpeech_;
    frmMP3* mp3Settings_ = nullptr;  // made on first use, kept with its lists
};

}  // namespace tavisto
