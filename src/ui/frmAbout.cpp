/*
 * Shows the program's About dialog with a version line and an OK button, and speaks the title and
 * version each time the dialog is shown.
 */
#include "ui/frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavisto {

QString versionLine()
{
    // TAVISTO_VERSION has to be a string literal known at build time for QStringLiteral to accept
    // it.
    return QStringLiteral("Tavisto Version ") + QStringLiteral(TAVISTO_VERSION);
}

frmAbout::frmAbout(SpeechPort& speech, QWidget* parent) : QDialog(parent), speech_(speech)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Tavistoについて"));
    Label1 = new QLabel(versionLine(), this);
    Label1->setAccessibleName(versionLine());
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setAccessibleName(QStringLiteral("OK"));
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    // One click runs both hide and accept; accept also ends an exec loop with Accepted.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::hide);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base showEvent, so OK takes focus in a dialog that is already being shown.
    cmdOK->setFocus(Qt::OtherFocusReason);
    speech_.speakText((windowTitle() + QStringLiteral(" ") + Label1->text()).toStdString());
}

}  // namespace tavisto
