/*
 * Checks qz::displayAvailable against fake environments only: each case's variables go through
 * envOf, and the result must match the expected verdict.
 */
#include "shared/DisplayCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

qz::EnvLookup envOf(std::map<std::string, std::string> vars)
{
    // The map is moved into the lambda, so each returned c_str pointer stays valid for as long as
    // the lookup lives; a name not in the map gives nullptr.
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

} // namespace

TEST(DisplayCheck, AWindowNeedsADisplayOrAnExplicitWindowSystem)
{
    struct Case {
        std::map<std::string, std::string> vars;
        bool expected;
    };
    const Case cases[] = {
        { {}, false },
        { { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }, false }, // set but empty is none
        { { { "HOME", "/home/op" } }, false },
        { { { "DISPLAY", ":0" } }, true },
        { { { "WAYLAND_DISPLAY", "wayland-0" } }, true },
        { { { "QT_QPA_PLATFORM", "offscreen" } }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(qz::displayAvailable(envOf(c.vars)), c.expected) << c.vars.size();
}
