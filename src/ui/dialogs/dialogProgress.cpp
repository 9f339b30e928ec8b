/*
 * Adapts the edit code's progress reports to a frmProgress dialog, which is created on the first
 * report and kept until this object goes. Each report first makes sure the dialog is shown. The
 * work runs on the calling thread, so the event processing in setProgress and cancelled is what
 * lets the dialog repaint and lets its Cancel reach aborted.
 */
#include "ui/dialogs/dialogProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace tavisto {

DialogProgress::DialogProgress(SpeechPort& speech, MessagePort& messages, QWidget* parent)
    : speech_(speech), messages_(messages), parent_(parent)
{
}

DialogProgress::~DialogProgress()
{
    if (dialog_) {
        dialog_->hide();
    }
}

void DialogProgress::showDialog()
{
    if (!dialog_) {
        dialog_ = std::make_unique<frmProgress>(speech_, messages_, parent_);
        // The work runs on the caller's stack; the other windows must not
        // start edits of their own meanwhile.
        dialog_->setWindowModality(Qt::ApplicationModal);
    }
    if (!dialog_->isVisible()) {
        dialog_->show();
    }
}

void DialogProgress::setItem(int i, int n)
{
    showDialog();
    dialog_->setSongNo(i, n);
    dialog_->ProgressBar1->setValue(0);
}

void DialogProgress::setCaption(const std::string& text)
{
    showDialog();
    dialog_->lblCaption->setText(QString::fromStdString(text));
}

void DialogProgress::announceItem(const std::string& text)
{
    showDialog();
    dialog_->announceItem(text);
}

void DialogProgress::setProgress(int percent)
{
    showDialog();
    dialog_->speakProgress(percent);
    QCoreApplication::processEvents();
}

bool DialogProgress::cancelled()
{
    QCoreApplication::processEvents();
    // False while no report has created the dialog yet.
    return dialog_ && dialog_->aborted();
}

}  // namespace tavisto
