#include "platform/capture/FrameConversion.h"

#include <algorithm>
#include <cstring>

namespace qz {
namespace {

bool fits(std::span<const uint8_t> in, size_t stride, size_t rowBytes, int width, int height,
    std::span<uint8_t> out)
{
    if (width <= 0 || height <= 0 || stride < rowBytes) return false;
    const size_t need = stride * size_t(height - 1) + rowBytes;
    return in.size() >= need && out.size() >= size_t(width) * size_t(height) * 3;
}

uint8_t clamp8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

} // namespace

bool bgrToBottomUp(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out)
{
    const size_t row = size_t(width) * 3;
    if (!fits(in, stride, row, width, height, out)) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(height - 1 - y) * row, in.data() + size_t(y) * stride, row);
    return true;
}

bool yuyvToBottomUpBgr(std::span<const uint8_t> in, size_t stride, int width, int height, std::span<uint8_t> out)
{
    if (width % 2 != 0 || !fits(in, stride, size_t(width) * 2, width, height, out)) return false;
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = in.data() + size_t(y) * stride;
        uint8_t* d = out.data() + size_t(height - 1 - y) * row;
        for (int x = 0; x < width; x += 2, s += 4) {
            const int u = s[1] - 128, v = s[3] - 128;
            for (int k = 0; k < 2; ++k) {
                const int c = 298 * (s[2 * k] - 16);
                *d++ = clamp8((c + 516 * u + 128) >> 8);           // blue
                *d++ = clamp8((c - 100 * u - 208 * v + 128) >> 8); // green
                *d++ = clamp8((c + 409 * v + 128) >> 8);           // red
            }
        }
    }
    return true;
}

} // namespace qz
