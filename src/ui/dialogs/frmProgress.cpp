/*
 * Shows a modal progress box and runs one operation body in it, starting from the event loop once
 * the box is on screen. setOperation and setUndoBracket must be called before the box is shown,
 * because showEvent only schedules run when an operation is set. run wraps the body in the open
 * and close callbacks. The body moves the bar through speakProgress and announceItem, and it polls
 * aborted. The Cancel button and Escape only raise the flag, and the box closes when run finishes:
 * Accepted on success, otherwise Rejected.
 */
#include "ui/dialogs/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tavisto {

// Customizing the hints and keeping only the title hint gives a title bar with no close box, so
// the user can only stop the work through cancel.
frmProgress::frmProgress(SpeechPort& speech, MessagePort& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), speech_(speech),
      messages_(messages)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Tavisto"));
    lblSongNo = new QLabel(this);
    lblSongNoYomiage = new QLabel(this);
    // This label is never laid out. It only holds the wording that becomes lblSongNo's accessible
    // name.
    lblSongNoYomiage->hide();
    lblCaption = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setAccessibleName(QStringLiteral("進行状況"));
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setAccessibleName(QStringLiteral("キャンセル"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSongNo);
    layout->addWidget(lblCaption);
    layout->addWidget(ProgressBar1);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProgress::cancel);
    // The width is fixed at 400, and the height is whatever the vertical layout asks for.
    resize(400, sizeHint().height());
}

void frmProgress::setOperation(int operation, Body body)
{
    operation_ = operation;
    body_ = std::move(body);
}

void frmProgress::setUndoBracket(BracketOpen open, BracketClose close)
{
    openBracket_ = std::move(open);
    closeBracket_ = std::move(close);
}

void frmProgress::setSongNo(int i, int n)
{
    // For example, i = 2 and n = 5 show "2 / 5" and set "5分の2" as the spoken name. An n of 0 or 1
    // clears both.
    if (n > 1) {
        lblSongNo->setText(QString::number(i) + QStringLiteral(" / ") + QString::number(n));
        lblSongNoYomiage->setText(QString::number(n) + QStringLiteral("分の") + QString::number(i));
    } else {
        lblSongNo->setText(QString());
        lblSongNoYomiage->setText(QString());
    }
    lblSongNo->setAccessibleName(lblSongNoYomiage->text());
}

void frmProgress::speakProgress(int value)
{
    ProgressBar1->setValue(value);
    // The bar moves every time, but progressSpeech_ decides when a percentage is actually spoken.
    // run resets it at the start of each operation.
    progressSpeech_.speakProgress(speech_, value, ProgressBar1->maximum());
}

void frmProgress::announceItem(const std::string& text)
{
    speech_.speakText(announcement(text));
}

std::string frmProgress::announcement(const std::string& item)
{
    return item + " エンターはキャンセル";
}

void frmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    cmdCancel->setFocus(Qt::OtherFocusReason);
    // running_ stops a second run being scheduled if the box is shown again while the body is
    // still pumping events.
    if (!running_ && operation_ != none) {
        // From the event loop, so the box is on screen while the work runs.
        QTimer::singleShot(0, this, &frmProgress::run);
    }
}

void frmProgress::run()
{
    // This guards against reentry and against a queued call that arrives after the operation has
    // been cleared.
    if (running_ || operation_ == none) {
        return;
    }
    running_ = true;
    // The flag is reset here, so a cancel during the body sets it again. The close bracket then
    // gets false even when the body itself returned true.
    aborted_ = false;
    progressSpeech_.resetProgressSpeech();
    if (openBracket_) {
        openBracket_();
    }
    // A missing body counts as a failure, just like a body that returns false.
    if (!body_ || !body_(*this)) {
        aborted_ = true;
    }
    if (closeBracket_) {
        closeBracket_(!aborted_);
    }
    running_ = false;
    // The operation and body are cleared, so a later show does nothing until setOperation is
    // called again.
    operation_ = none;
    body_ = nullptr;
    hide();
    done(aborted_ ? QDialog::Rejected : QDialog::Accepted);
}

void frmProgress::cancel()
{
    aborted_ = true;
    // This can run while the body is still going, inside its event pumping. The body only stops
    // when it next checks aborted.
    messages_.myMsgBox("キャンセルされました", vbOKOnly, "");
}

void frmProgress::reject()
{
    // No close box: Escape cancels like the button, the box stays until the
    // operation sees the flag.
    cancel();
}

}  // namespace tavisto
