// The keep-awake lock against a mock logind on a private system bus.
#include "engine/logindSleepInhibitor.h"
#include "privateSystemBus.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tavisto {
namespace {

// What logind holds: "what who why mode" per inhibitor.
std::vector<std::string> listInhibitors()
{
    std::vector<std::string> out;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return out;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "ListInhibitors", &error, &reply, "") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
        const char *what, *who, *why, *mode;
        unsigned uid, pid;
        while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
            out.push_back(std::string(what) + " " + who + " " + why + " " + mode);
        }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return out;
}

// logind notices a closed descriptor on its own time.
std::vector<std::string> inhibitorsOnceSettled(std::size_t expected)
{
    std::vector<std::string> now = listInhibitors();
    for (int i = 0; i < 200 && now.size() != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = listInhibitors();
    }
    return now;
}

TEST(LogindSleepInhibitor, OneLockWhileAnyDeckNeedsItGoneAfterTheLast)
{
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    ASSERT_TRUE(bus.startTemplate("logind", "{}", "org.freedesktop.login1"));
    LogindSleepInhibitor inhibitor;
    ASSERT_TRUE(inhibitor.acquire("録音中")) << inhibitor.lastError();
    ASSERT_TRUE(inhibitor.acquire("録音中"));
    EXPECT_EQ(listInhibitors(), std::vector<std::string>{"sleep:idle Tavisto 録音中 block"});
    inhibitor.release();
    EXPECT_TRUE(inhibitor.held());
    inhibitor.release();
    EXPECT_FALSE(inhibitor.held());
    EXPECT_TRUE(inhibitorsOnceSettled(0).empty());
}

TEST(LogindSleepInhibitor, WithoutLogindNothingIsHeldAndTheDeckGoesOn)
{
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    LogindSleepInhibitor inhibitor;
    EXPECT_FALSE(inhibitor.acquire("録音中"));
    EXPECT_FALSE(inhibitor.lastError().empty());
    EXPECT_FALSE(inhibitor.held());
    inhibitor.release();  // harmless without a lock
}

// The decks ask on every tick while they record: a refusal is remembered
// for a while instead of opening the system bus five times a second, and
// asked again once the wait is over.
TEST(LogindSleepInhibitor, ARefusalIsRememberedForTheWaitThenAskedAgain)
{
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    LogindSleepInhibitor patient;
    LogindSleepInhibitor eager(std::chrono::seconds(0));
    EXPECT_FALSE(patient.acquire("録音中"));
    EXPECT_FALSE(eager.acquire("録音中"));
    ASSERT_TRUE(bus.startTemplate("logind", "{}", "org.freedesktop.login1"));
    EXPECT_FALSE(patient.acquire("録音中")) << "asked again within the wait";
    EXPECT_FALSE(patient.held());
    EXPECT_TRUE(eager.acquire("録音中")) << eager.lastError();
    EXPECT_EQ(listInhibitors(), std::vector<std::string>{"sleep:idle Tavisto 録音中 block"});
    eager.release();
}

}  // namespace
}  // namespace tavisto
