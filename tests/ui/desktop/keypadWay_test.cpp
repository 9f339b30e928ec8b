/*
 * Tests how keypad keys are chosen to reach the program. desktopSessionOf reads three environment
 * variables through a lookup the test supplies, and chooseKeypadWay combines the resulting session
 * with the portal's state. keypadWayText turns a way and a portal state into the text shown to the
 * user. The table gives each combination of session and portal the way it must lead to.
 */
#include "ui/desktop/keypadWay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace tavisto {
namespace {

TEST(KeypadWay, TheSessionAndThePortalDecideTheWay)
{
    using P = PortalState;
    using W = KeypadWay;
    // A null pointer in a field stands for an unset variable, and an empty string for one that is
    // set but empty.
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        const char* display;
        P portal;
        W way;
    } const cases[] = {
        {"x11", nullptr, ":0", P::absent, W::x11Grab},
        {nullptr, nullptr, ":0", P::absent, W::x11Grab},
        // Xwayland's DISPLAY sees only X11 programs' keys.
        {"wayland", "wayland-0", ":0", P::bound, W::portal},
        {"wayland", "wayland-0", ":0", P::offered, W::portal},
        {"wayland", "wayland-0", ":0", P::unknown, W::command},
        {"wayland", "wayland-0", ":0", P::absent, W::command},
        {"wayland", "wayland-0", ":0", P::refused, W::command},
        {"tty", "wayland-0", ":0", P::bound, W::portal},  // a compositor started from a console
        {"", "wayland-0", nullptr, P::offered, W::portal},
        // An X11 session's nested Wayland compositor does not move the keypad.
        {"x11", "wayland-1", ":0", P::bound, W::x11Grab},
        {"wayland", nullptr, nullptr, P::bound, W::portal},
        // No desktop at all: only the command reaches the program.
        {nullptr, nullptr, nullptr, P::absent, W::command},
        {"tty", "", "", P::absent, W::command},
    };
    for (const Case& c : cases) {
        // env.at throws for any name other than these three, so the test fails if desktopSessionOf
        // asks for any other variable.
        const std::map<std::string, const char*> env{
            {"XDG_SESSION_TYPE", c.sessionType}, {"WAYLAND_DISPLAY", c.waylandDisplay}, {"DISPLAY", c.display}};
        const DesktopSession s = desktopSessionOf([&](const char* name) { return env.at(name); });
        // Unset variables print as "-" so that a failing row can be told apart from a row with
        // empty values.
        EXPECT_EQ(chooseKeypadWay(s, c.portal), c.way)
            << (c.sessionType ? c.sessionType : "-") << " " << (c.waylandDisplay ? c.waylandDisplay : "-") << " "
            << (c.display ? c.display : "-") << " portal " << static_cast<int>(c.portal);
    }
}

TEST(KeypadWay, TheTextNamesTheWayAndWhyTheCommandIsUsed)
{
    EXPECT_NE(keypadWayText(KeypadWay::x11Grab, PortalState::absent).find("X11"), std::string::npos);
    // The same word is expected while the portal only offers its shortcuts, and must be absent
    // once they are bound.
    EXPECT_NE(keypadWayText(KeypadWay::portal, PortalState::offered).find("許可"), std::string::npos);
    EXPECT_EQ(keypadWayText(KeypadWay::portal, PortalState::bound).find("許可"), std::string::npos);
    const std::string command = keypadWayText(KeypadWay::command, PortalState::absent);
    EXPECT_NE(command.find("tavisto --key"), std::string::npos);
    // rfind with a start position of 0 returns 0 only when the text begins with that sentence.
    EXPECT_EQ(keypadWayText(KeypadWay::command, PortalState::refused).rfind("グローバルショートカットが許可されなかった", 0), 0u);
}

}  // namespace
}  // namespace tavisto
