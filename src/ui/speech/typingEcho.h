#pragma once
// Without Orca nobody says what the user types: this echoes each character
// that a text field takes (typed or committed by the input method), while
// the program speaks the focus itself. What a field refuses (a validator, a
// full field, read-only) is not echoed, nor a password.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace tavisto {

class Voice;

class TypingEcho : public QObject {
    Q_OBJECT
public:
    // Watches the whole application from now on.
    explicit TypingEcho(Voice& voice, QObject* parent = nullptr);
    ~TypingEcho() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connected once per field: its user edits say what was typed.
    void watch(QWidget* field);
    void edited(QObject* field);

    Voice& voice_;
    QPointer<QObject> typingIn_;  // the field the key or commit went to
    QString typed_;
};

}  // namespace tavisto
