#include "platform/imaging/Resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace qz {
namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;
constexpr int32_t kRound = 1 << (kWeightBits - 1);

// For each output position along one axis: the first source index and its weights.
struct AxisTaps {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> offset; // into weights
    std::vector<int16_t> weights;
};

void addPosition(AxisTaps& taps, int first, std::vector<double>& w)
{
    // Fixed-point weights that sum to exactly one, the rounding put on the largest.
    int32_t sum = 0;
    size_t largest = 0;
    const size_t at = taps.weights.size();
    for (size_t i = 0; i < w.size(); ++i) {
        const auto q = static_cast<int16_t>(std::lround(w[i] * kWeightOne));
        taps.weights.push_back(q);
        sum += q;
        if (w[i] > w[largest]) largest = i;
    }
    taps.weights[at + largest] = static_cast<int16_t>(taps.weights[at + largest] + (kWeightOne - sum));
    taps.first.push_back(first);
    taps.count.push_back(static_cast<int32_t>(w.size()));
    taps.offset.push_back(static_cast<int32_t>(at));
}

AxisTaps makeTaps(int srcLen, int dstLen)
{
    AxisTaps taps;
    taps.first.reserve(dstLen);
    taps.count.reserve(dstLen);
    taps.offset.reserve(dstLen);
    std::vector<double> w;
    const double scale = double(srcLen) / dstLen;
    if (dstLen < srcLen) {
        for (int i = 0; i < dstLen; ++i) {
            const double lo = i * scale, hi = (i + 1) * scale;
            const int first = static_cast<int>(lo);
            const int last = std::min(srcLen - 1, static_cast<int>(std::ceil(hi)) - 1);
            w.clear();
            for (int s = first; s <= last; ++s)
                w.push_back((std::min(hi, s + 1.0) - std::max(lo, double(s))) / scale);
            addPosition(taps, first, w);
        }
    } else {
        for (int i = 0; i < dstLen; ++i) {
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(srcLen - 1));
            const int first = std::min(static_cast<int>(centre), std::max(0, srcLen - 2));
            const double f = centre - first;
            w.clear();
            w.push_back(1.0 - f);
            if (srcLen > 1) w.push_back(f);
            addPosition(taps, first, w);
        }
    }
    return taps;
}

// One row along x: 3 channels, taps per output pixel.
void resampleRow(const uint8_t* src, ChannelOrder order, uint8_t* dst, int dstWidth, const AxisTaps& t)
{
    const int r = order == ChannelOrder::Rgb ? 0 : 2;
    const int b = 2 - r;
    const int32_t* first = t.first.data();
    const int32_t* count = t.count.data();
    const int32_t* offset = t.offset.data();
    const int16_t* weights = t.weights.data();
    for (int x = 0; x < dstWidth; ++x) {
        const uint8_t* s = src + first[x] * 3;
        const int16_t* w = weights + offset[x];
        int32_t a0 = kRound, a1 = kRound, a2 = kRound;
        for (int k = 0, n = count[x]; k < n; ++k, s += 3) {
            a0 += w[k] * s[r];
            a1 += w[k] * s[1];
            a2 += w[k] * s[b];
        }
        dst[0] = static_cast<uint8_t>(a0 >> kWeightBits);
        dst[1] = static_cast<uint8_t>(a1 >> kWeightBits);
        dst[2] = static_cast<uint8_t>(a2 >> kWeightBits);
        dst += 3;
    }
}

// One output row along y: a weighted sum of whole rows (channel order kept).
void blendRows(const uint8_t* const* rows, const int16_t* w, int n, uint8_t* dst, int bytes, int32_t* acc)
{
    const uint8_t* r0 = rows[0];
    const int32_t w0 = w[0];
    for (int i = 0; i < bytes; ++i)
        acc[i] = kRound + w0 * r0[i];
    for (int k = 1; k < n; ++k) {
        const uint8_t* rk = rows[k];
        const int32_t wk = w[k];
        for (int i = 0; i < bytes; ++i)
            acc[i] += wk * rk[i];
    }
    for (int i = 0; i < bytes; ++i)
        dst[i] = static_cast<uint8_t>(acc[i] >> kWeightBits);
}

void swapToRgb(const uint8_t* src, ChannelOrder order, uint8_t* dst, int width)
{
    if (order == ChannelOrder::Rgb) {
        std::memcpy(dst, src, size_t(width) * 3);
        return;
    }
    for (int x = 0; x < width; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

} // namespace

bool resizePixels(const PixelView& from, const RgbView& to)
{
    if (!from.data || !to.data || !validPictureSize(from.width, from.height)
        || !validPictureSize(to.width, to.height))
        return false;
    try {
        const bool sameX = from.width == to.width;
        const bool sameY = from.height == to.height;
        const AxisTaps tx = sameX ? AxisTaps {} : makeTaps(from.width, to.width);
        const AxisTaps ty = sameY ? AxisTaps {} : makeTaps(from.height, to.height);
        const int bytes = to.width * 3;

        if (sameY) {
            for (int y = 0; y < to.height; ++y) {
                if (sameX)
                    swapToRgb(from.row(y), from.order, to.row(y), to.width);
                else
                    resampleRow(from.row(y), from.order, to.row(y), to.width, tx);
            }
            return true;
        }

        // Rows along x are made once each, only those the y taps use, and kept while needed.
        // Shrinking in y touches every source row; enlarging touches each at most twice.
        std::vector<uint8_t> rowsX(size_t(from.height) * bytes);
        std::vector<char> made(from.height, 0);
        std::vector<int32_t> acc(bytes);
        std::vector<const uint8_t*> rows;
        auto rowAt = [&](int sy) -> const uint8_t* {
            uint8_t* r = rowsX.data() + size_t(sy) * bytes;
            if (!made[sy]) {
                if (sameX)
                    swapToRgb(from.row(sy), from.order, r, to.width);
                else
                    resampleRow(from.row(sy), from.order, r, to.width, tx);
                made[sy] = 1;
            }
            return r;
        };
        for (int y = 0; y < to.height; ++y) {
            const int first = ty.first[y], n = ty.count[y];
            rows.clear();
            for (int k = 0; k < n; ++k)
                rows.push_back(rowAt(first + k));
            blendRows(rows.data(), ty.weights.data() + ty.offset[y], n, to.row(y), bytes, acc.data());
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool resizeImage(const PixelView& from, RgbImage& to, int width, int height)
{
    if (!to.allocate(width, height)) return false;
    if (resizePixels(from, to.view())) return true;
    to.reset();
    return false;
}

bool cropPixels(const PixelView& from, int x, int y, const RgbView& to)
{
    if (!from.data || !to.data || x < 0 || y < 0 || to.width <= 0 || to.height <= 0
        || int64_t(x) + to.width > from.width || int64_t(y) + to.height > from.height)
        return false;
    const PixelView part { from.row(y) + ptrdiff_t(x) * 3, to.width, to.height, from.stride, from.order };
    copyPixels(part, to);
    return true;
}

} // namespace qz
