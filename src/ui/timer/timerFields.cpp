/*
 * Builds and reads the controls the timer dialogs share. Each text field has its dialog as event
 * filter, so the dialog must handle that filter. Date rows get their fields from a maker the
 * caller supplies. The seven day boxes convert to and from a bit mask: Sunday is bit 1 and
 * Saturday bit 7, and bit 0 is never set. Example: Sunday and Saturday checked give 2 | 128 = 130.
 */
#include "ui/timer/timerFields.h"

#include "base/dateTime.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavisto {
namespace {

const char* const kDays[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

QLineEdit* makeTimerField(QWidget* dialog, const QString& name, const QString& accessible)
{
    auto* field = new QLineEdit(dialog);
    field->setObjectName(name);
    field->setAccessibleName(accessible);
    // The dialog is the filter, so its eventFilter sees this field's focus and key events.
    field->installEventFilter(dialog);
    return field;
}

QPushButton* makeTimerButton(QWidget* parent, const QString& name, const QString& caption, const QString& accessible)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    return button;
}

void addDateFields(QWidget* parent, QHBoxLayout* row, QLineEdit* fields[5], const char* const units[5],
                   const std::function<QLineEdit*(int)>& makeField)
{
    for (int i = 0; i < 5; ++i) {
        fields[i] = makeField(i);
        auto* unit = new QLabel(QString::fromUtf8(units[i]), parent);
        // Each unit label is the buddy of the field before it, which ties the label to that field.
        unit->setBuddy(fields[i]);
        row->addWidget(fields[i]);
        row->addWidget(unit);
    }
}

QHBoxLayout* makeWeekRow(QWidget* parent, QCheckBox*& weekly, QCheckBox* days[7])
{
    weekly = new QCheckBox(QStringLiteral("毎週"), parent);
    weekly->setObjectName(QStringLiteral("chkWeekly"));
    weekly->setAccessibleName(QStringLiteral("毎週"));
    auto* row = new QHBoxLayout;
    row->addWidget(weekly);
    for (int d = 0; d < 7; ++d) {
        days[d] = new QCheckBox(QString::fromUtf8(kDays[d]), parent);
        days[d]->setObjectName(QStringLiteral("chkDay(%1)").arg(d));
        days[d]->setAccessibleName(QString::fromUtf8(kDays[d]) + QStringLiteral("曜日"));
        row->addWidget(days[d]);
    }
    row->addStretch();
    return row;
}

int weekMaskOf(QCheckBox* const days[7])
{
    int mask = 0;
    for (int d = 0; d < 7; ++d) {
        if (days[d]->isChecked()) {
            // d + 1: index 0 (Sunday) sets bit 1, value 2; index 6 (Saturday) sets bit 7, value
            // 128.
            mask |= 1 << (d + 1);
        }
    }
    return mask;
}

void showWeekMask(QCheckBox* const days[7], int mask)
{
    for (int d = 0; d < 7; ++d) {
        days[d]->setChecked((mask & (1 << (d + 1))) != 0);
    }
}

// Only the first three fields are written, so hour and minute keep whatever they held.
void setDateFields(QLineEdit* const fields[5], double date)
{
    const DateParts p = splitDate(date);
    fields[0]->setText(QString::number(p.year));
    fields[1]->setText(QString::number(p.month));
    fields[2]->setText(QString::number(p.day));
}

bool readWholeField(const QLineEdit* field, std::int32_t& value)
{
    bool ok = false;
    // Text is trimmed before parsing, so " 12 " reads as 12. "-3" or "1.5" return false and leave
    // value as it was.
    const int n = field->text().trimmed().toInt(&ok);
    if (ok && n >= 0) {
        value = n;
    }
    return ok && n >= 0;
}

}  // namespace tavisto
