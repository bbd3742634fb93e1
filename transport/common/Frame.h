// The frame on the line: "~-qzC", command, total length, slot, one payload chunk, (network) a
// check sum, "-~". All integers little-endian.
#pragma once

#include "transport/common/FrameCommand.h"
#include "transport/common/TransportParams.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qz {

inline constexpr uint8_t kStartMarker[5] = { '~', '-', 'q', 'z', 'C' };
inline constexpr uint8_t kEndMarker[2] = { '-', '~' };
constexpr size_t kStartMarkerSize = 5;
constexpr size_t kHeaderEnd = 12; // marker and header; the payload starts here
constexpr uint8_t kStopPayload = 0x04;
constexpr size_t kImageHeaderSize = 60;

struct FrameHeader {
    uint16_t command = 0;
    uint32_t totalLength = 0;
    uint8_t slot = 0;
};

constexpr bool isCameraCommand(uint16_t command)
{
    return command == CmdImageRequest || command == CmdImage || command == CmdImageStop
        || command == CmdImageQuality;
}

// Reads the header of a frame that starts at frame[0] (at least kHeaderEnd bytes).
FrameHeader readFrameHeader(const uint8_t* frame);

// The 16-bit sum of the bytes before the check-sum field; 0 for CmdImage.
uint16_t FrameChecksum(std::span<const uint8_t> bytes, uint16_t command);

// Writes one whole frame into out and returns its size, or 0 when it does not fit.
size_t buildFrame(
    std::span<uint8_t> out, const FrameHeader& header, std::span<const uint8_t> chunk, bool withChecksum);

// What goes before and after a chunk that is sent from where it lies: the marker and header, and
// the check sum (when asked for) and end marker.
struct FrameEnvelope {
    uint8_t head[kHeaderEnd];
    uint8_t tail[4];
    uint8_t tailSize;
};
FrameEnvelope frameEnvelope(const FrameHeader& header, std::span<const uint8_t> chunk, bool withChecksum);

// Turns every "-" that a "~" follows into ",", so that JPEG data never holds the end marker.
void escapeJpeg(std::span<uint8_t> jpeg);

} // namespace qz
