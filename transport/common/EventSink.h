// Where a transport's events go: the registered event message posted to the caller's window.
#pragma once

#include <cstdint>

namespace qz {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Never waits.
    virtual void PostTransportEvent(uint16_t code, intptr_t detail) = 0;
    // A progress report ("receiving"): a sink may merge it into the same report still waiting
    // for the caller, so a stream of them keeps at most one waiting.
    virtual void PostProgressEvent(uint16_t code, intptr_t detail) { PostTransportEvent(code, detail); }
};

} // namespace qz
