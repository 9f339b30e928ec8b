// tavisto-tool devices against a private PulseAudio server.

#include "pulseServer.h"
#include "support/toolRun.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(DevicesCommand, ListsTheServersSourcesAndSinks)
{
    test::PulseServer server;
    ASSERT_EQ(server.error(), "");
    test::TempDir dir;
    const auto r = test::runTool("TAVISTO_AUDIO=", "devices", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "in: Monitor of Null Output\nout: Null Output\n");
}

}  // namespace
}  // namespace tavisto
