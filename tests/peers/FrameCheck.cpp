#include "peers/FrameCheck.h"

#include "transport/common/Frame.h"
#include "transport/common/TransportParams.h"

#include <algorithm>

namespace qz::peers {

bool endMarkerOnlyAtEnd(std::span<const uint8_t> frame)
{
    if (frame.size() < kHeaderEnd + 2) return false;
    for (size_t i = kStartMarkerSize; i + 1 < frame.size(); ++i)
        if (frame[i] == kEndMarker[0] && frame[i + 1] == kEndMarker[1]) return i + 2 == frame.size();
    return false;
}

bool messageFramesClean(uint16_t command, uint8_t slot, std::span<const uint8_t> payload)
{
    const uint32_t limit = kNetworkParams.chunkLimit;
    Bytes frame(kNetworkParams.maxFrameSize());
    const auto total = static_cast<uint32_t>(payload.size());
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(limit, payload.size() - at);
        const size_t size = buildFrame(frame, { command, total, slot }, payload.subspan(at, n), true);
        if (size == 0 || !endMarkerOnlyAtEnd({ frame.data(), size })) return false;
        at += n;
    } while (at < payload.size());
    return true;
}

bool ringMessageClean(uint16_t command, std::span<const uint8_t> payload)
{
    for (uint16_t slot = kNetworkParams.ringFirst; slot <= kNetworkParams.ringLast; ++slot)
        if (!messageFramesClean(command, static_cast<uint8_t>(slot), payload)) return false;
    return true;
}

// GCC 12 at -O3 reports the vector's inlined inserts here as writing past a zero-sized region
// (-Wstringop-overflow): a false positive of its flow analysis; the vector reserves first.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
Bytes padPicture(std::span<const uint8_t> jpeg, size_t n)
{
    Bytes out;
    out.reserve(jpeg.size() + n);
    if (n >= 4 && jpeg.size() >= 2 && jpeg[0] == 0xFF && jpeg[1] == 0xD8) {
        out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
        const size_t length = n - 2; // the segment's length counts its own two bytes
        out.insert(
            out.end(), { 0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length) });
        out.insert(out.end(), n - 4, 0);
        out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    } else {
        out.assign(jpeg.begin(), jpeg.end());
        out.insert(out.end(), n, 0);
    }
    return out;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::optional<Bytes> cleanPicture(
    std::span<const uint8_t> header, std::span<const uint8_t> jpeg, uint8_t camera)
{
    // The total length is the only field that padding moves; a few bytes more always leave the
    // one bad value of its low 16 bits.
    for (size_t n : { size_t { 0 }, size_t { 4 }, size_t { 5 }, size_t { 6 }, size_t { 7 }, size_t { 8 } }) {
        Bytes picture = n == 0 ? Bytes(jpeg.begin(), jpeg.end()) : padPicture(jpeg, n);
        Bytes payload(header.begin(), header.end());
        payload.insert(payload.end(), picture.begin(), picture.end());
        escapeJpeg(std::span(payload).subspan(header.size()));
        if (messageFramesClean(CmdImage, camera, payload)) return picture;
    }
    return std::nullopt;
}

} // namespace qz::peers
