// The transport benchmarks' wait for one event of a transport on a queue window.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <cstdint>

namespace qz::bench {

// False when no such event came within 5 s of the last message.
inline bool waitFor(QZ_HWND w, uint32_t message, uintptr_t code)
{
    uint32_t msg;
    uintptr_t wp;
    intptr_t lp;
    while (qzGetMessage(w, &msg, &wp, &lp, 5000))
        if (msg == message && wp == code) return true;
    return false;
}

} // namespace qz::bench
