// GetShutdownPrivilege against a mock logind on a private system bus.
#include "native/nativeMessage.h"
#include "native/systemHelpers.h"
#include "privateSystemBus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavisto::test::PrivateSystemBus;

// Every native message text since the last SetUp, in arrival order.
std::vector<std::string> messages;

void recordMessage(const char* text, const char*)
{
    messages.push_back(text);
}

class ShutdownPrivilege : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared and the handler set before the bus check, so each test sees only its own
        // messages; TearDown unsets the handler again.
        messages.clear();
        setNativeMessageHandler(recordMessage);
        ASSERT_TRUE(bus_.ok()) << "dbus-daemon did not start";
    }
    void TearDown() override { setNativeMessageHandler(nullptr); }

    // A fresh private system bus for each test.
    PrivateSystemBus bus_;
};

struct AnswerCase {
    const char* canPowerOff;
    int32_t result;
    const char* message;  // nullptr: none
};

class ShutdownPrivilegeAnswers : public ShutdownPrivilege, public ::testing::WithParamInterface<AnswerCase> {};

// "challenge": the policy may still ask; the power-off request itself tells.
TEST_P(ShutdownPrivilegeAnswers, CanPowerOffDecides)
{
    const AnswerCase& c = GetParam();
    // Starts the logind mock answering CanPowerOff with the case's value, under the well-known
    // name org.freedesktop.login1.
    ASSERT_TRUE(bus_.startTemplate("logind", std::string("{\"CanPowerOff\": \"") + c.canPowerOff + "\"}",
                                   "org.freedesktop.login1"));
    EXPECT_EQ(GetShutdownPrivilege(), c.result);
    if (c.message) {
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    } else {
        // front() is only evaluated when the expectation fails, which means the list is not empty.
        EXPECT_TRUE(messages.empty()) << messages.front();
    }
}

// Names each case after its answer; yes and challenge give 1 silently, no and na give 0 with one
// message quoting the answer.
INSTANTIATE_TEST_SUITE_P(, ShutdownPrivilegeAnswers,
                         ::testing::Values(AnswerCase{"yes", 1, nullptr}, AnswerCase{"challenge", 1, nullptr},
                                           AnswerCase{"no", 0, "AdjustTokenPrivileges Error #1 (CanPowerOff = no)"},
                                           AnswerCase{"na", 0, "AdjustTokenPrivileges Error #1 (CanPowerOff = na)"}),
                         [](const ::testing::TestParamInfo<AnswerCase>& p) { return std::string(p.param.canPowerOff); });

TEST_F(ShutdownPrivilege, BusWithoutLogindFailsWithMessage)
{
    // No mock is started, so nothing owns org.freedesktop.login1 on the bus.
    EXPECT_EQ(GetShutdownPrivilege(), 0);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(messages[0].rfind("OpenProcessToken Error #", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("org.freedesktop.login1"), std::string::npos) << messages[0];
}

}  // namespace
