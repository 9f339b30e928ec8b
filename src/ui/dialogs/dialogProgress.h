#pragma once
// A long edit's progress in the window's progress dialog: the dialog comes up
// with the first item, moves its bar and speaks as the work reports, and its
// Cancel is what the work polls. The dialog goes when this does.

#include "edit/progressPort.h"
#include "ui/dialogs/frmProgress.h"

#include <memory>

class QWidget;

namespace tavisto {

class DialogProgress : public ProgressPort {
public:
    DialogProgress(SpeechPort& speech, MessagePort& messages, QWidget* parent);
    ~DialogProgress() override;

    void setItem(int i, int n) override;
    void setCaption(const std::string& text) override;
    void announceItem(const std::string& text) override;
    void setProgress(int percent) override;
    bool cancelled() override;

private:
    void showDialog();

    SpeechPort& speech_;
    MessagePort& messages_;
    QWidget* parent_;
    std::unique_ptr<frmProgress> dialog_;
};

}  // namespace tavisto
