/*
 * Forwards name registration from a translation unit separate from module B.
 */
#include "platform/messaging/qzmsg.h"

extern "C" uint32_t qzNamesModuleA(const char* name)
{
    return qzRegisterWindowMessage(name);
}
