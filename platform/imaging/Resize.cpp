#include "platform/imaging/Resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace qz {
namespace {

// Weights are 8-bit fixed point, never negative, and sum to exactly one along an axis. Every
// weighted sum of 8-bit values then fits 16 bits, which lets the passes below work in 16-bit
// lanes: the compiler's vector units on whole rows, and three channels in one 64-bit word.
constexpr int kWeightBits = 8;
constexpr uint32_t kWeightOne = 1u << kWeightBits;
constexpr uint32_t kRound = 1u << (kWeightBits - 1);

// For each output position along one axis: the first source index and `stride` weights (the
// unused ones zero).
struct AxisTaps {
    int stride = 0;
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<uint16_t> weights;
};

void addPosition(AxisTaps& taps, int first, const std::vector<double>& w)
{
    // The rounding error goes to the largest weight, so the sum is exactly one.
    const size_t at = taps.weights.size();
    taps.weights.resize(at + size_t(taps.stride), 0);
    uint32_t sum = 0;
    size_t largest = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const auto q = static_cast<uint16_t>(std::lround(w[i] * kWeightOne));
        taps.weights[at + i] = q;
        sum += q;
        if (w[i] > w[largest]) largest = i;
    }
    taps.weights[at + largest] = static_cast<uint16_t>(taps.weights[at + largest] + kWeightOne - sum);
    taps.first.push_back(first);
    taps.count.push_back(static_cast<int32_t>(w.size()));
}

AxisTaps makeTaps(int srcLen, int dstLen, ResizeFilter filter)
{
    AxisTaps taps;
    const double scale = double(srcLen) / dstLen;
    const bool area = dstLen < srcLen && filter == ResizeFilter::Area;
    taps.stride = area ? static_cast<int>(std::ceil(scale)) + 1 : 2;
    taps.first.reserve(size_t(dstLen));
    taps.count.reserve(size_t(dstLen));
    taps.weights.reserve(size_t(dstLen) * size_t(taps.stride));
    std::vector<double> w;
    if (dstLen == srcLen) {
        for (int i = 0; i < dstLen; ++i)
            addPosition(taps, i, { 1.0 });
    } else if (area) {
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
            w.assign({ 1.0 - f });
            if (srcLen > 1) w.push_back(f);
            addPosition(taps, first, w);
        }
    }
    return taps;
}

// The same as blendRows for N rows in one pass over the lanes.
template <int N>
void blendRowsFused(const uint8_t* const* rows, const uint16_t* w, uint16_t* __restrict out, int len)
{
    const uint8_t* __restrict r0 = rows[0];
    const uint8_t* __restrict r1 = rows[1];
    const uint8_t* __restrict r2 = rows[N > 2 ? 2 : 1];
    const uint8_t* __restrict r3 = rows[N > 3 ? 3 : 1];
    const uint16_t w0 = w[0], w1 = w[1], w2 = N > 2 ? w[2] : 0, w3 = N > 3 ? w[3] : 0;
    for (int i = 0; i < len; ++i) {
        uint16_t acc = uint16_t(kRound + w0 * r0[i] + w1 * r1[i]);
        if constexpr (N > 2) acc = uint16_t(acc + w2 * r2[i]);
        if constexpr (N > 3) acc = uint16_t(acc + w3 * r3[i]);
        out[i] = uint16_t(acc >> kWeightBits);
    }
}

// The taps of the last sizes resized on this thread: a camera's tiles ask for the same sizes
// picture after picture, and working the weights out costs a good part of a small resize.
std::shared_ptr<const AxisTaps> tapsFor(int srcLen, int dstLen, ResizeFilter filter)
{
    struct Entry {
        int srcLen = 0;
        int dstLen = 0;
        ResizeFilter filter = ResizeFilter::Area;
        std::shared_ptr<const AxisTaps> taps;
    };
    thread_local std::array<Entry, 8> cache;
    thread_local size_t next = 0;
    for (const Entry& e : cache)
        if (e.taps && e.srcLen == srcLen && e.dstLen == dstLen && e.filter == filter) return e.taps;
    Entry& e = cache[next++ % cache.size()];
    e = { srcLen, dstLen, filter, std::make_shared<const AxisTaps>(makeTaps(srcLen, dstLen, filter)) };
    return e.taps;
}

