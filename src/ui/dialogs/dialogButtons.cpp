/*
 * Builds the OK and Cancel buttons and the row that holds them, so every dialog ends the same way.
 */
#include "ui/dialogs/dialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tavisto {

QPushButton* okButton(QWidget* parent)
{
    auto* ok = new QPushButton(QStringLiteral("&OK"), parent);
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    return ok;
}

QPushButton* cancelButton(QWidget* parent)
{
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), parent);
    cancel->setAccessibleName(QStringLiteral("キャンセル"));
    return cancel;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first and takes all the free width, so the buttons sit at the right in the
    // order given; the row has no parent until the caller adds it to a layout.
    row->addStretch();
    for (QWidget* button : buttons) {
        row->addWidget(button);
    }
    return row;
}

}  // namespace tavisto
