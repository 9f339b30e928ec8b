#pragma once
// F1 in a dialog opens the help topic of that dialog, as its help button
// does where it has one; the main window's own F1 opens the contents.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace tavisto {

// The topic (a file of the help folder) that explains dialog, "" for none.
// A dialog is known by its object name, else by its class.
QString dialogHelpTopic(const QWidget* dialog);

class DialogHelp : public QObject {
    Q_OBJECT
public:
    // Watches every key of the application from now on; show opens a topic.
    explicit DialogHelp(std::function<void(const QString& topic)> show, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString& topic)> show_;
};

}  // namespace tavisto
