#pragma once
// One-line input with a prompt; OK returns the text, Cancel an empty one.

#include "base/speechPort.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavisto {

class frmInputBox : public QDialog {
    Q_OBJECT
public:
    explicit frmInputBox(SpeechPort& speech, QWidget* parent = nullptr);

    using QDialog::exec;
    // The text, or "" with cancelled set. With noInputMethod the box takes
    // plain keys only (no input method composing).
    QString exec(const QString& prompt, const QString& title, const QString& initial, bool& cancelled,
                 bool noInputMethod);

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SpeechPort& speech_;
};

}  // namespace tavisto
