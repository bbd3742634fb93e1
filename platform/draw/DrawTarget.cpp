/*
 * Keeps a 24-bit RGB picture, guarded by one mutex, that drawing routines write into. Each drawing
 * call changes the pixels under that lock and then, after releasing it, reports the changed
 * rectangle to a listener. A held 32-bit picture can sit over a rectangle instead of being written
 * into the pixels. The next drawing first settles it: the picture is composed into the pixels, or
 * it is dropped into a spare buffer when the new drawing covers it. read and snapshot compose a
 * copy, and paint hands the base and the held picture to a painter. A process-wide registry maps
 * window handles to shared targets.
 */
#include "platform/draw/DrawTarget.h"

#include "platform/imaging/Resize.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <immintrin.h>
#include <map>
#include <new>
#include <optional>

namespace qz {
namespace {

ptrdiff_t strideFor(int width)
{
    // Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15 + 3 = 18, masked
    // down to 16.
    return (ptrdiff_t(width) * 3 + 3) & ~ptrdiff_t(3);
}

void fillRow(uint8_t* d, int width, uint32_t colour)
{
    // The colour's low byte is red, so 0x00BBGGRR is laid out as the bytes R, G, B.
    const uint8_t rgb[3] = { uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16) };
    for (int x = 0; x < width; ++x, d += 3)
        std::memcpy(d, rgb, 3);
}

// The source pixel under the centre of output pixel i, where `from` pixels are stretched over `to`.
int64_t nearestSource(int64_t i, int from, int to)
{
    // Stays in [0, from - 1] for 0 <= i < to, since 2i + 1 < 2to. With from 2 and to 5, outputs
    // 0..4 give 0, 0, 1, 1, 1.
    return ((2 * i + 1) * from) / (2 * int64_t(to));
}

// Stretches the whole source into `to` over `into`, nearest pixel; returns the part that
// changed (empty when none was visible), nothing when memory ran out.
std::optional<PixelRect> stretchInto(const PixelView& source, const PixelRect& to, const RgbView& into)
{
    // Visible part of the rectangle, in 64 bits: the rectangle may reach far outside.
    const int64_t x0 = std::max<int64_t>(0, to.x), y0 = std::max<int64_t>(0, to.y);
    // The end is summed in 64 bits, so a rectangle near INT_MAX cannot wrap around into view.
    const int64_t x1 = std::min<int64_t>(into.width, int64_t(to.x) + to.width);
    const int64_t y1 = std::min<int64_t>(into.height, int64_t(to.y) + to.height);
    // An empty rectangle means nothing was visible; nullopt is kept for failed allocation only.
    if (x0 >= x1 || y0 >= y1) return PixelRect {};
    const int visibleW = int(x1 - x0);
    std::vector<int32_t> columns;
    try {
        columns.resize(size_t(visibleW));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Output pixel i (counted from the rectangle's edge) shows the source pixel under its centre.
    for (int i = 0; i < visibleW; ++i) {
        // Holds byte offsets into the source row; x0 - to.x is the count of rectangle pixels
        // clipped off the left.
        columns[size_t(i)] = int32_t(nearestSource(x0 - to.x + i, source.width, to.width)) * 3;
    }
    const bool sameWidth = to.width == source.width;
    // Columns never decrease, so once one pixel reads the last source column, every later pixel
    // reads it too.
    const int32_t lastColumn = (source.width - 1) * 3;
    // The last visible pixel is always copied with three bytes, so its fourth byte never lands
    // past the visible part of the row.
    int fourByteEnd = visibleW - 1;
    for (int i = 0; i < visibleW - 1; ++i)
        if (columns[size_t(i)] == lastColumn) {
            fourByteEnd = i;
            break;
        }
    // Index of red in a source pixel; any order other than Rgb is read with its first and third
    // bytes swapped.
    const int r = source.order == ChannelOrder::Rgb ? 0 : 2;
    int64_t lastRow = -1;
    uint8_t* lastOut = nullptr;
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t sy = nearestSource(y - to.y, source.height, to.height);
        uint8_t* d = into.data + y * into.stride + x0 * 3;
        // When enlarging vertically, rows that map to the same source row are copied from the last
        // output row instead of being gathered again.
        if (sy == lastRow) {
            std::memcpy(d, lastOut, size_t(visibleW) * 3);
            continue;
        }
        const uint8_t* s = source.row(int(sy));
        // At equal width every column follows the one before, so the clipped row is one contiguous
        // copy starting at columns[0].
        if (sameWidth && r == 0) {
            std::memcpy(d, s + columns[0], size_t(visibleW) * 3);
        } else if (r == 0) {
            // Four bytes at a time: the fourth belongs to the next output pixel, written
            // next. Pixels that read the source's last column copy three bytes, so nothing
            // is read past the source.
            int i = 0;
            for (; i < fourByteEnd; ++i) {
                uint32_t v;
                std::memcpy(&v, s + columns[size_t(i)], 4);
                std::memcpy(d + i * 3, &v, 4);
            }
            for (; i < visibleW; ++i)
                std::memcpy(d + i * 3, s + columns[size_t(i)], 3);
        } else {
            uint8_t* o = d;
            for (int i = 0; i < visibleW; ++i, o += 3) {
                const uint8_t* p = s + columns[size_t(i)];
                o[0] = p[r];
                o[1] = p[1];
                o[2] = p[2 - r];
            }
        }
        lastRow = sy;
        lastOut = d;
    }
    // The changed part in target coordinates, clipped to the picture.
    return PixelRect { int(x0), int(y0), visibleW, int(y1 - y0) };
}

// Output pixels of a row in groups of up to sixteen whose source pixels lie within the 32 from
// the group's first: with AVX-512 a group's pixels come out of two loads in one permute.
struct RowGroups {
    // With two 16-lane loads, each output lane's index in [0, 31] picks from the low load (0-15)
    // or the high one (16-31).
    struct Group {
        int32_t from; // first source pixel of the loads
        int32_t to; // first output pixel
        uint32_t count; // output pixels
        uint32_t readable; // source pixels the loads may read, up to 32
    };
    std::vector<Group> groups;
    // Unused lanes of a short group hold index 0; their results are never stored.
    std::vector<uint32_t> indices; // 16 a group
};

RowGroups groupColumns(const std::vector<int32_t>& columns, int sourceWidth)
{
    RowGroups g;
    const int width = static_cast<int>(columns.size());
    // Only an estimate; push_back grows past it when the groups are smaller.
    g.groups.reserve(size_t(width / 8 + 1));
    g.indices.reserve(size_t(width / 8 + 1) * 16);
    for (int x = 0; x < width;) {
        const int32_t base = columns[size_t(x)];
        int n = 0;
        // Enlarging 2x gives columns 0,0,1,1,…, so 16 outputs span 8 sources. Shrinking 4x gives
        // 0,4,8,…, and only 8 outputs fit under the offset limit of 32.
        while (x + n < width && n < 16 && columns[size_t(x + n)] - base < 32)
            ++n;
        // readable is clamped to the pixels left in the row: with source width 40 and base 20, it
        // is 20.
        g.groups.push_back({ base, x, uint32_t(n), uint32_t(std::min(32, sourceWidth - base)) });
        for (int i = 0; i < 16; ++i)
            g.indices.push_back(i < n ? uint32_t(columns[size_t(x + i)] - base) : 0);
        x += n;
    }
    return g;
}

__attribute__((target("avx512f"))) void stretchRowAvx512(
    const uint8_t* source, const RowGroups& g, uint8_t* out)
{
    const auto* s = reinterpret_cast<const int32_t*>(source);
    auto* d = reinterpret_cast<int32_t*>(out);
    const uint32_t* index = g.indices.data();
    for (const RowGroups::Group& group : g.groups) {
        // Masked loads: the lanes past the row's end are never read.
        const __mmask32 readable = __mmask32((uint64_t(1) << group.readable) - 1);
        const __m512i lo = _mm512_maskz_loadu_epi32(__mmask16(readable), s + group.from);
        const __m512i hi = _mm512_maskz_loadu_epi32(__mmask16(readable >> 16), s + group.from + 16);
        const __m512i picked = _mm512_permutex2var_epi32(lo, _mm512_loadu_si512(index), hi);
        // Only count lanes are stored, so a short group leaves the following pixels to the next
        // group.
        _mm512_mask_storeu_epi32(d + group.to, __mmask16((1u << group.count) - 1), picked);
        index += 16;
    }
}

// Stretches a 32-bit picture over the whole of `to` (width x height), each pixel placed as
// stretchInto places it. False when memory ran out.
bool stretchPicture(const XrgbImage& from, XrgbImage& to, int width, int height)
{
    // Checked once per process; the first call to stretchPicture initialises it.
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f");
    std::vector<int32_t> columns;
    RowGroups groups;
    try {
        columns.resize(size_t(width));
        for (int i = 0; i < width; ++i)
            columns[size_t(i)] = int32_t(nearestSource(i, from.width(), width));
        // Groups are built only where the AVX-512 path will use them.
        if (hasAvx512) groups = groupColumns(columns, from.width());
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!to.allocate(width, height)) return false;
    int64_t lastRow = -1;
    for (int y = 0; y < height; ++y) {
        const int64_t sy = nearestSource(y, from.height(), height);
        uint8_t* d = to.data() + y * to.stride();
        if (sy == lastRow) {
            // A repeated source row is copied whole from the output row above, padding included.
            std::memcpy(d, d - to.stride(), size_t(to.stride()));
            continue;
        }
        const uint8_t* s = from.row(int(sy));
        if (hasAvx512) {
            stretchRowAvx512(s, groups, d);
        } else {
            for (int x = 0; x < width; ++x)
                std::memcpy(d + x * 4, s + columns[size_t(x)] * 4, 4);
        }
        lastRow = sy;
    }
    return true;
}

bool covers(const PixelRect& outer, const PixelRect& inner)
{
    // Edges are summed in 64 bits, so large rectangles cannot overflow.
    return int64_t(outer.x) <= inner.x && int64_t(outer.y) <= inner.y
        && int64_t(outer.x) + outer.width >= int64_t(inner.x) + inner.width
        && int64_t(outer.y) + outer.height >= int64_t(inner.y) + inner.height;
}

} // namespace

DrawTarget::DrawTarget(int width, int height, uint32_t background)
    : background_(background)
{
    // width_ and height_ start at 0, so a 0 x 0 target returns early from resize and keeps no
    // pixels.
    resize(width, height);
}

DrawTarget::~DrawTarget() = default;

int DrawTarget::width() const
{
    std::lock_guard guard(mutex_);
    return width_;
}

int DrawTarget::height() const
{
    std::lock_guard guard(mutex_);
    return height_;
}

bool DrawTarget::resize(int width, int height)
{
    if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    {
        std::lock_guard guard(mutex_);
        if (width == width_ && height == height_) return true;
        // An empty rectangle covers no held rectangle, so a held picture is composed into the old
        // pixels before they are copied over.
        settleHeldLocked({});
        const ptrdiff_t stride = strideFor(width);
        std::vector<uint8_t> pixels;
        try {
            pixels.resize(size_t(stride) * size_t(height));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Going from 4 x 4 to 6 x 2 keeps a 4 x 2 corner; each kept row gets 2 background pixels
        // on the right, and rows without kept pixels are filled whole.
        const int keepW = std::min(width, width_), keepH = std::min(height, height_);
        for (int y = 0; y < height; ++y) {
            uint8_t* d = pixels.data() + y * stride;
            int from = 0;
            if (y < keepH) {
                std::memcpy(d, pixels_.data() + y * stride_, size_t(keepW) * 3);
                from = keepW;
            }
            fillRow(d + from * 3, width - from, background_);
        }
        pixels_ = std::move(pixels);
        width_ = width;
        height_ = height;
        stride_ = stride;
    }
    // Notified after the lock is released, so a listener that calls back into the target cannot
    // deadlock on the non-recursive mutex.
    notify({ 0, 0, width, height });
    return true;
}

void DrawTarget::setBackground(uint32_t colour)
{
    std::lock_guard guard(mutex_);
    background_ = colour;
}

void DrawTarget::fill()
{
    int w, h;
    {
        std::lock_guard guard(mutex_);
        // The whole picture is overwritten, so the held picture is dropped rather than composed.
        dropHeldLocked();
        for (int y = 0; y < height_; ++y)
            fillRow(pixels_.data() + y * stride_, width_, background_);
        w = width_;
        h = height_;
    }
    notify({ 0, 0, w, h });
}

bool DrawTarget::stretchDraw(const PixelView& source, const PixelRect& to)
{
    if (!source.data || source.width <= 0 || source.height <= 0 || to.width <= 0 || to.height <= 0)
        return false;
    std::optional<PixelRect> changed;
    {
        std::lock_guard guard(mutex_);
        // When `to` covers the held rectangle, the held picture is dropped unseen, since the new
        // pixels would hide it anyway.
        settleHeldLocked(to);
        changed = stretchInto(source, to, { pixels_.data(), width_, height_, stride_ });
    }
    if (!changed) return false;
    // Nothing was visible: returns true but sends no change notice.
    if (changed->width > 0) notify(*changed);
    return true;
}

bool DrawTarget::resampleDraw(const PixelView& source, const PixelRect& to)
{
    if (!source.data || source.width <= 0 || source.height <= 0) return false;
    {
        std::lock_guard guard(mutex_);
        // Unlike stretchDraw, no clipping: the rectangle must lie wholly inside the picture.
        if (!insideLocked(to)) return false;
        settleHeldLocked(to);
        const RgbView part { pixels_.data() + to.y * stride_ + to.x * 3, to.width, to.height, stride_ };
        // A failed resample returns false and sends no change notice.
        if (!resizePixels(source, part)) return false;
    }
    notify(to);
    return true;
}

bool DrawTarget::holdPicture(XrgbImage picture, const PixelRect& to, Scaling scaling)
{
    if (picture.empty()) return false;
    {
        std::lock_guard guard(mutex_);
        if (!insideLocked(to)) return false;
        settleHeldLocked(to);
        // settleHeldLocked has already moved any earlier held buffer into spare_.
        held_ = std::move(picture);
        heldRect_ = to;
        heldScaling_ = scaling;
        // The cached stretch belongs to the old picture, so paint stretches the new one again.
        stretchedCurrent_ = false;
    }
    notify(to);
    return true;
}

XrgbImage DrawTarget::takeSpareBuffer()
{
    std::lock_guard guard(mutex_);
    // Reset after the move, so spare_ is surely empty afterwards.
    XrgbImage spare = std::move(spare_);
    spare_.reset();
    return spare;
}

bool DrawTarget::contains(const PixelRect& r) const
{
    std::lock_guard guard(mutex_);
    return insideLocked(r);
}

bool DrawTarget::insideLocked(const PixelRect& r) const
{
    return r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 && int64_t(r.x) + r.width <= width_
        && int64_t(r.y) + r.height <= height_;
}

void DrawTarget::dropHeldLocked()
{
    if (held_.empty()) return;
    // Only the last dropped buffer is kept; any earlier spare is released here.
    spare_ = std::move(held_);
    held_.reset();
}

void DrawTarget::settleHeldLocked(const PixelRect& r)
{
    if (held_.empty()) return;
    if (!covers(r, heldRect_)) composeHeldLocked({ pixels_.data(), width_, height_, stride_ });
    dropHeldLocked();
}

void DrawTarget::composeHeldLocked(const RgbView& into) const
{
    if (held_.empty()) return;
    RgbImage picture;
    // Converted to 24-bit first, for the routines that take a PixelView. If allocation fails,
    // `into` is left as it was.
    if (!picture.allocate(held_.width(), held_.height())) return;
    copyPixels(held_, picture.view());
    if (heldScaling_ == Scaling::Nearest) {
        (void)stretchInto(picture.view(), heldRect_, into);
        return;
    }
    // The rectangle lies inside the picture: a held picture is only taken so.
    const RgbView part { into.row(heldRect_.y) + heldRect_.x * 3, heldRect_.width, heldRect_.height,
        into.stride };
    (void)resizePixels(picture.view(), part, ResizeFilter::Linear);
}

void DrawTarget::setChangeListener(ChangeListener listener)
{
    // Stored behind a shared_ptr: notify copies the pointer under listenerMutex_, so a listener
    // replaced mid-call lives until that call returns.
    auto p = listener ? std::make_shared<const ChangeListener>(std::move(listener)) : nullptr;
    std::lock_guard guard(listenerMutex_);
    listener_ = std::move(p);
}

void DrawTarget::notify(const PixelRect& rect)
{
    std::shared_ptr<const ChangeListener> l;
    {
        std::lock_guard guard(listenerMutex_);
        l = listener_;
    }
    if (l) (*l)(rect);
}

PixelView DrawTarget::viewLocked() const
{
    return { pixels_.data(), width_, height_, stride_, ChannelOrder::Rgb };
}

void DrawTarget::read(const std::function<void(const PixelView&)>& read) const
{
    std::lock_guard guard(mutex_);
    if (held_.empty()) {
        read(viewLocked());
        return;
    }
    // Each read builds a full composed copy while a picture is held.
    const RgbImage composed = composedLocked();
    read(composed.view());
}

RgbImage DrawTarget::snapshot() const
{
    std::lock_guard guard(mutex_);
    return composedLocked();
}

RgbImage DrawTarget::composedLocked() const
{
    RgbImage copy;
    // Allocation failure yields an empty image.
    if (!copy.allocate(width_, height_)) return copy;
    copyPixels(viewLocked(), copy.view());
    composeHeldLocked(copy.view());
    return copy;
}

void DrawTarget::paint(const std::function<void(const PixelView& base, const HeldPicture* held)>& paint) const
{
    std::lock_guard guard(mutex_);
    if (held_.empty()) {
        paint(viewLocked(), nullptr);
        return;
    }
    // To the nearest pixel the picture is stretched here, once for as many paints as it stays,
    // so that the painter can copy it unscaled: its own nearest-pixel scaling costs about twice
    // the stretch and the copy together.
    const bool stretch = heldScaling_ == Scaling::Nearest
        && (held_.width() != heldRect_.width || held_.height() != heldRect_.height);
    // stretched_ and its flag are mutable so const paint can cache them. A failed stretch leaves
    // the flag false, and the painter scales the picture itself.
    if (stretch && !stretchedCurrent_)
        stretchedCurrent_ = stretchPicture(held_, stretched_, heldRect_.width, heldRect_.height);
    HeldPicture held { held_.data(), held_.width(), held_.height(), held_.stride(), heldRect_, heldScaling_ };
    if (stretch && stretchedCurrent_) {
        held.stretched = stretched_.data();
        held.stretchedStride = stretched_.stride();
    }
    paint(viewLocked(), &held);
}

namespace {

struct Registry {
    std::mutex mutex;
    std::map<QZ_HWND, std::shared_ptr<DrawTarget>> targets;
    // Window handles of the messaging layer are small numbers or user-space addresses; handles
    // made here have the top bit set, so the two never meet.
    std::atomic<QZ_HWND> next { (QZ_HWND(1) << (sizeof(QZ_HWND) * 8 - 1)) + 1 };
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

QZ_HWND registerDrawTarget(std::shared_ptr<DrawTarget> target, QZ_HWND handle)
{
    if (!target) return 0;
    Registry& r = registry();
    // The counter is atomic, so handles are taken before the registry lock without clashing.
    if (handle == 0) handle = r.next.fetch_add(1);
    std::lock_guard guard(r.mutex);
    // An existing entry under the handle is replaced.
    r.targets[handle] = std::move(target);
    return handle;
}

void unregisterDrawTarget(QZ_HWND handle)
{
    Registry& r = registry();
    // Declared before the guard, so it is destroyed after the guard unlocks, and the target's
    // destructor runs outside the registry lock.
    std::shared_ptr<DrawTarget> gone; // released outside the lock
    std::lock_guard guard(r.mutex);
    auto it = r.targets.find(handle);
    if (it == r.targets.end()) return;
    gone = std::move(it->second);
    r.targets.erase(it);
}

std::shared_ptr<DrawTarget> findDrawTarget(QZ_HWND handle)
{
    Registry& r = registry();
    std::lock_guard guard(r.mutex);
    auto it = r.targets.find(handle);
    return it == r.targets.end() ? nullptr : it->second;
}

MemoryDrawTarget::MemoryDrawTarget(int width, int height, uint32_t background)
    : target_(std::make_shared<DrawTarget>(width, height, background))
    , handle_(registerDrawTarget(target_))
{
}

MemoryDrawTarget::~MemoryDrawTarget()
{
    // The registry's reference goes here; the target lives on while others hold it.
    unregisterDrawTarget(handle_);
}

} // namespace qz
