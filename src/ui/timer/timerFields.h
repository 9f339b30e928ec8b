#pragma once
// The controls both timer dialogs share: the weekly row of day boxes, the
// date fields "今日" and "明日" fill, and whole-number period fields.

#include <cstdint>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace tavisto {

// A text field of dialog, spoken by the dialog's event filter.
QLineEdit* makeTimerField(QWidget* dialog, const QString& name, const QString& accessible);
// A push button of a timer dialog, its object and spoken names given.
QPushButton* makeTimerButton(QWidget* parent, const QString& name, const QString& caption, const QString& accessible);

// Five date fields (year … minute) into row, each made by makeField(i) and
// followed by its unit, a label of parent that names the field.
void addDateFields(QWidget* parent, QHBoxLayout* row, QLineEdit* fields[5], const char* const units[5],
                   const std::function<QLineEdit*(int)>& makeField);

// "毎週" and the seven day boxes 日 … 土, named for a screen reader.
QHBoxLayout* makeWeekRow(QWidget* parent, QCheckBox*& weekly, QCheckBox* days[7]);
// Bit 2^d for weekday d, Sunday 1 … Saturday 7.
int weekMaskOf(QCheckBox* const days[7]);
void showWeekMask(QCheckBox* const days[7], int mask);

// Year, month and day of date into the first three fields.
void setDateFields(QLineEdit* const fields[5], double date);

// A whole, non-negative number; value unchanged and false otherwise (a
// period typed wrong must not record for a surprising time).
bool readWholeField(const QLineEdit* field, std::int32_t& value);

}  // namespace tavisto
