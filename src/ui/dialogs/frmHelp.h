#pragma once
// The program's own help window: the HTML topics of the help folder in a
// browser the keyboard and screen readers can walk (Tab moves between links,
// Enter follows one, Alt+Left goes back, Escape closes). The link reached and
// the title of each page opened are spoken.

#include <QDialog>

#include <functional>
#include <utility>

namespace tavisto {

class HelpText;

class frmHelp : public QDialog {
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);

    // What the window says goes through speak (unset, it says nothing).
    void setSpeaker(std::function<void(const QString& text)> speak) { speak_ = std::move(speak); }

    // Shows topic (a file name such as "Abstruct.htm") from folder; a missing
    // topic shows a line saying so instead of an empty window.
    void showTopic(const QString& folder, const QString& topic);

private:
    void say(const QString& text);

    HelpText* browser_;
    std::function<void(const QString& text)> speak_;
};

}  // namespace tavisto
