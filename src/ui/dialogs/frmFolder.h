#pragma once
// A folder chooser that works from the keyboard: Alt+Enter opens the
// highlighted folder, Enter confirms it.

#include "base/speechPort.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

namespace tavisto {

class frmFolder : public QDialog {
    Q_OBJECT
public:
    explicit frmFolder(SpeechPort& speech, QWidget* parent = nullptr);

    // Shows the folder's contents; false (and a message) when it cannot be read.
    bool setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // The highlighted entry of the folder list: what the caller takes.
    QString chosenFolder() const;
    bool canceled() const { return canceled_; }

    QComboBox* Drive1;
    QListWidget* Dir1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void driveChosen(int index);
    void speakEntry();

    SpeechPort& speech_;
    QString folder_;
    bool canceled_ = true;
};

}  // namespace tavisto
