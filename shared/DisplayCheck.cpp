/*
 * Treats a window as possible when any of three variables, looked up through env, is set and not
 * empty; otherwise the caller prints one line and exits with 2.
 */
#include "shared/DisplayCheck.h"

#include <cstdio>

namespace qz {

namespace {

bool isSet(const EnvLookup& env, const char* name)
{
    const char* v = env(name);
    return v && *v;
}

} // namespace

bool displayAvailable(const EnvLookup& env)
{
    return isSet(env, "DISPLAY") || isSet(env, "WAYLAND_DISPLAY") || isSet(env, "QT_QPA_PLATFORM");
}

int reportNoDisplay(const char* program)
{
    std::fprintf(stderr,
        "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): start it from a desktop session\n",
        program);
    return 2;
}

} // namespace qz
