#include "ui/accessibility/focusSpeaker.h"

#include "ui/commands/menuStyle.h"
#include "ui/speech/voice.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace tavisto {
namespace {

// A dialog's title waits this long for the first thing said in it.
constexpr int kTitleWaitMs = 400;

QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;  // "&&" stands for one "&"; "&F" marks F
        }
        out += text[i];
    }
    return out;
}

QString checkWord(bool checked)
{
    return checked ? QStringLiteral("チェック") : QStringLiteral("チェックなし");
}

QString roleWord(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return QStringLiteral("ボタン");
    case QAccessible::CheckBox:
        return QStringLiteral("チェックボックス");
    case QAccessible::RadioButton:
        return QStringLiteral("ラジオボタン");
    case QAccessible::EditableText:
        return QStringLiteral("エディット");
    case QAccessible::ComboBox:
        return QStringLiteral("コンボボックス");
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
        return QStringLiteral("リスト");
    case QAccessible::SpinBox:
        return QStringLiteral("スピンボックス");
    case QAccessible::Slider:
        return QStringLiteral("スライダー");
    case QAccessible::ProgressBar:
        return QStringLiteral("プログレスバー");
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
        return QStringLiteral("タブ");
    case QAccessible::Document:
        return QStringLiteral("文書");
    case QAccessible::Link:
        return QStringLiteral("リンク");
    case QAccessible::ScrollBar:
        return QStringLiteral("スクロールバー");
    default:
        return QString();
    }
}

QString itemText(const QModelIndex& index)
{
    if (!index.isValid()) {
        return QString();
    }
    QString text = index.data(Qt::DisplayRole).toString();
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        text += QStringLiteral(" ") + checkWord(check.toInt() != Qt::Unchecked);
    }
    return text;
}

// A long text says where the cursor is, not all of itself.
QString valueOf(QWidget* widget, QAccessibleInterface* iface)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        // An empty list says so, or the user hears only "リスト".
        if (view->model() && view->model()->rowCount(view->rootIndex()) == 0) {
            return QStringLiteral("項目なし");
        }
        return itemText(view->currentIndex());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable()) {
        return checkWord(button->isChecked());
    }
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        return edit->textCursor().block().text();
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        return edit->textCursor().block().text();
    }
    if (!iface || iface->state().passwordEdit) {
        return QString();
    }
    return iface->text(QAccessible::Value);
}

bool isWatchedWindow(QWidget* w)
{
    if (!w->isWindow() || qobject_cast<QMenu*>(w) || qobject_cast<QMainWindow*>(w)) {
        return false;
    }
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

}  // namespace

