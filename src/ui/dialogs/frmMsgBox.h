#pragma once
// The program's own message box: speaks its text together with the keys
// that answer it and takes single letters (O, Y, N) besides Enter and Escape.

#include "base/speechPort.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tavisto {

class frmMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit frmMsgBox(SpeechPort& speech, QWidget* parent = nullptr);

    using QDialog::exec;
    // Shows text modally with the buttons, icon and default button of style;
    // returns the answer (vbOK, vbCancel, vbYes, vbNo).
    int exec(const QString& text, int style, const QString& caption);

    // What was spoken when the box came up.
    const QString& spokenText() const { return spoken_; }

    QLabel* Label1;
    QLabel* imgCritical;
    QLabel* imgExclamation;
    QPushButton* cmdOK;
    QPushButton* cmdYes;
    QPushButton* cmdNo;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void arrange(int style);
    // The icon of style and the text beside it, wrapped when too wide.
    void placeIconAndText(int style);
    // The buttons of style centred along the bottom of a w × h box; picks the default.
    void placeButtons(int style, int w, int h);
    // The text and which key answers how, as the box says it when it comes up.
    QString spokenKeys() const;
    void answer(int value);
    bool handleKey(int key);

    SpeechPort& speech_;
    QPushButton* default_ = nullptr;
    int answer_ = 2;
    QString spoken_;
};

// The program-wide message box; an empty caption gives "Tavisto".
int showMsgBox(SpeechPort& speech, const std::string& text, int style, const std::string& caption,
               QWidget* parent = nullptr);

}  // namespace tavisto
