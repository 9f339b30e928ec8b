/*
 * Makes the help browser readable to screen readers. A wrapper presents the HelpText as a
 * read-only, multi-line document through Qt's text interface. Every offset a reader passes is
 * clamped to the document's length and then applied to the browser's QTextCursor. The constructor
 * registers the wrapper through the factory. When Tab or Shift+Tab lands on a link,
 * focusNextPrevChild reads the link's text back from the selection and signals it.
 */
#include "ui/dialogs/helpText.h"

#include "ui/accessibility/accessibleFactory.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tavisto {
namespace {

class HelpTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // The role is Document, not the label role a text browser gets by default.
    explicit HelpTextAccessible(HelpText* text) : QAccessibleWidget(text, QAccessible::Document) {}

    // Only the text interface is served by this object. Every other interface request goes to
    // QAccessibleWidget.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            // The Value text is the whole document as plain text. All other text kinds come from
            // the widget.
            return edit()->toPlainText();
        }
        return QAccessibleWidget::text(t);
    }

    // There is at most one selection, index 0, and it mirrors the browser's own selection. Any
    // other index, or no selection, reports the empty range 0..0.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor c = edit()->textCursor();
        if (selectionIndex == 0 && c.hasSelection()) {
            *startOffset = c.selectionStart();
            *endOffset = c.selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    // Adding a selection replaces the current one, because only a single selection exists.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0) {
            QTextCursor c = edit()->textCursor();
            c.clearSelection();
            edit()->setTextCursor(c);
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0) {
            return;
        }
        QTextCursor c = edit()->textCursor();
        // The anchor is set first, then the position with KeepAnchor, so a reversed range also
        // works. For example, start 10 and end 4 selects 4..10 with the caret at 4.
        c.setPosition(clamp(startOffset));
        c.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    int cursorPosition() const override { return edit()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor c = edit()->textCursor();
        c.setPosition(clamp(position));
        edit()->setTextCursor(c);
    }
    QString text(int startOffset, int endOffset) const override
    {
        QTextCursor c(edit()->document());
        c.setPosition(clamp(startOffset));
        c.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        // As the plain text reads, character for character: breaks and the
        // edges of table cells as new lines, no-break spaces as spaces.
        QString t = c.selectedText();
        // Each character is replaced by exactly one character, so the returned text keeps the same
        // length as the offset range asked for.
        for (QChar& ch : t) {
            const char16_t u = ch.unicode();
            if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0 || u == 0xfdd1) {
                ch = QLatin1Char('\n');
            } else if (u == QChar::Nbsp) {
                ch = QLatin1Char(' ');
            }
        }
        return t;
    }
    // QTextDocument also counts the paragraph separator at its end, so subtracting one makes an
    // empty document report 0 characters.
    int characterCount() const override { return edit()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
        QTextCursor c(edit()->document());
        c.setPosition(clamp(offset));
        const QRect r = edit()->cursorRect(c);
        // cursorRect is in viewport coordinates. Accessibility wants screen coordinates, so the
        // top-left corner is mapped to global.
        return QRect(edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // This is the reverse of characterRect: a screen point is mapped into the viewport, then
        // to the nearest cursor position.
        const QPoint local = edit()->viewport()->mapFromGlobal(point);
        return edit()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        QTextCursor c(edit()->document());
        c.setPosition(clamp(startIndex));
        c.setPosition(clamp(endIndex), QTextCursor::KeepAnchor);
        // The range becomes the browser's selection, and the view then scrolls to show the caret.
        edit()->setTextCursor(c);
        edit()->ensureCursorVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        // No text attributes are reported. The attribute run collapses to the offset itself.
        return {};
    }

private:
    HelpText* edit() const { return static_cast<HelpText*>(widget()); }
    // For example, in a document of 50 characters, an offset of 80 becomes 50 and an offset of -3
    // becomes 0.
    int clamp(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

}  // namespace

HelpText::HelpText(QWidget* parent) : QTextBrowser(parent)
{
    // Registers HelpTextAccessible as the accessible object the program creates for every
    // HelpText.
    installAccessibleFactory<HelpText, HelpTextAccessible>();
}

QString HelpText::focusedLink() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        return {};
    }
    // The format after the selection's first character, which a cursor there reports.
    QTextCursor probe(document());
    // A cursor's charFormat is the format of the character just before it. Probing one past the
    // selection start therefore reads the selection's first character. For example, a selection of
    // 12..20 is probed at 13, which reads character 12.
    probe.setPosition(c.selectionStart() + 1);
    // The whole selected text is taken as the link's name, and only when its first character is an
    // anchor.
    return probe.charFormat().isAnchor() ? c.selectedText() : QString();
}

bool HelpText::focusNextPrevChild(bool next)
{
    // When moving between links, QTextBrowser selects the anchor text while keyboard focus stays
    // on the browser.
    const bool moved = QTextBrowser::focusNextPrevChild(next);
    // The signal fires only after a real move that ends on a link. A move past the last link that
    // leaves the browser sends nothing.
    if (const QString link = focusedLink(); moved && !link.isEmpty()) {
        emit linkFocused(link);
    }
    return moved;
}

}  // namespace tavisto
