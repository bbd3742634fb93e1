/*
 * Reads and writes VIEW.SYS: 32 tile bytes, then 32 names of 60 bytes each from offset 32, for
 * 1,952 bytes in all.
 */
#include "shared/recfiles/ViewFile.h"

#include "shared/ByteFields.h"

#include <algorithm>

namespace qz {

std::optional<ViewFileRecord> ViewFileRecord::decode(std::span<const uint8_t> bytes)
{
    // The length is checked up front, so a short input never yields a partial record.
    if (bytes.size() < kViewFileSize) return std::nullopt;
    FieldReader r(bytes);
    ViewFileRecord v;
    const auto order = r.bytes(v.tileOrder.size());
    std::copy(order.begin(), order.end(), v.tileOrder.begin());
    for (auto& name : v.cameraNames)
        name = r.text(kViewFileNameWidth);
    if (!r.ok()) return std::nullopt;
    return v;
}

bool ViewFileRecord::encode(std::span<uint8_t> out) const
{
    if (out.size() < kViewFileSize) return false;
    FieldWriter w(out);
    w.bytes(tileOrder);
    for (const auto& name : cameraNames)
        w.text(name, kViewFileNameWidth);
    return w.ok();
}

std::array<uint8_t, kViewFileSize> ViewFileRecord::encode() const
{
    // The array is exactly kViewFileSize bytes, so the span overload's length check passes.
    std::array<uint8_t, kViewFileSize> bytes {};
    encode(bytes);
    return bytes;
}

} // namespace qz
