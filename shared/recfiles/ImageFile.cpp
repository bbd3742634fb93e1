/*
 * Decodes and encodes the 16-byte head and the 20-byte index entries of a recorded-image file
 * through the shared field reader and writer, field by field in layout order, and builds the
 * zeroed index of a new file. imageEntryAt combines the offset helper, a bounds check and entry
 * decoding to read one entry.
 */
#include "shared/recfiles/ImageFile.h"

#include "shared/ByteFields.h"

#include <algorithm>

namespace qz {

std::optional<ImageFileHead> ImageFileHead::decode(std::span<const uint8_t> bytes)
{
    FieldReader r(bytes);
    ImageFileHead h;
    h.mark = r.i16();
    h.count = r.i16();
    const auto reserved = r.bytes(h.reserved.size());
    // The reader's state is checked once, after every field is read, and the reserved bytes are
    // copied only when it passes.
    if (!r.ok()) return std::nullopt;
    std::copy(reserved.begin(), reserved.end(), h.reserved.begin());
    return h;
}

bool ImageFileHead::encode(std::span<uint8_t> out) const
{
    if (out.size() < kImageFileHeadSize) return false;
    FieldWriter w(out);
    // The head is 2 + 2 + 12 = 16 bytes, matching kImageFileHeadSize.
    w.i16(mark).i16(count).bytes(reserved);
    return w.ok();
}

std::optional<ImageEntry> ImageEntry::decode(std::span<const uint8_t> bytes)
{
    FieldReader r(bytes);
    ImageEntry e;
    e.camera = r.u8();
    const auto reserved = r.bytes(e.reserved.size());
    e.time = r.f64();
    e.size = r.u32();
    e.offset = r.u32();
    // The entry is 1 + 3 + 8 + 4 + 4 = 20 bytes, in the order camera, reserved, time, size,
    // offset.
    if (!r.ok()) return std::nullopt;
    std::copy(reserved.begin(), reserved.end(), e.reserved.begin());
    return e;
}

bool ImageEntry::encode(std::span<uint8_t> out) const
{
    if (out.size() < kImageEntrySize) return false;
    FieldWriter w(out);
    w.u8(camera).bytes(reserved).f64(time).u32(size).u32(offset);
    return w.ok();
}

std::array<uint8_t, kImageIndexSize> emptyImageIndex()
{
    std::array<uint8_t, kImageIndexSize> bytes {};
    // Only the first 16 bytes get the default head (mark 2, count 0); the 500 entries stay zero
    // from the array's initialiser.
    ImageFileHead {}.encode(bytes);
    return bytes;
}

std::optional<ImageEntry> imageEntryAt(std::span<const uint8_t> index, int n)
{
    if (n < 0 || n >= kImageEntryCount) return std::nullopt;
    // Entry 499 starts at 16 + 20 × 499 = 9,996 and ends at 10,016, the index's end.
    const std::size_t at = imageEntryOffset(n);
    if (!fieldFits(index.size(), at, kImageEntrySize)) return std::nullopt;
    return ImageEntry::decode(index.subspan(at, kImageEntrySize));
}

} // namespace qz
