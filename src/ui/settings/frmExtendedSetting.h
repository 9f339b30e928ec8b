#pragma once
// The limits of tapes created from now on (songs and blocks), beside what the
// current window's tape uses of its own.

#include "base/messagePort.h"
#include "base/speechPort.h"
#include "tape/newTapeSettings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavisto {

class Tape;

class frmExtendedSetting : public QDialog {
    Q_OBJECT
public:
    frmExtendedSetting(SpeechPort& speech, MessagePort& messages, QWidget* parent = nullptr);

    using QDialog::exec;
    // Shows the dialog modally on s and the usage of tape (none: nullptr or a
    // window without a tape); true and s replaced when OK closed it. The
    // caller writes the section.
    bool exec(NewTapeSettings& s, const Tape* tape);
    // The usage boxes of tape, and the new-tape boxes enabled with the check box.
    void updateDisplay(const Tape* tape);

    QCheckBox* chkExtendNumSongs;
    QLabel* lblNewTapeMaxMarkers;
    QLineEdit* txtNewTapeMaxMarkers;
    QLabel* lblNewTapeMaxBlocks;
    QLineEdit* txtNewTapeMaxBlocks;
    QLabel* lblMaxMarkers;
    QLineEdit* txtMaxMarkers;
    QLabel* lblMaxBlocks;
    QLineEdit* txtMaxBlocks;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();
    void enableNewTapeBoxes();

    SpeechPort& speech_;
    MessagePort& messages_;
    NewTapeSettings result_;
};

}  // namespace tavisto
