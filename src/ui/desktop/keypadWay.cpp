/*
 * Derives the desktop session from environment variables. From that session and the portal's
 * state, it picks the way keypad keys reach the program and the sentence that describes it.
 */
#include "ui/desktop/keypadWay.h"

namespace tavisto {

namespace {

bool isSet(const char* value)
{
    return value && *value;
}

}  // namespace

DesktopSession desktopSessionOf(const std::function<const char*(const char*)>& getenv)
{
    const std::string type = isSet(getenv("XDG_SESSION_TYPE")) ? getenv("XDG_SESSION_TYPE") : "";
    DesktopSession s;
    // An explicit x11 type blocks the WAYLAND_DISPLAY fallback. With the type unset, a set
    // WAYLAND_DISPLAY alone makes it Wayland, and with nothing set both flags stay false.
    s.wayland = type == "wayland" || (type != "x11" && isSet(getenv("WAYLAND_DISPLAY")));
    s.x11 = !s.wayland && isSet(getenv("DISPLAY"));
    return s;
}

KeypadWay chooseKeypadWay(const DesktopSession& session, PortalState portal)
{
    if (session.x11) {
        return KeypadWay::x11Grab;
    }
    // A portal that is unknown, absent or refused falls through to the command way, as does a
    // session that is neither Wayland nor X11.
    if (session.wayland && (portal == PortalState::offered || portal == PortalState::bound)) {
        return KeypadWay::portal;
    }
    return KeypadWay::command;
}

std::string keypadWayText(KeypadWay way, PortalState portal)
{
    switch (way) {
    case KeypadWay::x11Grab:
        return "X11のキー取得で動作します";
    case KeypadWay::portal:
        return portal == PortalState::bound
                   ? "デスクトップのグローバルショートカットで動作します"
                   : "デスクトップのグローバルショートカットで動作します。初めて使うときはデスクトップの確認画面で許可してください";
    case KeypadWay::command:
        break;
    }
    const std::string how = "デスクトップのキーボードショートカットにテンキーと tavisto --key コマンドを割り当てて使います";
    // Only a refusal gets the prefix saying why the command way is used.
    return portal == PortalState::refused ? "グローバルショートカットが許可されなかったため、" + how : how;
}

}  // namespace tavisto
