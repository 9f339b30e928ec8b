#pragma once
// Tab into a group of option buttons lands on the checked one, in every
// window. Qt leaves every button of a group a Tab stop until one has had the
// focus, and only then keeps the focused one; so Tab landed on the group's
// first button whatever was checked, and a blind user heard a choice that was
// not made. Here the checked button is the group's only Tab stop, from the
// moment the button is first shown and after every change of the check.

#include <QList>

#include <initializer_list>

class QAbstractButton;
class QWidget;

namespace tavisto {

// Watches every option button of the application from now on; once per
// process, later calls do nothing. Needs the QApplication.
void installRadioTabStops();

// The buttons that exclude each other with button (its QButtonGroup, else
// its auto-exclusive siblings), in creation order; just button when it is in
// no group.
QList<QAbstractButton*> exclusiveGroupOf(QAbstractButton* button);

// QWidget::setTabOrder along order, where an option button stands for its
// whole group (each group once, where its first member is named), so the
// checked button of a group is reached at the group's place.
void setTabChain(std::initializer_list<QWidget*> order);

}  // namespace tavisto
