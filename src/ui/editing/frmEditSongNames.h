#pragma once
// "曲名の一括編集": how the selected songs are renamed (replace, insert
// before or append to the name) with a number, a text, or both. The window
// runs the rename with SongNames::renumberSongs when the result is true.

#include "base/iniFileLib.h"
#include "base/speechPort.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavisto {

class frmEditSongNames : public QDialog {
    Q_OBJECT
public:
    explicit frmEditSongNames(SpeechPort& speech, QWidget* parent = nullptr);

    // Section EditSongNames: Operation, Items and Label.
    void loadSettings(const IniFile& ini);
    void storeSettings(IniFile& ini) const;

    // True only after OK.
    bool result = false;

    QLabel* Label1;
    QComboBox* cboOperation;
    QLabel* Label2;
    QComboBox* cboItems;
    QLabel* lblText;
    QLineEdit* txtText;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemsChanged();

    SpeechPort& speech_;
};

}  // namespace tavisto
