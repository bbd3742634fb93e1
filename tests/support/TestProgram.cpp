// What every test program sets up for itself, so that it runs the same by hand, on a developer's
// display or with none, as under ctest: headless Qt, and the leak checker told which allocations
// the system libraries keep for the life of the process (tests/lsan.supp), in the test program
// and in the programs it starts.
#include <cstdlib>
#include <string>

// A test program that needs another platform (a given screen layout) defines its own.
#ifndef QZ_TEST_PLATFORM
#define QZ_TEST_PLATFORM "offscreen"
#endif

extern "C" const char* __lsan_default_suppressions()
{
    return QZ_LSAN_SUPPRESSIONS;
}

namespace {

// Before main, so before any QApplication: the widget tests draw offscreen whatever display the
// developer's session has. A test that wants a real display (an Xvfb of its own) sets it itself.
[[maybe_unused]] const bool kEnvironmentSet = [] {
    ::setenv("QT_QPA_PLATFORM", QZ_TEST_PLATFORM, 1);
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::string options = lsan ? lsan : "";
    if (options.find("suppressions=") == std::string::npos) {
        options += std::string(options.empty() ? "" : ":") + "suppressions=" + QZ_LSAN_FILE;
        ::setenv("LSAN_OPTIONS", options.c_str(), 1);
    }
    return true;
}();

} // namespace
