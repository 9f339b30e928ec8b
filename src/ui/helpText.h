#pragma once
// The text of the help window. Qt presents a text browser to screen readers
// as a label; this one is a read-only document whose text, caret and
// selection they can walk.

#include <QTextBrowser>

namespace tavisto {

class HelpText : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpText(QWidget* parent = nullptr);
};

}  // namespace tavisto
