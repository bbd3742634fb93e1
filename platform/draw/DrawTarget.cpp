#include "platform/draw/DrawTarget.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <new>

namespace qz {
namespace {

ptrdiff_t strideFor(int width)
{
    return (ptrdiff_t(width) * 3 + 3) & ~ptrdiff_t(3);
}

void fillRow(uint8_t* d, int width, uint32_t colour)
{
    const uint8_t rgb[3] = { uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16) };
    for (int x = 0; x < width; ++x, d += 3)
        std::memcpy(d, rgb, 3);
}

} // namespace

DrawTarget::DrawTarget(int width, int height, uint32_t background)
    : background_(background)
{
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
        const ptrdiff_t stride = strideFor(width);
        std::vector<uint8_t> pixels;
        try {
            pixels.resize(size_t(stride) * size_t(height));
        } catch (const std::bad_alloc&) {
            return false;
        }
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
    PixelRect changed {};
    {
        std::lock_guard guard(mutex_);
        // Visible part of the rectangle, in 64 bits: the rectangle may reach far outside.
        const int64_t x0 = std::max<int64_t>(0, to.x), y0 = std::max<int64_t>(0, to.y);
        const int64_t x1 = std::min<int64_t>(width_, int64_t(to.x) + to.width);
        const int64_t y1 = std::min<int64_t>(height_, int64_t(to.y) + to.height);
        if (x0 >= x1 || y0 >= y1) return true;
        const int visibleW = int(x1 - x0);
        std::vector<int32_t> columns;
        try {
            columns.resize(size_t(visibleW));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Output pixel i (counted from the rectangle's edge) shows the source pixel under its centre.
        for (int i = 0; i < visibleW; ++i) {
            const int64_t X = x0 - to.x + i;
            columns[size_t(i)] = int32_t(((2 * X + 1) * source.width) / (2 * int64_t(to.width))) * 3;
        }
        const bool sameWidth = to.width == source.width;
        const int32_t lastColumn = (source.width - 1) * 3;
        int fourByteEnd = visibleW - 1;
        for (int i = 0; i < visibleW - 1; ++i)
            if (columns[size_t(i)] == lastColumn) {
                fourByteEnd = i;
                break;
            }
        const int r = source.order == ChannelOrder::Rgb ? 0 : 2;
        int64_t lastRow = -1;
        uint8_t* lastOut = nullptr;
        for (int64_t y = y0; y < y1; ++y) {
            const int64_t Y = y - to.y;
            const int64_t sy = ((2 * Y + 1) * source.height) / (2 * int64_t(to.height));
            uint8_t* d = pixels_.data() + y * stride_ + x0 * 3;
            if (sy == lastRow) {
                std::memcpy(d, lastOut, size_t(visibleW) * 3);
                continue;
            }
            const uint8_t* s = source.row(int(sy));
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
        changed = { int(x0), int(y0), visibleW, int(y1 - y0) };
    }
    notify(changed);
    return true;
}

void DrawTarget::setChangeListener(ChangeListener listener)
{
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
    read(viewLocked());
}

RgbImage DrawTarget::snapshot() const
{
    std::lock_guard guard(mutex_);
    RgbImage copy;
    if (copy.allocate(width_, height_)) copyPixels(viewLocked(), copy.view());
    return copy;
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
    if (handle == 0) handle = r.next.fetch_add(1);
    std::lock_guard guard(r.mutex);
    r.targets[handle] = std::move(target);
    return handle;
}

void unregisterDrawTarget(QZ_HWND handle)
{
    Registry& r = registry();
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
    unregisterDrawTarget(handle_);
}

} // namespace qz
