/*
 * Reads and writes the 10-byte address-book head and the 288-byte records. Each field directly
 * follows the one before, with no gaps, in the order of the struct's fields.
 */
#include "station/core/addressbook/CatEndRecord.h"

#include "shared/ByteFields.h"

namespace qz::inline station {

CatEndHeader CatEndHeader::decode(std::span<const uint8_t, kSize> bytes)
{
    FieldReader r(bytes);
    CatEndHeader h;
    h.version = r.i16();
    h.reserved = r.i16();
    h.activeCount = r.i32();
    // The free count is 16 bits on file, while the in-use count is 32; 2 + 2 + 4 + 2 makes the 10
    // bytes.
    h.freeCount = r.i16();
    return h;
}

void CatEndHeader::encode(std::span<uint8_t, kSize> out) const
{
    FieldWriter(out).i16(version).i16(reserved).i32(activeCount).i16(freeCount);
}

CatEndRecord CatEndRecord::freed(int32_t code)
{
    // The default record gives flag kFree, blank texts and the default port; only the code is set.
    CatEndRecord r;
    r.code = code;
    return r;
}

CatEndRecord CatEndRecord::decode(std::span<const uint8_t, kSize> bytes)
{
    FieldReader r(bytes);
    CatEndRecord e;
    e.code = r.i32();
    e.active = r.i16();
    e.name = r.text(kNameWidth);
    e.dataPhone = r.text(kPhoneWidth);
    e.host = r.text(kHostWidth);
    e.port = r.i32();
    return e;
}

void CatEndRecord::encode(std::span<uint8_t, kSize> out) const
{
    FieldWriter(out)
        .i32(code)
        .i16(active)
        .text(name, kNameWidth)
        .text(dataPhone, kPhoneWidth)
        .text(host, kHostWidth)
        .i32(port);
}

// 4 + 2 + 128 + 30 + 120 + 4 = 288.
static_assert(4 + 2 + CatEndRecord::kNameWidth + CatEndRecord::kPhoneWidth + CatEndRecord::kHostWidth + 4
    == CatEndRecord::kSize);

} // namespace qz::station