// Weighted sum of whole rows of 8-bit values into 16-bit lanes holding 8-bit results.
void blendRows(const uint8_t* const* rows, const uint16_t* w, int n, uint16_t* out, int len)
{
    if (n == 1) {
        for (int i = 0; i < len; ++i)
            out[i] = rows[0][i];
        return;
    }
    if (n == 2) return blendRowsFused<2>(rows, w, out, len);
    if (n == 3) return blendRowsFused<3>(rows, w, out, len);
    if (n == 4) return blendRowsFused<4>(rows, w, out, len);
    for (int i = 0; i < len; ++i)
        out[i] = uint16_t(kRound + w[0] * rows[0][i]);
    for (int k = 1; k < n; ++k) {
        const uint8_t* r = rows[k];
        const uint16_t wk = w[k];
        for (int i = 0; i < len; ++i)
            out[i] = uint16_t(out[i] + wk * r[i]);
    }
    for (int i = 0; i < len; ++i)
        out[i] = uint16_t(out[i] >> kWeightBits);
}

// The same over rows already in 16-bit lanes, into 8-bit output.
void blendRows16(const uint16_t* const* rows, const uint16_t* w, int n, uint16_t* acc, uint8_t* out, int len)
{
    if (n == 2) {
        const uint16_t *a = rows[0], *b = rows[1];
        const uint16_t wa = w[0], wb = w[1];
        for (int i = 0; i < len; ++i)
            out[i] = uint8_t(uint16_t(wa * a[i] + wb * b[i] + kRound) >> kWeightBits);
        return;
    }
    for (int i = 0; i < len; ++i)
        acc[i] = uint16_t(kRound + w[0] * rows[0][i]);
    for (int k = 1; k < n; ++k) {
        const uint16_t* r = rows[k];
        const uint16_t wk = w[k];
        for (int i = 0; i < len; ++i)
            acc[i] = uint16_t(acc[i] + wk * r[i]);
    }
    for (int i = 0; i < len; ++i)
        out[i] = uint8_t(acc[i] >> kWeightBits);
}

void widenRow(const uint8_t* src, uint16_t* out, int len)
{
    for (int i = 0; i < len; ++i)
        out[i] = src[i];
}

// One row along x. The source row holds three 16-bit lanes a pixel, with zeroed lanes past its
// end for the unused taps; a pixel's three channels are loaded as one 64-bit word and weighed at
// once (each lane stays below 2^16, so no carry crosses a lane). Writes RGB, turning BGR around.
// `Taps` fixes the loop for the common tap counts (0: any, read from the taps).
template <int Taps, bool Bgr, typename Out>
void resampleRowWith(const uint16_t* src, Out* out, int dstWidth, const AxisTaps& t)
{
    constexpr uint64_t kLanes = 0x0000FFFFFFFFFFFFull;
    constexpr uint64_t kRounds = uint64_t(kRound) | (uint64_t(kRound) << 16) | (uint64_t(kRound) << 32);
    const int stride = Taps ? Taps : t.stride;
    const int32_t* first = t.first.data();
    const uint16_t* w = t.weights.data();
    for (int x = 0; x < dstWidth; ++x, out += 3, w += stride) {
        const uint16_t* s = src + ptrdiff_t(first[x]) * 3;
        uint64_t acc = kRounds;
        for (int k = 0; k < stride; ++k) {
            uint64_t p;
            std::memcpy(&p, s + 3 * k, sizeof p);
            acc += w[k] * (p & kLanes);
        }
        const auto c0 = Out((acc >> kWeightBits) & 0xFF);
        const auto c1 = Out((acc >> (16 + kWeightBits)) & 0xFF);
        const auto c2 = Out((acc >> (32 + kWeightBits)) & 0xFF);
        out[0] = Bgr ? c2 : c0;
        out[1] = c1;
        out[2] = Bgr ? c0 : c2;
    }
}

