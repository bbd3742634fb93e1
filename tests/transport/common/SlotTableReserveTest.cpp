// A library whose slot buffers cannot be reserved says so. This program runs with the sanitizer
// refusing any allocation above 1 MB, so that the camera slots' buffers cannot be had.
#include "transport/common/SlotTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// The sanitizer's limit, set by the program itself so that it holds however the program is run;
// options given in the environment add to these.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1";
}

namespace qz {
namespace {

TEST(SlotTableReserve, OneLineOnStandardError)
{
#if defined(__SANITIZE_ADDRESS__)
    struct Case {
        const TransportParams& params;
        const char* line;
    };
    const Case cases[] = {
        { kNetworkParams,
            "libqzNTW32.so: cannot reserve its slot buffers (125 MB); every routine answers 0" },
        { kModemParams, "libqzCNX32.so: cannot reserve its slot buffers (123 MB); every routine answers 0" },
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        SlotTable table { c.params };
        std::istringstream said(testing::internal::GetCapturedStderr());
        EXPECT_FALSE(table.allocated());
        table.reset(); // a finish or a released call: nothing to reset
        EXPECT_EQ(table.place({ .command = CmdChat, .slot = 0 }, nullptr), 0);
        // The library's own lines; the sanitizer's warnings begin with "==".
        std::vector<std::string> lines;
        for (std::string line; std::getline(said, line);)
            if (line.rfind("==", 0) != 0) lines.push_back(line);
        EXPECT_EQ(lines, std::vector<std::string> { c.line });
    }
#else
    GTEST_SKIP() << "needs the sanitizer's allocation limit";
#endif
}

} // namespace
} // namespace qz
