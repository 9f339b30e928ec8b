#pragma once
// Without Orca the program is the user's only voice: this speaks, for the
// whole program, every menu item as it is highlighted, every window's title
// as it opens and every control that gets the focus (name, role, value). A
// control or window that says something of its own at that moment is left to
// it, so nothing is said twice; with Orca (or no reader) it says nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QAction;
class QTimer;
class QWidget;

namespace tavisto {

class MenuStyle;
class Voice;

// Set true on a control that speaks its own new values as they change.
inline constexpr const char* kSpeaksOwnValue = "tavistoSpeaksOwnValue";

// What a control says when it gets the focus: its accessible name, the word
// for its role and its value or state ("録音開始 ボタン", "曲名 エディット 朝",
// "リピート再生 チェックボックス チェック").
QString focusText(QWidget* widget);

// A menu item as it is highlighted: its text without the mnemonic marker,
// its shortcut and its state ("新規(N)... Ctrl+N", "リピート再生(L) チェック").
QString menuItemText(const QAction* action);

class FocusSpeaker : public QObject {
    Q_OBJECT
public:
    // Watches the whole application from now on.
    explicit FocusSpeaker(Voice& voice, QObject* parent = nullptr);
    ~FocusSpeaker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* now);
    void windowShown(QWidget* window);
    void watchValue(QWidget* widget);
    // Said once the current event is handled, unless the program spoke
    // meanwhile.
    void queue(const QString& text);
    void flush();

    Voice& voice_;
    QStringList pending_;
    std::uint64_t heardAt_ = 0;  // the program's text count when pending_ began
    QTimer* flushTimer_;
    QTimer* titleTimer_;
    // The window shown last, until its first focus: when it spoke as it came
    // up, that first focus is part of what it said.
    QPointer<QWidget> shownWindow_;
    std::uint64_t shownAt_ = 0;
    std::uint64_t beforeFocusAt_ = 0;  // the text count before the focus last moved
    // The text count when the key or click being handled came in: a list
    // that speaks its row itself as the key moves it is not talked over.
    std::uint64_t inputAt_ = 0;
    bool inInput_ = false;
    QTimer* inputTimer_;
    std::vector<QMetaObject::Connection> valueWatch_;
    MenuStyle* menuStyle_ = nullptr;
};

}  // namespace tavisto
