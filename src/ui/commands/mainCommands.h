#pragma once
// The commands of one main window: one QAction per command, shared by its
// menu item, tool bar button, window button, pop-up entry and key. A command
// without an action (its feature is not built) stays disabled and says so;
// the others are enabled by their rule in commandRules.h, all at once from
// the deck's state.

#include "engine/deckStatus.h"
#include "ui/commands/commandId.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QIcon;
class QToolBar;
class QWidget;

namespace tavisto {

struct Settings;

class MainCommands : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // The actions are children of the window, named after their commands.
    explicit MainCommands(QWidget* window);

    // Gives a command what it does; from then on its rule enables it (at
    // once, by the state last shown).
    void define(CommandId id, Action action);
    bool isDefined(CommandId id) const;
    // Runs the command whatever its enabling (keys do: the operation checks
    // its own preconditions). shift: 1 Shift, 2 Ctrl, 4 Alt as the key had
    // them; -1 reads the keyboard now.
    void run(CommandId id, int shift = -1);
    // The modifiers of the run in progress.
    int shift() const { return shift_; }

    QAction* action(CommandId id) const { return actions_[static_cast<std::size_t>(id)]; }

    // A button of the window that is enabled with the command and, with
    // runOnClick, runs it when clicked.
    void bindButton(QAbstractButton* button, CommandId id, bool runOnClick = true);
    // Where the focus goes when a focused button is disabled: to its
    // partner while that is enabled, else to the fallback; never to nothing,
    // which would leave a keyboard user without a control.
    void setFocusPartner(QAbstractButton* button, QAbstractButton* partner);
    void setFocusFallback(QWidget* fallback) { focusFallback_ = fallback; }
    // A tool bar button with its own key and tip that runs the command (a
    // check button passes its new state) and shows its enabling and check.
    QAction* addToolButton(QToolBar* bar, const char* key, const QString& tip, const QIcon& icon, CommandId id);

    // Enabling and checks of every command from the deck and the settings.
    void refresh(const DeckStatus& status, const Settings& settings);

    // The text a command that is not built yet gives screen readers.
    static QString notAvailableText();

signals:
    // Around every run, nested ones too.
    void runStarting();
    void runFinished();

private:
    void show(CommandId id, bool enabled, bool checked);
    void passFocusOn(QAbstractButton* button);

    std::array<QAction*, kCommandCount> actions_{};
    std::array<Action, kCommandCount> run_{};
    struct Binding {
        CommandId id;
        QAbstractButton* button;
        QAction* toolAction;
    };
    std::vector<Binding> bindings_;
    std::vector<std::pair<QAbstractButton*, QAbstractButton*>> focusPartners_;
    QPointer<QWidget> focusFallback_;
    int shift_ = 0;
    DeckStatus shown_;
    const Settings* settings_ = nullptr;
};

}  // namespace tavisto
