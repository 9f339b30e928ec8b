#pragma once
// The shape the fade and blank dialogs share: a frame of two choices, a time
// in seconds, OK and Cancel. The choice and the time are kept in a section of
// the settings file; OK checks the time is a number, saves both and hands
// them to the command.

#include "base/iniFileLib.h"
#include "base/messagePort.h"
#include "base/speechPort.h"

#include <QDialog>

#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tavisto {

class EditTimeDialog : public QDialog {
    Q_OBJECT
public:
    struct Texts {
        const char* objectName;
        const char* caption;
        const char* frame;
        const char* firstChoice;   // the default
        const char* secondChoice;
        const char* section;       // settings section
        const char* secondKey;     // settings key of the second choice
        const char* defaultTime;
        const char* spokenTime;    // what the time box says before its text
        const char* notNumber;     // message when the time is not a number
    };
    // The command run by OK: the second choice, the seconds. Its result is
    // the command's; the dialog closes either way.
    using Command = std::function<bool(bool second, double seconds)>;

    EditTimeDialog(const Texts& texts, SpeechPort& speech, MessagePort& messages, IniFile* settings,
                   QWidget* parent = nullptr);

    void setCommand(Command command) { command_ = std::move(command); }

    QGroupBox* frame;
    QRadioButton* optFirst;
    QRadioButton* optSecond;
    QLineEdit* txtTime;
    QLabel* lblUnit;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether text is a time the command takes; the number when it is.
    virtual bool readTime(const QString& text, double& seconds) const;

private:
    void ok();

    Texts texts_;
    SpeechPort& speech_;
    MessagePort& messages_;
    IniFile* settings_;
    Command command_;
};

}  // namespace tavisto
