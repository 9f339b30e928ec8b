/*
 * Chooses the power action from the settings and asks logind for it on the system bus, reporting
 * any failure as one string. The string is empty when logind accepted, else the D-Bus error's name
 * and text joined by a colon.
 */
#include "ui/powerRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdlib>

namespace tavisto {

PowerAction powerActionOf(const Settings& settings)
{
    if (settings.useHibernate) {
        return PowerAction::hibernate;
    }
    return settings.useSuspend ? PowerAction::suspend : PowerAction::powerOff;
}

std::string requestPower(PowerAction action)
{
    // A connection of its own, made from the address in force now: the
    // shared systemBus() keeps the first address the process ever used.
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const QString name = QStringLiteral("tavisto-power");
    QDBusConnection bus = address && *address
                              ? QDBusConnection::connectToBus(QString::fromUtf8(address), name)
                              : QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    std::string error;
    if (!bus.isConnected()) {
        // The ": " separator makes even an unnamed failure non-empty, so callers need only test
        // for empty.
        error = (bus.lastError().name() + QStringLiteral(": ") + bus.lastError().message()).toStdString();
    } else {
        const char* method = action == PowerAction::hibernate ? "Hibernate"
                             : action == PowerAction::suspend ? "Suspend"
                                                              : "PowerOff";
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
        call << false;
        // interactive false; waits at most 25000 ms on the UI thread.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            error = (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
        }
    }
    // Dropping the named connection makes the next call reconnect from the current address.
    QDBusConnection::disconnectFromBus(name);
    return error;
}

}  // namespace tavisto
