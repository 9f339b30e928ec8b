/*
 * Drives the GlobalShortcuts desktop portal over D-Bus. probe reads the interface version; open
 * creates a session and then binds ten keypad shortcuts; the portal's Activated and Deactivated
 * signals become keypadKey for a digit. Each request is answered by a Response signal on a request
 * object path, which awaitResponse subscribes to before the call goes out, one request at a time.
 * busy_ stays true from CreateSession until the binding is answered or fails. wanted_ holds the
 * last open or close, so answers arriving after close tear the session down, and stateChanged
 * fires only on a real change.
 */
#include "ui/desktop/portalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QList>

namespace tavisto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// The desktop file's name: how a desktop tells a program that is not
// sandboxed, and names it in its dialog.
const QString kAppId = QStringLiteral("org.tavisto.Tavisto");

struct Shortcut {
    QString id;
    QVariantMap options;
};

// Marshals one shortcut as the (sa{sv}) structure that BindShortcuts takes for each entry.
QDBusArgument& operator<<(QDBusArgument& arg, const Shortcut& s)
{
    arg.beginStructure();
    arg << s.id << s.options;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Shortcut& s)
{
    arg.beginStructure();
    arg >> s.id >> s.options;
    arg.endStructure();
    return arg;
}

}  // namespace
}  // namespace tavisto

// Lets QList<Shortcut> travel inside a QVariant in the bind call.
Q_DECLARE_METATYPE(tavisto::Shortcut)

namespace tavisto {

namespace {

QDBusMessage portalCall(const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, interface, method);
}

// A session handle comes as a string by the portal's documentation, as an
// object path from some desktops.
QString pathOf(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
        return v.value<QDBusObjectPath>().path();
    }
    return v.toString();
}

// A request's answer: (response u, results a{sv}); 0 is success, 1 the user
// declined, anything else (also a malformed answer) a failure.
uint responseOf(const QDBusMessage& message, QVariantMap& results)
{
    const QVariantList args = message.arguments();
    if (args.size() < 2 || !args.at(1).canConvert<QDBusArgument>()) {
        // Callers treat every non-zero value as failure. On this path results are left untouched.
        return 2;
    }
    results = qdbus_cast<QVariantMap>(args.at(1));
    return args.at(0).toUInt();
}

}  // namespace

PortalShortcuts::PortalShortcuts(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus)
{
    // Registered before any bind call, since marshalling the shortcut list needs both types known.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    // Whole messages: a slot with typed parameters is refused while the
    // D-Bus binding has not yet met those types.
    bus_.connect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this, SLOT(activated(QDBusMessage)));
    bus_.connect(kService, kPath, kShortcuts, QStringLiteral("Deactivated"), this, SLOT(deactivated(QDBusMessage)));
}

PortalShortcuts::~PortalShortcuts()
{
    // A finished session still held by the portal is asked to close when this object goes.
    close();
}

QString PortalShortcuts::shortcutId(int digit)
{
    // The only source of ids, both when binding and when matching signals in keyFromPortal; digit
    // 3 gives keypad-3.
    return QStringLiteral("keypad-%1").arg(digit);
}

QString PortalShortcuts::shortcutDescription(int digit)
{
    static const char* const actions[10] = {"停止", "巻き戻し", "再生開始", "早送り", nullptr,
                                            "早送りと巻き戻しの加速", nullptr, "前の曲", nullptr, "次の曲"};
    QString text = QStringLiteral("Tavisto テンキー %1").arg(digit);
    // Digits 4, 6 and 8 have no action and get only the numbered text. The range check keeps other
    // digits from indexing the table.
    if (digit >= 0 && digit <= 9 && actions[digit]) {
        text += QStringLiteral(" ") + QString::fromUtf8(actions[digit]);
    }
    return text;
}

void PortalShortcuts::probe()
{
    // Runs at most once: only from unknown, and not while a probe is pending.
    if (state_ != PortalState::unknown || probing_) {
        return;
    }
    probing_ = true;
    // Must come before any other request of ours; older portals do not know
    // it, which changes nothing.
    QDBusMessage reg = portalCall(QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    reg << kAppId << QVariantMap();
    // Its reply is not watched.
    bus_.asyncCall(reg);

    QDBusMessage get = portalCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kShortcuts << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        probing_ = false;
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error or a version below 1 both count as absent.
        const bool offered = !reply.isError() && reply.value().variant().toUInt() >= 1;
        setState(offered ? PortalState::offered : PortalState::absent);
        // An open that came while probing continues here.
        if (offered && wanted_) {
            createSession();
        }
    });
}

void PortalShortcuts::open()
{
    wanted_ = true;
    if (state_ == PortalState::unknown) {
        probe();
    } else if (state_ == PortalState::offered && !busy_) {
        createSession();
    }
}

void PortalShortcuts::close()
{
    wanted_ = false;
    // A session still being made is closed when its answer comes.
    if (!sessionPath_.isEmpty() && !busy_) {
        bus_.asyncCall(QDBusMessage::createMethodCall(kService, sessionPath_, kSession, QStringLiteral("Close")));
        forgetSession();
    }
    // Turning refused back into offered lets a later open try again.
    if (state_ == PortalState::bound || state_ == PortalState::refused) {
        setState(PortalState::offered);
    }
}

