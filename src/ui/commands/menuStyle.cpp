/*
 * Answers one style question its own way, that a disabled menu item may be active, and every other
 * one as the wrapped style does.
 */
#include "ui/commands/menuStyle.h"

#include <QApplication>

namespace tavisto {

MenuStyle::MenuStyle() : QProxyStyle(QApplication::style()->name()) {}

int MenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    // Returning 1 lets keyboard navigation stop on disabled items instead of skipping them.
    if (hint == SH_Menu_AllowActiveAndDisabled) {
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace tavisto
