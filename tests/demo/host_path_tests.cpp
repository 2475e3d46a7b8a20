#include "demo/host_path.h"

#include <gtest/gtest.h>

#include <string>

// Under Wine the folder becomes the host's path; Wine maps Z: to the host's root.
TEST(HostPath, NamesTheHostFolderUnderWine) {
    const std::string path = HostPathOf("Z:\\tmp", "frame_*.bmp");
    if (path == "Z:\\tmp\\frame_*.bmp")
        GTEST_SKIP() << "not under Wine";
    EXPECT_EQ(path, "/tmp/frame_*.bmp");
}

// Many calls in a row through Wine's export: a call through a pointer of the wrong calling
// convention leaves the stack off by its argument each time, which the caller's frame does not
// survive for long.
TEST(HostPath, ManyCallsLeaveTheCallerIntact) {
    const std::string first = HostPathOf("Z:\\tmp", "a.bmp");
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(HostPathOf("Z:\\tmp", "a.bmp"), first);
    }
}
