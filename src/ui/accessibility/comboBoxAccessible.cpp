/*
 * Gives each QComboBox an accessible interface whose value and text come from its current choice.
 * choice reads the line edit's text on an editable combo that has one, else the current text, and
 * every text method works over that one string. state reports the popup's visibility as expanded
 * or collapsed, and the show menu action opens the popup.
 */
#include "ui/accessibility/comboBoxAccessible.h"

#include "ui/accessibility/accessibleFactory.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace tavisto {

ComboBoxAccessible::ComboBoxAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

QComboBox* ComboBoxAccessible::combo() const
{
    // The cast holds because the only constructor takes a QComboBox.
    return static_cast<QComboBox*>(widget());
}

QString ComboBoxAccessible::choice() const
{
    return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
}

void* ComboBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Handing back the inherited text interface lets a screen reader read the choice as text;
    // every other type goes to the widget's own handling.
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        return choice();
    }
    // The name is the widget's accessible name, else its buddy label's text.
    return QAccessibleWidget::text(t);
}

QAccessible::State ComboBoxAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // A combo with no view counts as collapsed.
    const bool open = combo()->view() && combo()->view()->isVisible();
    s.expanded = open;
    s.collapsed = !open;
    s.editable = combo()->isEditable();
    s.readOnly = !combo()->isEditable();
    return s;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString& actionName)
{
    if (actionName == showMenuAction()) {
        combo()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

void ComboBoxAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

// Offsets are clamped: an end below 0 or past the choice means its end, and the start is held
// between 0 and that end. For the choice "Mic", text(1, -1) gives "ic".
QString ComboBoxAccessible::text(int startOffset, int endOffset) const
{
    const QString all = choice();
    if (endOffset < 0 || endOffset > all.size()) {
        endOffset = static_cast<int>(all.size());
    }
    startOffset = qBound(0, startOffset, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
}

int ComboBoxAccessible::characterCount() const
{
    return static_cast<int>(choice().size());
}

QRect ComboBoxAccessible::characterRect(int) const
{
    return {};
}

int ComboBoxAccessible::offsetAtPoint(const QPoint&) const
{
    return -1;
}

// The whole choice is one run carrying no attributes.
QString ComboBoxAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void installComboBoxAccessible()
{
    // The factory's static flag makes repeated calls install it only once.
    installAccessibleFactory<QComboBox, ComboBoxAccessible>();
}

}  // namespace tavisto
