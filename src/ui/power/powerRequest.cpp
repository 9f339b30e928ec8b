/*
 * Chooses a logind action from the settings, asks logind for it over the system bus, and sorts any
 * D-Bus error into a PowerFailure the user can act on, with a message for each. requestPower
 * classifies a failed connection itself and passes reply errors to powerFailureOf. Its detail
 * string keeps the method and the raw error for the log.
 */
#include "ui/power/powerRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdlib>

namespace tavisto {

PowerAction powerActionOf(const Settings& settings)
{
    // Hibernate is checked first, so with both settings on the machine hibernates.
    if (settings.useHibernate) {
        return PowerAction::hibernate;
    }
    return settings.useSuspend ? PowerAction::suspend : PowerAction::powerOff;
}

PowerFailure powerFailureOf(const std::string& name)
{
    static const char* const denied[] = {
        "org.freedesktop.DBus.Error.AccessDenied",
        "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired",
        "org.freedesktop.DBus.Error.AuthFailed",
        "org.freedesktop.PolicyKit1.Error.NotAuthorized",
    };
    // No bus, nobody owning logind's name, or nobody answering there.
    static const char* const absent[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.NoServer",       "org.freedesktop.DBus.Error.FileNotFound",
        "org.freedesktop.DBus.Error.Disconnected",   "org.freedesktop.DBus.Error.NoReply",
        "org.freedesktop.DBus.Error.Timeout",        "org.freedesktop.DBus.Error.TimedOut",
        "org.freedesktop.DBus.Error.UnknownObject",  "org.freedesktop.DBus.Error.UnknownInterface",
        "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.BadAddress",
        "org.freedesktop.DBus.Error.NoNetwork",      "org.freedesktop.DBus.Error.SpawnFailed",
    };
    // Denied names are matched before absent ones. A name in neither list counts as refused, and
    // only an empty name means none.
    for (const char* n : denied) {
        if (name == n) {
            return PowerFailure::noPermission;
        }
    }
    for (const char* n : absent) {
        if (name == n) {
            return PowerFailure::noLoginManager;
        }
    }
    return name.empty() ? PowerFailure::none : PowerFailure::refused;
}

std::string powerFailureMessage(PowerFailure failure)
{
    const std::string failed = "電源を落とすのに失敗しました。";
    switch (failure) {
    case PowerFailure::none:
        return {};
    case PowerFailure::noPermission:
        return failed + "このユーザーには電源を操作する権限がありません。"
                        "システムの管理者に権限を設定してもらうか、手動で電源を落としてください。";
    case PowerFailure::noLoginManager:
        return failed + "電源を管理するサービス(systemd-logind)が見つからないか、応答しません。"
                        "手動で電源を落としてください。";
    case PowerFailure::refused:
        return failed + "システムが要求を断りました。ほかのプログラムが電源オフを止めているか、"
                        "別の電源操作が実行中です。しばらくしてから手動で電源を落としてください。";
    }
    // Reached only by a value outside the enum's four cases.
    return failed;
}

PowerResult requestPower(PowerAction action)
{
    // A connection of its own, made from the address in force now: the
    // shared systemBus() keeps the first address the process ever used.
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const QString name = QStringLiteral("tavisto-power");
    // An empty variable counts as unset, which falls back to Qt's standard system bus.
    QDBusConnection bus = address && *address
                              ? QDBusConnection::connectToBus(QString::fromUtf8(address), name)
                              : QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
    const char* method = action == PowerAction::hibernate ? "Hibernate"
                         : action == PowerAction::suspend ? "Suspend"
                                                          : "PowerOff";
    QString errorName;
    QString errorText;
    PowerResult result;
    if (!bus.isConnected()) {
        errorName = bus.lastError().name();
        errorText = bus.lastError().message();
        // Without a bus nobody was asked, whatever the error is called.
        result.failure = PowerFailure::noLoginManager;
    } else {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
        // The single boolean is logind's interactive flag; false asks for no authorization prompt.
        call << false;
        // Blocks the UI thread for up to 25000 ms.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            errorName = reply.errorName();
            errorText = reply.errorMessage();
            // An error reply without a name still counts as refused, since powerFailureOf would
            // read an empty name as none.
            result.failure = errorName.isEmpty() ? PowerFailure::refused : powerFailureOf(errorName.toStdString());
        }
    }
    // Dropped under the same name each time, so the next request connects afresh from the address
    // then in force.
    QDBusConnection::disconnectFromBus(name);
    if (result.failure != PowerFailure::none) {
        // For example: login1.Manager.PowerOff: org.freedesktop.DBus.Error.AccessDenied: followed
        // by the bus's text.
        result.detail = std::string("login1.Manager.") + method + ": " + errorName.toStdString() + ": " +
                        errorText.toStdString();
    }
    return result;
}

}  // namespace tavisto
