#pragma once
// The keypad through the desktop portal's global shortcuts (Wayland
// desktops): one session of ours binds keypad 0 to 9; the desktop asks the
// user once to confirm, and reports each key's press (Activated) and release
// (Deactivated) while the session lasts, whatever program has the focus.

#include "ui/desktop/keypadWay.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>


namespace tavisto {

class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    // bus: the session bus where the portal lives.
    explicit PortalShortcuts(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalShortcuts() override;

    PortalState state() const { return state_; }

    // Asks once whether the portal offers global shortcuts; the answer comes
    // as stateChanged.
    void probe();
    // Binds the keypad (asking first when needed) unless the user declined
    // since the last close.
    void open();
    // Ends our session, so the keypad reaches the focused program again.
    void close();

    // The shortcut of keypad digit, and its text in the desktop's dialog.
    static QString shortcutId(int digit);
    static QString shortcutDescription(int digit);

signals:
    void keypadKey(int digit, bool released);
    void stateChanged(tavisto::PortalState state);

private slots:
    void createResponse(const QDBusMessage& message);
    void bindResponse(const QDBusMessage& message);
    void activated(const QDBusMessage& message);
    void deactivated(const QDBusMessage& message);
    void sessionClosed();

private:
    void createSession();
    void bindShortcuts();
    // Sends a call whose answer comes as a Response signal.
    void sendRequest(const QDBusMessage& call);
    // Listens for the answer of one request, at the path the portal will give it.
    QString awaitResponse(const char* slot);
    void stopAwaiting();
    void setState(PortalState state);
    void forgetSession();
    void keyFromPortal(const QDBusMessage& message, bool released);

    QDBusConnection bus_;
    PortalState state_ = PortalState::unknown;
    bool probing_ = false;
    bool wanted_ = false;
    bool busy_ = false;  // a session is being made
    unsigned tokens_ = 0;
    QString requestPath_;
    const char* requestSlot_ = nullptr;
    QString sessionPath_;
};

}  // namespace tavisto