template <bool Bgr, typename Out>
void resampleRowOrdered(const uint16_t* src, Out* out, int dstWidth, const AxisTaps& t)
{
    switch (t.stride) {
    case 2:
        return resampleRowWith<2, Bgr>(src, out, dstWidth, t);
    case 3:
        return resampleRowWith<3, Bgr>(src, out, dstWidth, t);
    case 4:
        return resampleRowWith<4, Bgr>(src, out, dstWidth, t);
    default:
        return resampleRowWith<0, Bgr>(src, out, dstWidth, t);
    }
}

template <typename Out>
void resampleRow(const uint16_t* src, bool bgr, Out* out, int dstWidth, const AxisTaps& t)
{
    if (bgr)
        resampleRowOrdered<true>(src, out, dstWidth, t);
    else
        resampleRowOrdered<false>(src, out, dstWidth, t);
}

template <typename T> bool allocateArray(std::unique_ptr<T[]>& p, size_t n)
{
    try {
        p = std::make_unique_for_overwrite<T[]>(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Along x for RGB rows with two to four taps a pixel, in two steps that the compiler turns into
// vector code: each tap's source pixels are gathered into a line of the output's width, then
// the lines are weighed lane by lane. The same sums as resampleRow, so the same results.
class GatherResampler {
public:
    // False when the taps do not suit it (then resampleRow does the work).
    bool prepare(const AxisTaps& t, int dstWidth)
    {
        if (t.stride < 2 || t.stride > 4) return false;
        taps_ = t.stride;
        width_ = dstWidth;
        lanes_ = dstWidth * 3;
        first_ = t.first.data();
        if (!allocateArray(weights_, size_t(taps_) * size_t(lanes_))
            || !allocateArray(gathered_, size_t(taps_) * size_t(lanes_ + 1)))
            return false;
        for (int k = 0; k < taps_; ++k)
            for (int x = 0; x < dstWidth; ++x)
                std::fill_n(
                    weights_.get() + ptrdiff_t(k) * lanes_ + x * 3, 3, t.weights[size_t(x * taps_ + k)]);
        return true;
    }

    // `src` as resampleRow reads it: three 16-bit lanes a pixel, zeroed lanes past the end.
    template <typename Out> void run(const uint16_t* src, Out* out)
    {
        switch (taps_) {
        case 2:
            return runWith<2>(src, out);
        case 3:
            return runWith<3>(src, out);
        default:
            return runWith<4>(src, out);
        }
    }

private:
    template <int Taps, typename Out> void runWith(const uint16_t* src, Out* __restrict out)
    {
        uint16_t* g[4];
        const uint16_t* w[4];
        for (int k = 0; k < 4; ++k) {
            const int kk = std::min(k, Taps - 1);
            g[k] = gathered_.get() + ptrdiff_t(kk) * (lanes_ + 1);
            w[k] = weights_.get() + ptrdiff_t(kk) * lanes_;
        }
        // Four lanes a copy: the fourth is overwritten by the next pixel, or lands in the line's
        // spare lane.
        const int32_t* first = first_;
        const int width = width_;
        for (int x = 0; x < width; ++x) {
            const uint16_t* p = src + ptrdiff_t(first[x]) * 3;
            for (int k = 0; k < Taps; ++k)
                std::memcpy(g[k] + 3 * x, p + 3 * k, 4 * sizeof(uint16_t));
        }
        const uint16_t* __restrict g0 = g[0], * __restrict g1 = g[1], * __restrict g2 = g[2], * __restrict g3 = g[3];
        const uint16_t* __restrict w0 = w[0], * __restrict w1 = w[1], * __restrict w2 = w[2], * __restrict w3 = w[3];
        const int lanes = lanes_;
        for (int i = 0; i < lanes; ++i) {
            uint16_t acc = uint16_t(kRound + w0[i] * g0[i] + w1[i] * g1[i]);
            if constexpr (Taps > 2) acc = uint16_t(acc + w2[i] * g2[i]);
            if constexpr (Taps > 3) acc = uint16_t(acc + w3[i] * g3[i]);
            out[i] = Out(acc >> kWeightBits);
        }
    }

    int taps_ = 0;
    int width_ = 0;
    int lanes_ = 0;
    const int32_t* first_ = nullptr;
    std::unique_ptr<uint16_t[]> weights_; // per tap, one weight a lane
    std::unique_ptr<uint16_t[]> gathered_; // per tap, one line of lanes_ + 1
};

} // namespace

bool resizePixels(const PixelView& from, const RgbView& to, ResizeFilter filter)
{
    if (!from.data || !to.data || !validPictureSize(from.width, from.height)
        || !validPictureSize(to.width, to.height))
        return false;
    if (from.width == to.width && from.height == to.height) {
        copyPixels(from, to);
        return true;
    }
    try {
        const auto xTaps = tapsFor(from.width, to.width, filter);
        const auto yTaps = tapsFor(from.height, to.height, filter);
        const AxisTaps& tx = *xTaps;
        const AxisTaps& ty = *yTaps;
        const bool bgr = from.order == ChannelOrder::Bgr;
        GatherResampler gather;
        const bool gathering = !bgr && gather.prepare(tx, to.width);
        const int srcLen = from.width * 3, dstLen = to.width * 3;
        std::vector<const uint8_t*> rows8(size_t(ty.stride));
        // Lanes past a row's end that the unused taps of its last pixels read (as zeros).
        const size_t pad = size_t(tx.stride) * 3 + 4;

        if (to.height <= from.height) {
            // Shrinking in y: blend the source rows of each output row first, on the source's
            // width, then resample that one row along x.
            std::unique_ptr<uint16_t[]> line;
            if (!allocateArray(line, size_t(srcLen) + pad)) return false;
            std::fill_n(line.get() + srcLen, pad, 0);
            for (int y = 0; y < to.height; ++y) {
                const int n = ty.count[size_t(y)];
                for (int k = 0; k < n; ++k)
                    rows8[size_t(k)] = from.row(ty.first[size_t(y)] + k);
                blendRows(rows8.data(), ty.weights.data() + ptrdiff_t(y) * ty.stride, n, line.get(), srcLen);
                if (gathering)
                    gather.run(line.get(), to.row(y));
                else
                    resampleRow(line.get(), bgr, to.row(y), to.width, tx);
            }
            return true;
        }

        // Enlarging in y: each source row is resampled along x once, into 16-bit lanes, and
        // kept while output rows still blend it (at most two source rows at a time).
        std::unique_ptr<uint16_t[]> wide, store, acc;
        if (!allocateArray(wide, size_t(srcLen) + pad) || !allocateArray(store, size_t(dstLen) * 2)
            || !allocateArray(acc, size_t(dstLen)))
            return false;
        std::fill_n(wide.get() + srcLen, pad, 0);
        int held[2] = { -1, -1 };
        auto rowAlongX = [&](int sy) -> const uint16_t* {
            for (int i = 0; i < 2; ++i)
                if (held[i] == sy) return store.get() + ptrdiff_t(i) * dstLen;
            // Replace the slot that holds the lower row: rows are asked for in rising order.
            const int slot = held[0] < held[1] ? 0 : 1;
            widenRow(from.row(sy), wide.get(), srcLen);
            uint16_t* out = store.get() + ptrdiff_t(slot) * dstLen;
            if (gathering)
                gather.run(wide.get(), out);
            else
                resampleRow(wide.get(), bgr, out, to.width, tx);
            held[slot] = sy;
            return out;
        };
        for (int y = 0; y < to.height; ++y) {
            const int n = ty.count[size_t(y)], first = ty.first[size_t(y)];
            const uint16_t* rows16[2];
            rows16[0] = rowAlongX(first);
            if (n > 1) rows16[1] = rowAlongX(first + 1);
            const uint16_t* w = ty.weights.data() + ptrdiff_t(y) * ty.stride;
            if (n == 1) {
                for (int i = 0; i < dstLen; ++i)
                    to.row(y)[i] = uint8_t(rows16[0][i]);
            } else {
                blendRows16(rows16, w, n, acc.get(), to.row(y), dstLen);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool resizeImage(const PixelView& from, RgbImage& to, int width, int height, ResizeFilter filter)
{
    if (!to.allocate(width, height)) return false;
    if (resizePixels(from, to.view(), filter)) return true;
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
