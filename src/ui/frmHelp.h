#pragma once
// The program's own help window: the HTML topics of the help folder in a
// browser the keyboard and screen readers can walk (Tab moves between links,
// Enter follows one, Alt+Left goes back, Escape closes).

#include <QDialog>

class QTextBrowser;

class frmHelp : public QDialog {
    Q_OBJECT
public:
    explicit frmHelp(QWidget* parent = nullptr);

    // Shows topic (a file name such as "Abstruct.htm") from folder; a missing
    // topic shows a line saying so instead of an empty window.
    void showTopic(const QString& folder, const QString& topic);

private:
    QTextBrowser* browser_;
};
