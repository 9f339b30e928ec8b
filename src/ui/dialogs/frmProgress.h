#pragma once
// Progress of a song transfer between tapes or an import: runs the operation
// inside an undo bracket when it first comes up, and lets the user cancel.

#include "base/messagePort.h"
#include "base/progressSpeech.h"
#include "base/speechPort.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavisto {

class frmProgress : public QDialog {
    Q_OBJECT
public:
    enum Operation : int { none = 0, transferSongs = 1, importFiles = 2 };

    // The operation's body on the current window; false when it failed or
    // was aborted. It polls aborted between chunks and lets events run.
    using Body = std::function<bool(frmProgress&)>;
    // Undo bracket of the current window: open, then close with success.
    using BracketOpen = std::function<void()>;
    using BracketClose = std::function<void(bool succeeded)>;

    frmProgress(SpeechPort& speech, MessagePort& messages, QWidget* parent = nullptr);

    void setOperation(int operation, Body body);
    void setUndoBracket(BracketOpen open, BracketClose close);
    int operation() const { return operation_; }
    bool aborted() const { return aborted_; }

    // "i / n" shown and "n分のi" for the reader; both empty for a single item.
    void setSongNo(int i, int n);

    // Moves the bar and now and then speaks the percentage.
    void speakProgress(int value);
    // Says which item begins, and how to cancel.
    void announceItem(const std::string& text);
    static std::string announcement(const std::string& item);

    QLabel* lblSongNo;
    QLabel* lblSongNoYomiage;
    QLabel* lblCaption;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void run();
    void cancel();

    SpeechPort& speech_;
    MessagePort& messages_;
    int operation_ = none;
    Body body_;
    BracketOpen openBracket_;
    BracketClose closeBracket_;
    bool aborted_ = false;
    bool running_ = false;
    ProgressSpeech progressSpeech_;
};

}  // namespace tavisto
