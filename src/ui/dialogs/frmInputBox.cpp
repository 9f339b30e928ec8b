/*
 * One-line text input. exec fills in the prompt, title and initial text, runs the dialog modally
 * and returns the text only when OK ended it. showEvent centres the box on the primary screen,
 * puts the caret in the field and speaks the prompt together with the text.
 */
#include "ui/dialogs/frmInputBox.h"

#include "ui/dialogs/dialogButtons.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavisto {

frmInputBox::frmInputBox(SpeechPort& speech, QWidget* parent) : QDialog(parent), speech_(speech)
{
    setObjectName(QStringLiteral("frmInputBox"));
    setWindowTitle(QStringLiteral("Tavisto"));
    Label1 = new QLabel(this);
    // Plain text, so a prompt containing markup characters shows exactly as written.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Text1 = new QLineEdit(this);
    Text1->setAccessibleName(QStringLiteral("入力"));
    Label1->setBuddy(Text1);
    cmdOK = okButton(this);
    cmdCancel = cancelButton(this);
    auto* buttons = buttonRow({cmdOK, cmdCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

QString frmInputBox::exec(const QString& prompt, const QString& title, const QString& initial, bool& cancelled,
                          bool noInputMethod)
{
    Label1->setText(prompt);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Tavisto") : title);
    Text1->setText(initial);
    // Selected, so the first key typed replaces the proposed text.
    Text1->selectAll();
    // The prompt also names the field for screen readers.
    Text1->setAccessibleName(prompt);
    if (noInputMethod) {
        Text1->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    const bool ok = QDialog::exec() == QDialog::Accepted;
    cancelled = !ok;
    return ok ? Text1->text() : QString();
}

void frmInputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QApplication::primaryScreen()) {
        // Centres on the screen's free area rather than on the parent window.
        move(screen->availableGeometry().center() - rect().center());
    }
    Text1->setFocus(Qt::OtherFocusReason);
    Text1->selectAll();
    speech_.speakFocusText((Label1->text() + QStringLiteral(" ") + Text1->text()).toStdString());
}

}  // namespace tavisto
