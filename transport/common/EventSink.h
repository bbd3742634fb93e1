// Where a transport's events go: the registered event message posted to the caller's window.
#pragma once

#include <cstdint>

namespace qz {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Never waits.
    virtual void PostTransportEvent(uint16_t code, intptr_t detail) = 0;
};

} // namespace qz
