/*
 * Tests LazyProc, which binds a routine in a shared library only on its first call. A call returns
 * the result in an optional, or a bool for a void routine, and a missing library or routine is
 * reported through error() rather than stopping the program. Several LazyProc objects share one
 * loaded library, which is unloaded when the last of them is destroyed. isLoaded asks the dynamic
 * loader, without loading anything, whether the test library beside the executable is resident.
 */
#include "platform/dynlib/DynLib.h"

#include "platform/paths/Paths.h"

#include <cstdint>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

constexpr const char* kLib = "libqzdyntest.so";

bool isLoaded()
{
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, and takes a reference
    // on it; the dlclose gives that reference back so the probe never keeps the library loaded.
    void* h = dlopen((executableDir() / kLib).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

TEST(LazyProc, BindsAtTheFirstCallAndSharesTheLibraryUntilTheLastHolderGoes)
{
    ASSERT_FALSE(isLoaded());
    {
        LazyProc<int16_t(int32_t, int32_t)> add { kLib, "_qzAdd_Test" };
        EXPECT_FALSE(isLoaded()); // nothing happens before the first need
        // The routine narrows its sum to int16_t; 2 + 40 = 42 fits, so the value comes back
        // unchanged.
        EXPECT_EQ(add(2, 40), std::optional<int16_t>(42));
        EXPECT_TRUE(add.bound());
        EXPECT_EQ(add.error(), "");

        LazyProc<void()> reset { kLib, "_qzReset_Test" };
        LazyProc<int32_t()> count { kLib, "_qzCount_Test" };
        // A routine returning void reports through a bool whether it was reached.
        EXPECT_TRUE(reset());
        // The library's counter is shared by every holder: after reset it counts 1, then 2.
        EXPECT_EQ(count(), 1);
        EXPECT_EQ(count(), 2);
    }
    EXPECT_FALSE(isLoaded()); // unloaded with its last routine
}

TEST(LazyProc, MissingLibrariesAndRoutinesAreReportedNotFatal)
{
    struct Case {
        const char* library;
        const char* routine;
        const char* inError;
    };
    // The last two cases are refused by their names alone, a path with folders or an empty name,
    // so no load is attempted.
    const Case cases[] = {
        { "libqzAbsent.so", "_qzSendData_Network", "libqzAbsent.so" },
        { kLib, "_qzNothing_Test", "_qzNothing_Test" },
        { "../bin/libqzdyntest.so", "_qzAdd_Test", "not a library file name" },
        { "", "_qzAdd_Test", "not a library file name" },
    };
    for (const Case& c : cases) {
        LazyProc<int16_t(int32_t, int32_t)> proc { c.library, c.routine };
        EXPECT_EQ(proc(1, 2), std::nullopt) << c.library;
        EXPECT_FALSE(proc.bound()) << c.library;
        EXPECT_NE(proc.error().find(c.inError), std::string::npos) << proc.error();
        EXPECT_EQ(proc(1, 2), std::nullopt) << "a second call fails the same way";
    }
    LazyProc<void(int32_t)> none { "libqzAbsent.so", "_qzFinish_Communication" };
    EXPECT_FALSE(none(0));

    std::string error;
    // The underlying loader reports failure as a null pointer plus a filled error string.
    EXPECT_EQ(SharedLibrary::load("libqzAbsent.so", error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace qz
