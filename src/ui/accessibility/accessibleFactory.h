#pragma once
// Gives every widget of class Widget the accessible interface Interface (a
// class constructed from a Widget*). Qt asks factories for the most derived
// class first, so this one wins over Qt's own for the widget's base class.

#include <QAccessible>

namespace tavisto {

template <typename Widget, typename Interface>
void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& /*key*/, QObject* object) -> QAccessibleInterface* {
            auto* widget = qobject_cast<Widget*>(object);
            return widget ? new Interface(widget) : nullptr;
        });
        return true;
    }();
    (void)installed;
}

}  // namespace tavisto
