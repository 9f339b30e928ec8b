/*
 * Builds one QAction per command id at construction, each disabled and marked with
 * notAvailableText, and lets define() attach the function that run() calls. refresh() stores the
 * last deck status and settings, sets every action's enabling and check from the rules in
 * commandRules.h, and passes that state on to the window buttons and tool bar actions recorded in
 * bindings_. Menus, keys and buttons all end in run(), which keeps the modifier bits in shift_ for
 * the length of the call.
 */
#include "ui/commands/mainCommands.h"

#include "base/settings.h"
#include "ui/commands/commandRules.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QToolBar>
#include <QWidget>

namespace tavisto {
namespace {

// Packs the modifiers held right now into the bits run() and shift() use: Shift 1, Ctrl 2, Alt 4,
// so Ctrl+Shift gives 3.
int keyboardShift()
{
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

QString spokenCaption(const char* caption)
{
    // Screen readers read the caption without the access-key marker.
    QString spoken = QString::fromUtf8(caption);
    // For example "Save &As" becomes "Save As"; simplified() then trims the ends and collapses any
    // spacing left behind.
    spoken.remove(QLatin1Char('&'));
    return spoken.simplified();
}

}  // namespace

QString MainCommands::notAvailableText()
{
    return QStringLiteral("この機能はまだ使えません");
}

MainCommands::MainCommands(QWidget* window) : QObject(window)
{
    for (int i = 0; i < kCommandCount; ++i) {
        const auto id = static_cast<CommandId>(i);
        const CommandInfo& info = commandInfo(id);
        auto* a = new QAction(QString::fromUtf8(info.caption), window);
        a->setObjectName(QString::fromLatin1(info.objectName));
        a->setToolTip(spokenCaption(info.caption));
        if (info.shortcut[0] != '\0') {
            a->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
        }
        a->setCheckable(info.checkable);
        // Every action starts disabled; only refresh() enables one, and only when it is defined
        // and its rule holds. Its triggered signal runs the command with the keyboard read at that
        // moment.
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, id] { run(id); });
        actions_[static_cast<std::size_t>(i)] = a;
    }
    // Nothing is defined yet, so every action carries notAvailableText until define() gives it a
    // function.
    for (QAction* a : actions_) {
        a->setStatusTip(notAvailableText());
        a->setWhatsThis(notAvailableText());
    }
}

void MainCommands::define(CommandId id, Action action)
{
    QAction* a = actions_[static_cast<std::size_t>(id)];
    // An empty function undefines the command again and brings the not-available text back.
    const bool defined = static_cast<bool>(action);
    run_[static_cast<std::size_t>(id)] = std::move(action);
    a->setStatusTip(defined ? QString() : notAvailableText());
    a->setWhatsThis(defined ? QString() : notAvailableText());
    for (const Binding& b : bindings_) {
        if (b.id == id && b.button) {
            b.button->setAccessibleDescription(defined ? QString() : notAvailableText());
        }
    }
    // settings_ is set only by refresh(), so definitions made before the first refresh wait for
    // it; later ones re-run the rules at once with the state last shown.
    if (settings_) {
        refresh(shown_, *settings_);
    }
}

bool MainCommands::isDefined(CommandId id) const
{
    return static_cast<bool>(run_[static_cast<std::size_t>(id)]);
}

void MainCommands::run(CommandId id, int shift)
{
    const Action& action = run_[static_cast<std::size_t>(id)];
    if (!action) {
        return;
    }
    // Saved and restored so that a run started from inside another action gives the outer run its
    // modifiers back when it returns.
    const int saved = shift_;
    shift_ = shift < 0 ? keyboardShift() : shift;
    // A copy: the action may redefine commands.
    const Action copy = action;
    emit runStarting();
    copy();
    emit runFinished();
    shift_ = saved;
}