QString PortalShortcuts::awaitResponse(const char* slot)
{
    stopAwaiting();
    // The portal's request path is predicted from the unique bus name: ":1.42" becomes "1_42",
    // giving …/request/1_42/tavisto3 for the third token.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString token = QStringLiteral("tavisto%1").arg(++tokens_);
    requestPath_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    requestSlot_ = slot;
    // Subscribed before the call is sent, so a Response that comes at once is not missed.
    bus_.connect(kService, requestPath_, kRequest, QStringLiteral("Response"), this, slot);
    return token;
}

void PortalShortcuts::stopAwaiting()
{
    if (!requestPath_.isEmpty()) {
        // The stored slot string must match the one connected, or the disconnect finds nothing.
        bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"), this, requestSlot_);
        requestPath_.clear();
    }
}

void PortalShortcuts::createSession()
{
    busy_ = true;
    const QString token = awaitResponse(SLOT(createResponse(QDBusMessage)));
    QDBusMessage call = portalCall(kShortcuts, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("tavisto%1").arg(tokens_)}};
    sendRequest(call);
}

void PortalShortcuts::createResponse(const QDBusMessage& message)
{
    stopAwaiting();
    QVariantMap results;
    if (responseOf(message, results) != 0) {
        busy_ = false;
        setState(PortalState::refused);
        return;
    }
    sessionPath_ = pathOf(results.value(QStringLiteral("session_handle")));
    bus_.connect(kService, sessionPath_, kSession, QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    // close skips its work while busy_, so busy_ is cleared first and the new session is closed at
    // once.
    if (!wanted_) {
        busy_ = false;
        close();
        return;
    }
    bindShortcuts();
}

void PortalShortcuts::bindShortcuts()
{
    QList<Shortcut> shortcuts;
    for (int digit = 0; digit <= 9; ++digit) {
        shortcuts.append({shortcutId(digit),
                          {{QStringLiteral("description"), shortcutDescription(digit)},
                           {QStringLiteral("preferred_trigger"), QStringLiteral("KP_%1").arg(digit)}}});
    }
    const QString token = awaitResponse(SLOT(bindResponse(QDBusMessage)));
    QDBusMessage call = portalCall(kShortcuts, QStringLiteral("BindShortcuts"));
    // Arguments in the method's order: session path, shortcut list, an empty parent window, then
    // the options.
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    sendRequest(call);
}

void PortalShortcuts::sendRequest(const QDBusMessage& call)
{
    // Watches only the call's own reply; the real answer comes through the awaited Response.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Refused outright (no such method, arguments it does not take):
        // no global shortcuts to be had here.
        if (w->isError()) {
            // close comes before absent, so its refused-to-offered step cannot overwrite absent.
            stopAwaiting();
            busy_ = false;
            close();
            setState(PortalState::absent);
        }
    });
}

void PortalShortcuts::bindResponse(const QDBusMessage& message)
{
    stopAwaiting();
    busy_ = false;
    // A close during binding skipped the session because busy_ was set, so it is closed now.
    if (!wanted_) {
        close();
        return;
    }
    QVariantMap results;
    if (responseOf(message, results) != 0) {
        // Our session stays useless; the keys must come another way.
        wanted_ = false;
        close();
        setState(PortalState::refused);
        return;
    }
    setState(PortalState::bound);
}

void PortalShortcuts::activated(const QDBusMessage& message)
{
    keyFromPortal(message, false);
}

void PortalShortcuts::deactivated(const QDBusMessage& message)
{
    keyFromPortal(message, true);
}

void PortalShortcuts::keyFromPortal(const QDBusMessage& message, bool released)
{
    // (session_handle o, shortcut_id s, timestamp t, options a{sv})
    const QVariantList args = message.arguments();
    // Signals from other sessions, or arriving before binding finished, are dropped.
    if (state_ != PortalState::bound || args.size() < 2 || pathOf(args.at(0)) != sessionPath_) {
        return;
    }
    const QString id = args.at(1).toString();
    // An id matching no digit is ignored.
    for (int digit = 0; digit <= 9; ++digit) {
        if (id == shortcutId(digit)) {
            emit keypadKey(digit, released);
            return;
        }
    }
}

void PortalShortcuts::sessionClosed()
{
    // The desktop ended it; the next open makes a new one.
    forgetSession();
    // A refused or offered state stays as it is.
    if (state_ == PortalState::bound) {
        setState(PortalState::offered);
    }
}

void PortalShortcuts::forgetSession()
{
    if (!sessionPath_.isEmpty()) {
        bus_.disconnect(kService, sessionPath_, kSession, QStringLiteral("Closed"), this, SLOT(sessionClosed()));
        sessionPath_.clear();
    }
}

void PortalShortcuts::setState(PortalState state)
{
    // Setting the same state again emits nothing.
    if (state_ != state) {
        state_ = state;
        emit stateChanged(state);
    }
}

}  // namespace tavisto
