// The JPEG-reading routines of libqzWDM32.so on outside data: conversion to a packed bitmap,
// drawing into a memory target (with and without resizing, with a bitmap output), stamping and
// filtering. Each must fail cleanly or succeed without writing outside its buffers.
#include "capture/qzWDM32.h"
#include "platform/draw/DrawTarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kLargestBitmapBytes = 40 + 768 * 576 * 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qz::MemoryDrawTarget screen(320, 240);
    if (size == 0 || size > (1u << 20)) return 0;
    // The last byte picks the drawing shape and the filter; the JPEG reader ignores it.
    const uint8_t pick = data[size - 1];
    const auto length = static_cast<int32_t>(size);

    std::vector<uint8_t> bitmap(kLargestBitmapBytes);
    uint32_t n = static_cast<uint32_t>(size);
    _qzConvertJPGToBMP_WDM(data, bitmap.data(), &n);

    static const int32_t kSizes[][2] = { { 166, 121 }, { 720, 576 }, { 1, 1 }, { 331, 7 } };
    const int32_t* rs = kSizes[pick & 3];
    const int32_t drawW = (pick & 4) ? 300 : 0, drawH = (pick & 4) ? 200 : 0;
    _qzDrawJPGImage_WDM(screen.handle(), data, length, -5, 3, drawW, drawH, (pick & 8) ? 1 : 0,
        (pick & 16) ? bitmap.data() : nullptr, rs[0], rs[1]);

    // Stamping reads the source and writes the output with the one size.
    std::vector<uint8_t> out(size);
    n = static_cast<uint32_t>(size);
    _qzInsertTxtJPG_WDM(data, out.data(), &n, pick % 101, "Camera \xC7\xE3o", "01/02/2024  03:04:05");

    static const int32_t kFilters[] = { 1, 2, 4, 3 };
    _qzFilterImage_WDM(data, 1, length, (pick & 32) ? bitmap.data() : nullptr, kFilters[(pick >> 6) & 3]);
    return 0;
}
