/*
 * Echoes typed characters by pairing two events: an application-wide filter notes what a key press
 * or input-method commit sent to the focused text field would insert, and the field's edit signal,
 * connected the first time the field is seen, speaks that note if it is still pending. The note is
 * cleared on the next turn of the event loop, so only an edit the field makes while handling that
 * very event is echoed. The text goes to the voice as focus text, and only when the program speaks
 * the focus itself.
 */
#include "ui/speech/typingEcho.h"

#include "ui/speech/voice.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace tavisto {

namespace {

// A dynamic property on the field marks it as connected, so watch connects each field once
// although the filter sees every key.
const char* const kWatchedProperty = "tavistoTypingEcho";

bool isTextField(QObject* o)
{
    return qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o);
}

// Keys with Ctrl, Alt or Meta are commands, not text.
QString typedText(const QKeyEvent* key)
{
    // Keys such as Backspace, Enter or Tab carry control characters and so yield an empty note,
    // which edited ignores.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    const QString text = key->text();
    for (const QChar c : text) {
        if (!c.isPrint()) {
            return {};
        }
    }
    return text;
}

}  // namespace

TypingEcho::TypingEcho(Voice& voice, QObject* parent) : QObject(parent), voice_(voice)
{
    qApp->installEventFilter(this);
}

TypingEcho::~TypingEcho()
{
    qApp->removeEventFilter(this);
}

bool TypingEcho::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::InputMethod) {
        return false;
    }
    // Text widgets get their keys through their viewport's parent or
    // themselves; the field is the focused one.
    QWidget* field = QApplication::focusWidget();
    if (!field || watched != field || !isTextField(field)) {
        return false;
    }
    watch(field);
    typingIn_ = field;
    typed_ = type == QEvent::KeyPress ? typedText(static_cast<QKeyEvent*>(event))
                                      : static_cast<QInputMethodEvent*>(event)->commitString();
    // A key the field refused leaves nothing for a later change by the program.
    QTimer::singleShot(0, this, [this] { typed_.clear(); });
    // The filter only observes: every event still reaches the field.
    return false;
}

void TypingEcho::watch(QWidget* field)
{
    if (field->property(kWatchedProperty).toBool()) {
        return;
    }
    field->setProperty(kWatchedProperty, true);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // textEdited fires only for user edits; the text-edit classes offer only textChanged, so
        // the pending note is what keeps the program's own changes silent there.
        connect(line, &QLineEdit::textEdited, this, [this, line] { edited(line); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        connect(plain, &QPlainTextEdit::textChanged, this, [this, plain] { edited(plain); });
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        connect(rich, &QTextEdit::textChanged, this, [this, rich] { edited(rich); });
    }
}

void TypingEcho::edited(QObject* field)
{
    if (field != typingIn_ || typed_.isEmpty()) {
        return;
    }
    const QString text = typed_;
    // Cleared before speaking, so a second change signal from the same key says nothing.
    typed_.clear();
    // Password and other hidden echo modes are never spoken.
    if (auto* line = qobject_cast<QLineEdit*>(field); line && line->echoMode() != QLineEdit::Normal) {
        return;
    }
    if (voice_.speaksFocusItself()) {
        voice_.speakOnBehalf(text.toStdString());
    }
}

}  // namespace tavisto
