// Turning a device's frames into the rows the capture side takes: packed 24-bit BGR, bottom-up,
// width x 3 bytes a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qz {

// Top-down BGR24 rows `stride` bytes apart. `out` holds width x height x 3 bytes. False when
// the source is too short.
bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out);

// Top-down YUYV (4:2:2, Y0 U Y1 V per two pixels; BT.601 studio range) rows `stride` bytes
// apart; the width is even. False when the source is too short.
bool yuyvToBottomUpBgr(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out);

} // namespace qz
