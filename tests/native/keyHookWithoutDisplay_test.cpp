/*
 * Checks the native key hook, the shutdown privilege and a pointer helper where no X display or
 * system bus can be reached. recordMessage and recordKey store each report in the file's global
 * vectors, and the fixture clears those vectors and registers both recorders before every test.
 * ScopedEnv changes one environment variable for the length of a test. SetUp and TearDown both
 * fully take down the hook, so no hook and no remembered failure carries from one test into the
 * next.
 */
#include "native/keyHook.h"
#include "native/nativeMessage.h"
#include "native/systemHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Message {
    std::string text;
    bool hasCaption;
    std::string caption;
};
std::vector<Message> messages;

// A null caption is stored as hasCaption false with an empty string, so a test can tell a missing
// caption from an empty one.
void recordMessage(const char* text, const char* caption)
{
    messages.push_back({text, caption != nullptr, caption ? caption : ""});
}

std::vector<std::vector<int32_t>> caught;

// None of the tests in this file expect a key, so this vector must stay empty throughout.
void recordKey(intptr_t target, int32_t x, int32_t y)
{
    caught.push_back({static_cast<int32_t>(target), x, y});
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is saved before anything changes; a null value unsets the variable instead of
    // setting it.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            hadOld_ = true;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Puts the saved value back, or unsets the variable if it did not exist before the test.
    ~ScopedEnv()
    {
        if (hadOld_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    // Copying is deleted so that exactly one object restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    // Tells a variable that was unset apart from one that was set to an empty string.
    bool hadOld_ = false;
};

class NativeWithoutServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages.clear();
        caught.clear();
        setNativeMessageHandler(recordMessage);
        setKeyHookHandler(recordKey);
        // Clears any hook and any remembered display failure left by an earlier test; the second
        // test shows that a full uninstall forgets the failure.
        ReallyUninstallKeyHook();
    }
    void TearDown() override
    {
        // The hook comes down before the handlers are cleared, so nothing is reported to a null
        // handler.
        ReallyUninstallKeyHook();
        setKeyHookHandler(nullptr);
        setNativeMessageHandler(nullptr);
    }
};

// A Wayland desktop without X11: the keypad feature is simply absent.
TEST_F(NativeWithoutServices, KeyHookWithoutDisplaySucceedsAndDoesNothing)
{
    ScopedEnv display("DISPLAY", nullptr);
    // Even without a display, the call hands back the target it was given.
    EXPECT_EQ(InstallKeyHook(0x4711), 0x4711);
    EXPECT_EQ(keyHookFileDescriptor(), -1);
    EXPECT_EQ(processKeyHookEvents(), 0);
    UninstallKeyHook();
    EXPECT_EQ(InstallKeyHook(0), 0);
    ReallyUninstallKeyHook();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(caught.empty());
}

// Window activation calls InstallKeyHook again and again; a display that
// cannot be reached is said once, not at every activation.
TEST_F(NativeWithoutServices, UnreachableDisplayIsReportedOnceAndTheHookStaysUsable)
{
    // This names a display that no server answers, so every connection attempt fails.
    ScopedEnv display("DISPLAY", ":31999");
    EXPECT_EQ(InstallKeyHook(7), 7);
    // The second install must not add a message; the size check below holds it to one.
    EXPECT_EQ(InstallKeyHook(8), 8);
    UninstallKeyHook();
    EXPECT_EQ(keyHookFileDescriptor(), -1);
    EXPECT_EQ(processKeyHookEvents(), 0);
    ASSERT_EQ(messages.size(), 1u);
    // rfind(..., 0) == 0 means the text starts with this prefix; the display name must also appear
    // in it.
    EXPECT_EQ(messages[0].text.rfind("SetWindowsHookEx error GetLastError = 0x", 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find(":31999"), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[0].caption, "Error");

    // Taking the hook down forgets the failure: the next install tries again.
    ReallyUninstallKeyHook();
    InstallKeyHook(9);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(NativeWithoutServices, ShutdownPrivilegeWithoutSystemBusFailsWithMessage)
{
    // The socket path does not exist, so connecting to the system bus fails.
    ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavisto-test/bus");
    EXPECT_EQ(GetShutdownPrivilege(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("OpenProcessToken Error #", 0), 0u) << messages[0].text;
    // This failure is reported without a caption, unlike the display error.
    EXPECT_FALSE(messages[0].hasCaption);
}

TEST(SystemHelpers, VoidPtrToLongKeepsTheWholeAddress)
{
    int object = 0;
    const void* pointer = &object;
    // The address must survive a round trip through voidPtrToLong whole, and null must map to 0.
    EXPECT_EQ(reinterpret_cast<const void*>(voidPtrToLong(pointer)), pointer);
    EXPECT_EQ(voidPtrToLong(nullptr), 0);
}

}  // namespace
