/*
 * Forwards name registration from a translation unit separate from module A.
 */
#include "platform/messaging/qzmsg.h"

extern "C" uint32_t qzNamesModuleB(const char* name)
{
    return qzRegisterWindowMessage(name);
}