void MainCommands::bindButton(QAbstractButton* button, CommandId id, bool runOnClick)
{
    if (runOnClick) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { run(id); });
    }
    // Takes the action's current enabling at once; later changes arrive through refresh().
    button->setEnabled(action(id)->isEnabled());
    if (!isDefined(id)) {
        button->setAccessibleDescription(notAvailableText());
    }
    bindings_.push_back({id, button, nullptr});
}

QAction* MainCommands::addToolButton(QToolBar* bar, const char* key, const QString& tip, const QIcon& icon,
                                     CommandId id)
{
    QAction* a = bar->addAction(icon, tip);
    a->setObjectName(QString::fromLatin1(key));
    a->setToolTip(tip);
    a->setCheckable(commandInfo(id).checkable);
    a->setEnabled(action(id)->isEnabled());
    // The tool button's own check state is copied to the main action before the run, so the
    // command's function reads the new state through the main action.
    connect(a, &QAction::triggered, this, [this, id](bool checked) {
        QAction* main = action(id);
        if (main->isCheckable()) {
            main->setChecked(checked);
        }
        run(id);
    });
    if (QWidget* w = bar->widgetForAction(a)) {
        w->setObjectName(QString::fromLatin1(key));
        w->setAccessibleName(tip);
        if (!isDefined(id)) {
            w->setAccessibleDescription(notAvailableText());
        }
    }
    bindings_.push_back({id, nullptr, a});
    return a;
}

void MainCommands::setFocusPartner(QAbstractButton* button, QAbstractButton* partner)
{
    focusPartners_.emplace_back(button, partner);
}

void MainCommands::passFocusOn(QAbstractButton* button)
{
    // The window's focus child, not hasFocus(): an inactive window keeps it
    // for when it is activated again.
    if (button->window()->focusWidget() != button) {
        return;
    }
    // The first partner registered for this button that is enabled and visible wins; without one
    // the fallback is used, and a fallback that was deleted or is disabled leaves the focus where
    // it is.
    QWidget* next = focusFallback_;
    for (const auto& [from, partner] : focusPartners_) {
        if (from == button && partner->isEnabled() && partner->isVisibleTo(partner->window())) {
            next = partner;
            break;
        }
    }
    if (next && next->isEnabled()) {
        next->setFocus(Qt::OtherFocusReason);
    }
}

void MainCommands::show(CommandId id, bool enabled, bool checked)
{
    QAction* a = action(id);
    a->setEnabled(enabled);
    if (a->isCheckable()) {
        a->setChecked(checked);
    }
}

void MainCommands::refresh(const DeckStatus& status, const Settings& settings)
{
    shown_ = status;
    settings_ = &settings;
    for (int i = 0; i < kCommandCount; ++i) {
        const auto id = static_cast<CommandId>(i);
        // An undefined command stays disabled whatever its rule says.
        show(id, isDefined(id) && commandEnabled(id, status), commandChecked(id, settings));
    }
    // Buttons come alive before others go, so that a focused one being
    // disabled finds its partner already enabled.
    for (const Binding& b : bindings_) {
        if (b.button && action(b.id)->isEnabled()) {
            b.button->setEnabled(true);
        }
    }
    for (const Binding& b : bindings_) {
        if (b.button && !action(b.id)->isEnabled() && b.button->isEnabled()) {
            passFocusOn(b.button);
            b.button->setEnabled(false);
        }
    }
    // Tool bar actions copy the main action's enabling and check, and their buttons' accessible
    // description tracks whether the command is defined.
    for (const Binding& b : bindings_) {
        const QAction* main = action(b.id);
        if (b.toolAction) {
            b.toolAction->setEnabled(main->isEnabled());
            if (b.toolAction->isCheckable()) {
                b.toolAction->setChecked(main->isChecked());
            }
            if (QWidget* w = qobject_cast<QToolBar*>(b.toolAction->parent())
                                 ? static_cast<QToolBar*>(b.toolAction->parent())->widgetForAction(b.toolAction)
                                 : nullptr) {
                w->setAccessibleDescription(isDefined(b.id) ? QString() : notAvailableText());
            }
        }
    }
}

}  // namespace tavisto
