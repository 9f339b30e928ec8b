#pragma once
// The buttons a dialog ends with, alike in every dialog.

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tavisto {

// "&OK", the default button, and "キャンセル", each named for screen readers.
QPushButton* okButton(QWidget* parent);
QPushButton* cancelButton(QWidget* parent);

// The buttons side by side at the right of one row.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

}  // namespace tavisto
