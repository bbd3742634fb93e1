// BMP files: reading any common uncompressed depth into 24-bit RGB, writing 24-bit.
#pragma once

#include "platform/imaging/Image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qz {

// Decodes a whole BMP file held in memory: info headers of 12, 40, 52, 56, 108 or 124 bytes;
// 1, 4 and 8 bits with a colour table, 16 and 32 bits plain or with bit fields, 24 bits; rows
// bottom-up or top-down. Run-length compressed files are refused, and so is a file whose
// table or rows would lie past its end or whose picture lies outside the limits.
bool decodeBmp(std::span<const uint8_t> file, RgbImage& out, int maxWidth = kMaxPictureSide,
    int maxHeight = kMaxPictureSide);

// A 24-bit BMP file of the pixels: 14-byte file header, 40-byte info header, bottom-up rows
// padded to 4 bytes. False on a failed allocation.
bool encodeBmp(const PixelView& pixels, std::vector<uint8_t>& file);

} // namespace qz