QString focusText(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // Some controls (combo boxes) give their value as the name when they
    // have none of their own.
    QString name = widget->accessibleName();
    if (name.isEmpty() && iface) {
        name = iface->text(QAccessible::Name);
    }
    if (name.isEmpty()) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            name = withoutMnemonic(button->text());
        }
    }
    QStringList parts;
    parts << name;
    if (iface) {
        parts << roleWord(iface->role());
    }
    const QString value = valueOf(widget, iface);
    if (value != name) {
        parts << value;
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

QString menuItemText(const QAction* action)
{
    QStringList parts;
    parts << withoutMnemonic(action->text());
    if (action->menu()) {
        parts << QStringLiteral("サブメニュー");
    }
    if (!action->shortcut().isEmpty()) {
        parts << action->shortcut().toString(QKeySequence::NativeText);
    }
    if (action->isCheckable()) {
        parts << checkWord(action->isChecked());
    }
    if (!action->isEnabled()) {
        parts << QStringLiteral("使用できません");
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

FocusSpeaker::FocusSpeaker(Voice& voice, QObject* parent)
    : QObject(parent),
      voice_(voice),
      flushTimer_(new QTimer(this)),
      titleTimer_(new QTimer(this)),
      inputTimer_(new QTimer(this))
{
    // Runs once the key or click is handled, before the flush of what it queued.
    inputTimer_->setSingleShot(true);
    inputTimer_->setInterval(0);
    connect(inputTimer_, &QTimer::timeout, this, [this] { inInput_ = false; });
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(0);
    connect(flushTimer_, &QTimer::timeout, this, &FocusSpeaker::flush);
    titleTimer_->setSingleShot(true);
    titleTimer_->setInterval(kTitleWaitMs);
    connect(titleTimer_, &QTimer::timeout, this, [this] { voice_.speakAnnouncement(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    qApp->installEventFilter(this);
}

FocusSpeaker::~FocusSpeaker()
{
    qApp->removeEventFilter(this);
    for (const QMetaObject::Connection& c : valueWatch_) {
        disconnect(c);
    }
}

bool FocusSpeaker::eventFilter(QObject* watched, QEvent* event)
{
    // The focus moves next: what is said from now on is the new control's
    // own text. (Its focus-in handler runs before the focus signal.)
    if (event->type() == QEvent::FocusAboutToChange || event->type() == QEvent::WindowActivate) {
        beforeFocusAt_ = voice_.textsHandedOver();
        return false;
    }
    // The filter sees an input event once for each widget it travels to;
    // the first sighting counts.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) && !inInput_) {
        inInput_ = true;
        inputAt_ = voice_.textsHandedOver();
        inputTimer_->start();
        return false;
    }
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        // Connected once per menu: the property marks it.
        if (!menu->property("tavistoSpoken").toBool()) {
            menu->setProperty("tavistoSpoken", true);
            if (!menuStyle_) {
                menuStyle_ = new MenuStyle;
                menuStyle_->setParent(this);
            }
            menu->setStyle(menuStyle_);
            connect(menu, &QMenu::hovered, this, [this](QAction* a) {
                if (!a->isSeparator()) {
                    queue(menuItemText(a));
                }
            });
            // The menu is gone once an item is chosen: what the choice
            // switched to is said (the menu passes on its submenus' choices
            // too; each is said by its own menu).
            connect(menu, &QMenu::triggered, this, [this, menu](QAction* a) {
                if (a->isCheckable() && menu->actions().contains(a)) {
                    voice_.speakText((withoutMnemonic(a->text()) + QLatin1Char(' ') + checkWord(a->isChecked()))
                                         .toStdString());
                }
            });
        }
        const QString title = withoutMnemonic(menu->title());
        queue(title.isEmpty() ? QStringLiteral("メニュー") : title + QStringLiteral(" メニュー"));
    } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
        if (!bar->property("tavistoSpoken").toBool()) {
            bar->setProperty("tavistoSpoken", true);
            // The bar passes on the hovering of every item of its open menus
            // too; those are said by their menu.
            connect(bar, &QMenuBar::hovered, this, [this, bar](QAction* a) {
                if (bar->actions().contains(a)) {
                    queue(withoutMnemonic(a->text()) + QStringLiteral(" メニュー"));
                }
            });
        }
    } else if (isWatchedWindow(widget)) {
        windowShown(widget);
    }
    return false;
}

void FocusSpeaker::windowShown(QWidget* window)
{
    if (!voice_.speaksFocusItself()) {
        return;
    }
    const QString title = window->windowTitle().remove(QStringLiteral("[*]"));
    shownWindow_ = window;
    shownAt_ = voice_.textsHandedOver();
    beforeFocusAt_ = shownAt_;
    if (!title.isEmpty()) {
        voice_.announce(title.toStdString());
        titleTimer_->start();
    }
}

void FocusSpeaker::focusChanged(QWidget* now)
{
    for (const QMetaObject::Connection& c : valueWatch_) {
        disconnect(c);
    }
    valueWatch_.clear();
    if (!now || !voice_.speaksFocusItself()) {
        return;
    }
    watchValue(now);
    const std::uint64_t heard = voice_.textsHandedOver();
    if (shownWindow_ && shownWindow_ == now->window()) {
        shownWindow_ = nullptr;
        if (heard != shownAt_) {
            return;  // the window said what it opens with, focus included
        }
    } else if (heard != beforeFocusAt_) {
        return;  // the control said its own focus text
    }
    queue(focusText(now));
}

void FocusSpeaker::watchValue(QWidget* widget)
{
    // A control that says its new values itself is not said twice.
    if (widget->property(kSpeaksOwnValue).toBool()) {
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->selectionModel()) {
        valueWatch_.push_back(connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                      [this](const QModelIndex& current) {
                                          // The list may have said the row as the key came in.
                                          if (!inInput_ || voice_.textsHandedOver() == inputAt_) {
                                              queue(itemText(current));
                                          }
                                      }));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        valueWatch_.push_back(connect(combo, &QComboBox::currentIndexChanged, this,
                                      [this, combo](int) { queue(combo->currentText()); }));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable()) {
        // An option that loses its check to another says nothing: the focus
        // moves on to the one checked now, which says its own state.
        valueWatch_.push_back(connect(button, &QAbstractButton::toggled, this, [this, button](bool on) {
            if (on || !qobject_cast<QRadioButton*>(button)) {
                queue(checkWord(on));
            }
        }));
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
        valueWatch_.push_back(connect(slider, &QAbstractSlider::valueChanged, this,
                                      [this](int value) { queue(QString::number(value)); }));
    }
}

void FocusSpeaker::queue(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    if (pending_.isEmpty()) {
        heardAt_ = voice_.textsHandedOver();
    }
    if (pending_.isEmpty() || pending_.last() != text) {
        pending_ << text;
    }
    flushTimer_->start();
}

void FocusSpeaker::flush()
{
    const QString text = pending_.join(QLatin1Char(' '));
    pending_.clear();
    // A control or window that spoke for itself meanwhile is not talked over.
    if (text.isEmpty() || voice_.textsHandedOver() != heardAt_ || !voice_.speaksFocusItself()) {
        return;
    }
    titleTimer_->stop();
    voice_.speakOnBehalf(text.toStdString());
}

}  // namespace tavisto
