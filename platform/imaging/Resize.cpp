#include "platform/imaging/Resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>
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

// Output pixels along x in groups for a two-register permute of 16-bit lanes (three a pixel):
// up to ten pixels whose taps all lie within the 64 lanes from the group's first tap. For each
// group and tap, the permute's 32 indices and then the 32 weights.
struct PermutePlan {
    static constexpr int kVectorLanes = 32; // 16-bit lanes of one register
    static constexpr int kTableLanes = 2 * kVectorLanes; // lanes of the two loads
    struct Group {
        int32_t from; // first lane of the loads in the source row
        int32_t to; // first lane written in the output row
        uint32_t mask; // the lanes written
    };
    std::vector<Group> groups;
    std::vector<uint16_t> lanes;
};

// For each output position along one axis: the first source index and `stride` weights (the
// unused ones zero).
struct AxisTaps {
    int stride = 0;
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<uint16_t> weights;
    PermutePlan permute; // for two to four taps
};

void planPermute(AxisTaps& t)
{
    constexpr int kLanes = PermutePlan::kVectorLanes;
    const int taps = t.stride;
    const int width = static_cast<int>(t.first.size());
    PermutePlan& plan = t.permute;
    plan.lanes.reserve(size_t(width / 3 + 1) * size_t(taps) * 2 * kLanes);
    for (int x = 0; x < width;) {
        const int32_t base = t.first[size_t(x)];
        int n = 0;
        while (x + n < width && n < kLanes / 3
            && (t.first[size_t(x + n)] - base + taps) * 3 <= PermutePlan::kTableLanes)
            ++n;
        plan.groups.push_back({ base * 3, x * 3, (uint32_t(1) << (n * 3)) - 1 });
        const size_t at = plan.lanes.size();
        plan.lanes.resize(at + size_t(taps) * 2 * kLanes, 0);
        for (int k = 0; k < taps; ++k) {
            uint16_t* index = plan.lanes.data() + at + size_t(k) * 2 * kLanes;
            uint16_t* weight = index + kLanes;
            for (int j = 0; j < n; ++j)
                for (int c = 0; c < 3; ++c) {
                    index[j * 3 + c] = uint16_t((t.first[size_t(x + j)] - base + k) * 3 + c);
                    weight[j * 3 + c] = t.weights[size_t(x + j) * size_t(taps) + size_t(k)];
                }
        }
        x += n;
    }
}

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
    if (taps.stride >= 2 && taps.stride <= 4) planPermute(taps);
    return taps;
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

template <typename T> bool allocateArray(std::unique_ptr<T[]>& p, size_t n)
{
    try {
        p = std::make_unique_for_overwrite<T[]>(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

// The loops three times over: the AVX2 copy handles 16 lanes an instruction where the machine has
// it, and the AVX-512 copy also takes each tap's pixels along x with a permute. Each copy's
// instruction set is given function by function (a region pragma is GCC's alone; clang ignores
// it), so the rest of the library keeps the baseline one.
#define QZ_KERNEL
namespace baseline {
namespace {
#include "platform/imaging/ResizeKernels.inc"
} // namespace
} // namespace baseline
#undef QZ_KERNEL

#define QZ_KERNEL __attribute__((target("avx2")))
namespace avx2 {
namespace {
#include "platform/imaging/ResizeKernels.inc"
} // namespace
} // namespace avx2
#undef QZ_KERNEL

#define QZ_KERNEL __attribute__((target("avx512f,avx512bw,avx512vl")))
#define QZ_RESIZE_PERMUTE
namespace avx512 {
namespace {
#include "platform/imaging/ResizeKernels.inc"
} // namespace
} // namespace avx512
#undef QZ_RESIZE_PERMUTE
#undef QZ_KERNEL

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
        static const bool hasAvx512
            = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
        static const bool hasAvx2 = __builtin_cpu_supports("avx2");
        if (hasAvx512) return avx512::resizeWith(from, to, *xTaps, *yTaps);
        return hasAvx2 ? avx2::resizeWith(from, to, *xTaps, *yTaps)
                       : baseline::resizeWith(from, to, *xTaps, *yTaps);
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
