// Builds frames byte by byte for tests, and records the events a transport posts.
#pragma once

#include "transport/common/EventSink.h"
#include "transport/common/Frame.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// One frame as a sender builds it.
inline Bytes frame(uint16_t command, uint32_t total, uint8_t slot, const Bytes& chunk, bool checksum = true)
{
    Bytes out(chunk.size() + 16);
    out.resize(buildFrame(out, FrameHeader { command, total, slot }, chunk, checksum));
    return out;
}

// Every frame of a whole message, cut at the chunk limit.
inline Bytes message(
    uint16_t command, uint8_t slot, const Bytes& payload, uint32_t limit = 24576, bool checksum = true)
{
    Bytes out;
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(limit, payload.size() - at);
        append(out,
            frame(command, static_cast<uint32_t>(payload.size()), slot,
                Bytes(payload.begin() + at, payload.begin() + at + n), checksum));
        at += n;
    } while (at < payload.size());
    return out;
}

// A payload with a leading little-endian 16-bit value.
inline Bytes valued(uint16_t value, const Bytes& rest = {})
{
    Bytes out { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8) };
    append(out, rest);
    return out;
}

// An image payload: a 60-byte header and JPEG-like bytes with no end marker in them.
inline Bytes imagePayload(size_t jpegBytes, uint8_t seed = 1)
{
    Bytes out(60 + jpegBytes);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>((i * 31 + seed) % 251);
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '-' && out[i + 1] == '~') out[i] = ',';
    return out;
}

struct Event {
    uint16_t code;
    intptr_t detail;
    bool operator==(const Event&) const = default;
};

class RecordingSink : public EventSink {
public:
    void PostTransportEvent(uint16_t code, intptr_t detail) override { events.push_back({ code, detail }); }
    std::vector<Event> with(uint16_t code) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.code == code) out.push_back(e);
        return out;
    }
    std::vector<Event> events;
};

} // namespace qz::test
