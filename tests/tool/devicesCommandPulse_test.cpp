// tavisto-tool devices against a private sound server.

#include "pulseServer.h"
#include "support/toolRun.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(DevicesCommand, ListsTheServersSourcesAndSinks)
{
    test::PulseServer server;
    TAVISTO_REQUIRE_SERVER(server);
    test::TempDir dir;
    const auto r = test::runTool("TAVISTO_AUDIO=", "devices", dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "in: 再生中の音 (Null Output)\nout: Null Output\n");
}

}  // namespace
}  // namespace tavisto
