#include "ui/timer/timerFields.h"

#include "base/dateTime.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace tavisto {
namespace {

const char* const kDays[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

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
    const int n = field->text().trimmed().toInt(&ok);
    if (ok && n >= 0) {
        value = n;
    }
    return ok && n >= 0;
}

}  // namespace tavisto
