// tavisto-tool devices on the simulated backend and without a sound server.

#include "support/toolRun.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

// The backend chosen by TAVISTO_AUDIO lists one input and one output, each line led by its
// direction.
TEST(DevicesCommand, ListsTheSimulatedDevicesWithTheirDirection)
{
    test::TempDir dir;
    const auto r = test::runTool("TAVISTO_AUDIO=simulated", "devices", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "in: Simulated In\nout: Simulated Out\n");
}

TEST(DevicesCommand, NoServerIsAFailureThatSaysWhy)
{
    test::TempDir dir;
    // An empty backend with PULSE_SERVER set to a socket path the test never creates makes the
    // connection fail, so both device queries report on stderr and nothing reaches stdout.
    const auto r = test::runTool("TAVISTO_AUDIO= PULSE_SERVER=unix:" + dir.file("none"), "devices", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("waveInGetDevCaps waveInError"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("waveOutGetDevCaps waveOutError"), std::string::npos) << r.err;
}

TEST(DevicesCommand, ArgumentsAreAUsageError)
{
    test::TempDir dir;
    // An extra argument is a usage error, with status 2.
    EXPECT_EQ(test::runTool("TAVISTO_AUDIO=simulated", "devices extra", dir).status, 2);
}

}  // namespace
}  // namespace tavisto
