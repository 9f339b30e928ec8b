#include "ui/dialogs/frmAbout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavisto {
namespace {

// Pixels a title bar takes beside its caption: icon, three buttons, margins.
constexpr int kTitleBarRoom = 180;

}  // namespace

QString versionLine()
{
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
    // The title bar shows the caption in its own (often bold, larger) font
    // beside the window's icon and buttons: room for all of it.
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarRoom);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::hide);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    cmdOK->setFocus(Qt::OtherFocusReason);
    speech_.speakText((windowTitle() + QStringLiteral(" ") + Label1->text()).toStdString());
}

}  // namespace tavisto
