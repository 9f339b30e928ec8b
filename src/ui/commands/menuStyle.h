#pragma once
// The style of the program's menus: a disabled item can be highlighted, so a
// user walking a menu by keyboard hears that it is there and unavailable
// instead of having it skipped without a word.

#include <QProxyStyle>

namespace tavisto {

class MenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps a new instance of the application's style.
    MenuStyle();
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

}  // namespace tavisto
