/*
 * Writes and reads the 12-byte frame head at fixed little-endian offsets. It adds the optional
 * 16-bit check sum and the end marker, either into one buffer or as a head and tail around a chunk
 * sent from where it lies. It also rewrites JPEG data so it cannot hold the end marker.
 */
#include "transport/common/Frame.h"

#include <cstring>

namespace qz {

FrameHeader readFrameHeader(const uint8_t* f)
{
    FrameHeader h;
    h.command = static_cast<uint16_t>(f[5] | (f[6] << 8));
    h.totalLength = static_cast<uint32_t>(f[7]) | (static_cast<uint32_t>(f[8]) << 8)
        | (static_cast<uint32_t>(f[9]) << 16) | (static_cast<uint32_t>(f[10]) << 24);
    h.slot = f[11];
    return h;
}

uint16_t FrameChecksum(std::span<const uint8_t> bytes, uint16_t command)
{
    if (command == CmdImage) return 0;
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    // Truncated to 16 bits, so sums of parts add up, modulo 65536, to the sum of the whole;
    // FrameReceiver checks header and payload as one span.
    return static_cast<uint16_t>(sum);
}

FrameEnvelope frameEnvelope(const FrameHeader& h, std::span<const uint8_t> chunk, bool withChecksum)
{
    FrameEnvelope e {};
    uint8_t* p = e.head;
    std::memcpy(p, kStartMarker, kStartMarkerSize);
    p[5] = static_cast<uint8_t>(h.command);
    p[6] = static_cast<uint8_t>(h.command >> 8);
    p[7] = static_cast<uint8_t>(h.totalLength);
    p[8] = static_cast<uint8_t>(h.totalLength >> 8);
    p[9] = static_cast<uint8_t>(h.totalLength >> 16);
    p[10] = static_cast<uint8_t>(h.totalLength >> 24);
    p[11] = h.slot;
    size_t at = 0;
    if (withChecksum) {
        // The sum of the header and the chunk, taken apart.
        const auto sum = static_cast<uint16_t>(FrameChecksum(e.head, h.command) + FrameChecksum(chunk, h.command));
        e.tail[at++] = static_cast<uint8_t>(sum);
        e.tail[at++] = static_cast<uint8_t>(sum >> 8);
    }
    e.tail[at++] = kEndMarker[0];
    e.tail[at++] = kEndMarker[1];
    e.tailSize = static_cast<uint8_t>(at);
    return e;
}

size_t buildFrame(
    std::span<uint8_t> out, const FrameHeader& h, std::span<const uint8_t> chunk, bool withChecksum)
{
    // Head, chunk, then check sum and end marker (4) or end marker alone (2): a 100-byte chunk
    // with a sum needs 116.
    const size_t size = kHeaderEnd + chunk.size() + (withChecksum ? 4 : 2);
    if (size > out.size()) return 0;
    const FrameEnvelope e = frameEnvelope(h, chunk, withChecksum);
    uint8_t* p = out.data();
    std::memcpy(p, e.head, kHeaderEnd);
    // Skipped when empty, since an empty span's data may be null, which memcpy must not get.
    if (!chunk.empty()) std::memcpy(p + kHeaderEnd, chunk.data(), chunk.size());
    std::memcpy(p + kHeaderEnd + chunk.size(), e.tail, e.tailSize);
    return size;
}

void escapeJpeg(std::span<uint8_t> jpeg)
{
    // From one "-" to the next: most of a picture holds none, and memchr passes over it fast.
    if (jpeg.size() < 2) return;
    uint8_t* p = jpeg.data();
    uint8_t* const last = p + jpeg.size() - 1; // a "-" here has nothing after it
    while (p < last) {
        // Searches [p, last), so dash[1] is always in range. Changing "-" to "," cannot create a
        // new "-~": "--~" becomes "-,~".
        auto* dash = static_cast<uint8_t*>(std::memchr(p, '-', static_cast<size_t>(last - p)));
        if (!dash) break;
        if (dash[1] == '~') *dash = ',';
        p = dash + 1;
    }
}

} // namespace qz
