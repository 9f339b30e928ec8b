#pragma once
// What a screen reader reads of a combo box: its label as the name, its
// choice as the value and as one line of read-only text. Qt's own interface
// on Linux gives the choice as the name and leaves the label to a relation
// that only a buddy label makes, so Orca said "録音デバイス コンボボックス"
// and no value; Orca reads a combo's value from its text.

#include <QAccessibleWidget>

class QComboBox;

namespace tavisto {

class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboBoxAccessible(QComboBox* combo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // The text interface over the current choice; nothing can be selected
    // or typed.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QComboBox* combo() const;
    QString choice() const;
};

// Every combo box of the application is read so from now on.
void installComboBoxAccessible();

}  // namespace tavisto
