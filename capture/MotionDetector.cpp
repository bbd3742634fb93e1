/*
 * Finds motion per zone by comparing each camera's packed 3-byte-per-pixel bitmap with the one it
 * sent before, kept per camera in previous_. parseMotionZones reads nine zones from the caller's
 * block. For each enabled zone, detect crops the zone from both pictures into two reused buffers
 * and counts pixels whose three-byte average moved by 50 or more. It sets the zone's bit when that
 * count reaches a sensitivity-scaled threshold.
 */
#include "capture/MotionDetector.h"

#include "platform/imaging/PackedBitmap.h"

#include <algorithm>
#include <cstring>

namespace qz {
namespace {

int32_t get32(const uint8_t* p)
{
    // Little-endian and signed: bytes FF FF FF FF give -1.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

struct Rect {
    int64_t left, top, right, bottom; // rows counted from the bottom of the bitmap
};

// Copies the rectangle's pixels (rows as stored) into `out`; false when it is empty or not
// wholly inside the picture.
bool crop(const uint8_t* pixels, int width, int height, const Rect& r, std::vector<uint8_t>& out)
{
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height || r.left >= r.right || r.top >= r.bottom)
        return false;
    const size_t rowBytes = size_t(r.right - r.left) * 3;
    out.resize(rowBytes * size_t(r.bottom - r.top));
    uint8_t* to = out.data();
    for (int64_t y = r.top; y < r.bottom; ++y, to += rowBytes)
        std::memcpy(to, pixels + (size_t(y) * size_t(width) + size_t(r.left)) * 3, rowBytes);
    return true;
}

} // namespace

MotionZones parseMotionZones(std::span<const uint8_t, kMotionZoneConfigSize> c)
{
    MotionZones zones;
    for (size_t z = 0; z < zones.size(); ++z) {
        MotionZone& m = zones[z];
        m.enabled = c[4 + z];
        m.sensitivity = c[553 + z];
        m.x = get32(&c[1716 + 4 * z]);
        m.y = get32(&c[1752 + 4 * z]);
        m.width = get32(&c[1788 + 4 * z]);
        // The last zone's height ends at 1824 + 32 + 4 = 1860, the block's size.
        m.height = get32(&c[1824 + 4 * z]);
    }
    return zones;
}

void MotionDetector::clear()
{
    for (Previous& p : previous_)
        p = {};
    cropNew_ = {};
    cropOld_ = {};
}

uint16_t MotionDetector::detect(int camera, std::span<const uint8_t> bitmap, const MotionZones& zones)
{
    if (camera < 0 || camera >= kMotionCameras) return kMotionNoDevice;
    PackedBitmapInfo info;
    if (bitmap.size() < kPackedBitmapHeaderSize || !readPackedBitmapInfo(bitmap.data(), info)
        || packedBitmapSize(info.width, info.height) > bitmap.size())
        return 0;
    const auto picture = bitmap.first(size_t(packedBitmapSize(info.width, info.height)));
    Previous& prev = previous_[size_t(camera)];
    const bool comparable = !prev.bitmap.empty() && prev.width == info.width && prev.height == info.height;

    uint16_t result = 0;
    if (comparable) {
        const int w = info.width, h = info.height;
        const uint8_t* now = picture.data() + kPackedBitmapHeaderSize;
        const uint8_t* before = prev.bitmap.data() + kPackedBitmapHeaderSize;
        for (int z = 0; z < kMotionZones; ++z) {
            const MotionZone& zone = zones[size_t(z)];
            if (zone.enabled != 1) continue;
            // The zone is given top-down; its width is made a multiple of 4 (halves rounding up),
            // 4 less when that passes the right edge.
            const int64_t left = zone.x;
            // Width 10 gives (12/4)*4 = 12, and width 9 gives 8; on a 100-wide picture at x 90
            // with width 12, right 102 drops to 98.
            int64_t right = left + 4 * ((int64_t(zone.width) + 2) / 4);
            if (right > w) right -= 4;
            // On a 240-row picture, y 0 and height 60 give rows 180-240 from the bottom, which are
            // the picture's top 60 rows.
            const Rect r { left, int64_t(h) - zone.y - zone.height, right, int64_t(h) - zone.y };
            if (!crop(now, w, h, r, cropNew_) || !crop(before, w, h, r, cropOld_)) continue;
            const int64_t n = (r.bottom - r.top) * (r.right - r.left);
            int64_t changed = 0;
            for (size_t i = 0; i < cropNew_.size(); i += 3) {
                const int a = (cropNew_[i] + cropNew_[i + 1] + cropNew_[i + 2]) / 3;
                const int b = (cropOld_[i] + cropOld_[i + 1] + cropOld_[i + 2]) / 3;
                if (std::abs(a - b) >= 50) ++changed;
            }
            const int sensitivity = std::min<int>(zone.sensitivity, 100);
            // A 720-pixel zone gives 180 at 25%: sensitivity 0 needs 60 changed pixels, 50 needs
            // 30, and 100 needs just one, since changed must exceed 0.
            if (changed > 0 && changed >= ((n * 25 / 100) * (100 - sensitivity) / 100) / 3)
                result = uint16_t(result | (1u << z));
        }
    }
    // Stored after every valid call, whether or not it was compared.
    prev.bitmap.assign(picture.begin(), picture.end());
    prev.width = info.width;
    prev.height = info.height;
    return result;
}

} // namespace qz
