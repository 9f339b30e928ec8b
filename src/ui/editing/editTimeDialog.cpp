/*
 * Builds the shared dialog of two choices and a time in seconds from a Texts table. It loads the
 * last time and choice from the given settings section, speaks the time box on focus, and on OK
 * checks the time through the virtual readTime before saving and running the command. Subclasses
 * supply the texts and may narrow readTime. The settings pointer may be null; then the texts'
 * default time and the first choice are shown and nothing is written.
 */
#include "ui/editing/editTimeDialog.h"

#include "ui/dialogs/dialogButtons.h"
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tavisto {

EditTimeDialog::EditTimeDialog(const Texts& texts, SpeechPort& speech, MessagePort& messages, IniFile* settings,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      texts_(texts),
      speech_(speech),
      messages_(messages),
      settings_(settings)
{
    setObjectName(QString::fromUtf8(texts.objectName));
    setWindowTitle(QString::fromUtf8(texts.caption));
    frame = new QGroupBox(QString::fromUtf8(texts.frame), this);
    optFirst = new QRadioButton(QString::fromUtf8(texts.firstChoice), frame);
    optSecond = new QRadioButton(QString::fromUtf8(texts.secondChoice), frame);
    optFirst->setAccessibleName(optFirst->text());
    optSecond->setAccessibleName(optSecond->text());
    auto* choices = new QVBoxLayout(frame);
    choices->addWidget(optFirst);
    choices->addWidget(optSecond);
    txtTime = new QLineEdit(this);
    // Trimmed so the accessible name drops the trailing space that the spoken prefix carries.
    txtTime->setAccessibleName(QString::fromUtf8(texts.spokenTime).trimmed());
    txtTime->installEventFilter(this);
    lblUnit = new QLabel(QStringLiteral("秒"), this);
    // The buddy ties the unit label to the time box it describes.
    lblUnit->setBuddy(txtTime);
    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);
    auto* time = new QHBoxLayout;
    time->addWidget(txtTime);
    time->addWidget(lblUnit);
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(time);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &EditTimeDialog::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    std::string timeText = texts.defaultTime;
    bool second = false;
    if (settings_) {
        // The time key is always "Time"; only the choice key differs between dialogs.
        settings_->readIniString(texts.section, "Time", timeText);
        settings_->readIniBoolean(texts.section, texts.secondKey, second);
    }
    txtTime->setText(QString::fromStdString(timeText));
    (second ? optSecond : optFirst)->setChecked(true);
}

bool EditTimeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtTime && event->type() == QEvent::FocusIn) {
        // Selected whole on focus, after the click that may have placed the caret.
        QTimer::singleShot(0, txtTime, [this] { txtTime->selectAll(); });
        // The spoken text is the prefix, the box's current text and the unit, for example "ブランクの時間
        // 4秒".
        speech_.speakFocusText(std::string(texts_.spokenTime) + txtTime->text().toStdString() + "秒");
    }
    return QDialog::eventFilter(watched, event);
}

bool EditTimeDialog::readTime(const QString& text, double& seconds) const
{
    bool ok = false;
    seconds = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds);
}

void EditTimeDialog::ok()
{
    double seconds = 0;
    // On a bad time the dialog stays open and focus goes back to the box, whose focus handler
    // selects and speaks it again.
    if (!readTime(txtTime->text(), seconds)) {
        messages_.myMsgBox(texts_.notNumber, vbOKOnly, "");
        txtTime->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool second = optSecond->isChecked();
    if (settings_) {
        // Saves the text as typed, not the parsed or rounded seconds.
        settings_->writeIniString(texts_.section, "Time", txtTime->text().toStdString());
        settings_->writeIniBoolean(texts_.section, texts_.secondKey, second);
    }
    // The dialog is accepted before the command runs, so it is already closed while the command
    // works, and the command's result cannot keep it open.
    accept();
    if (command_) {
        command_(second, seconds);
    }
}

}  // namespace tavisto
