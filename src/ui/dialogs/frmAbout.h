#pragma once
// The version box.

#include "base/speechPort.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavisto {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(SpeechPort& speech, QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* cmdOK;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SpeechPort& speech_;
};

// "Tavisto Version " and the program's major.minor.revision.
QString versionLine();

}  // namespace tavisto
