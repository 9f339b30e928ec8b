#include "ui/controls/radioTabStops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QSet>

#include <vector>

namespace tavisto {

namespace {

const char* const kWatchedProperty = "tavistoTabStop";

// The checked button keeps Tab, the others keep only the click (and the
// arrows, which Qt moves by the group, not by the focus policy). A group
// with nothing checked is entered at its first enabled button.
void refreshGroup(QAbstractButton* member)
{
    const QList<QAbstractButton*> group = exclusiveGroupOf(member);
    if (group.size() < 2) {
        return;
    }
    QAbstractButton* stop = nullptr;
    for (QAbstractButton* b : group) {
        if (b->isChecked()) {
            stop = b;
            break;
        }
    }
    for (int i = 0; !stop && i < group.size(); ++i) {
        if (group[i]->isEnabled()) {
            stop = group[i];
        }
    }
    for (QAbstractButton* b : group) {
        const Qt::FocusPolicy policy = b->focusPolicy();
        if (policy == Qt::NoFocus) {
            continue;
        }
        b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                    : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

// Every option button, as it is shown: from then on each change of its check
// moves its group's Tab stop.
class TabStopWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) {
            return false;
        }
        auto* button = qobject_cast<QRadioButton*>(watched);
        if (!button) {
            return false;
        }
        if (!button->property(kWatchedProperty).toBool()) {
            button->setProperty(kWatchedProperty, true);
            connect(button, &QAbstractButton::toggled, button, [button] { refreshGroup(button); });
        }
        refreshGroup(button);
        return false;
    }
};

}  // namespace

void installRadioTabStops()
{
    static bool installed = false;
    if (installed || !qApp) {
        return;
    }
    installed = true;
    qApp->installEventFilter(new TabStopWatcher(qApp));
}

QList<QAbstractButton*> exclusiveGroupOf(QAbstractButton* button)
{
    if (QButtonGroup* group = button->group()) {
        return group->exclusive() ? group->buttons() : QList<QAbstractButton*>{button};
    }
    QWidget* parent = button->parentWidget();
    if (!button->autoExclusive() || !parent) {
        return {button};
    }
    // As Qt groups them: the auto-exclusive buttons below the same parent
    // that belong to no button group.
    QList<QAbstractButton*> members;
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>()) {
        if (b->autoExclusive() && !b->group()) {
            members << b;
        }
    }
    return members;
}

void setTabChain(std::initializer_list<QWidget*> order)
{
    std::vector<QWidget*> chain;
    QSet<QAbstractButton*> placed;
    for (QWidget* w : order) {
        auto* option = qobject_cast<QRadioButton*>(w);
        if (!option) {
            chain.push_back(w);
            continue;
        }
        if (placed.contains(option)) {
            continue;
        }
        for (QAbstractButton* member : exclusiveGroupOf(option)) {
            placed.insert(member);
            chain.push_back(member);
        }
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

}  // namespace tavisto
