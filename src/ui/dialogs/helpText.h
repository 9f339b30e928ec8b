#pragma once
// The text of the help window. Qt presents a text browser to screen readers
// as a label; this one is a read-only document whose text, caret and
// selection they can walk. A link reached with Tab is told by name, since
// the focus stays on the document and no reader notices the move.

#include <QTextBrowser>

namespace tavisto {

class HelpText : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpText(QWidget* parent = nullptr);

    // The text of the link the caret selects, "" when it selects none.
    QString focusedLink() const;

signals:
    // Tab or Shift+Tab moved to a link.
    void linkFocused(const QString& text);

protected:
    bool focusNextPrevChild(bool next) override;
};

}  // namespace tavisto
