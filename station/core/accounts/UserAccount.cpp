/*
 * Converts a 646-byte account record to and from UserAccount at fixed byte offsets, and answers
 * range-checked right and camera questions. decode keeps the whole record in image, and encode
 * starts from image before writing the fields back, so bytes that no field covers come back as
 * they were read. cleared builds the empty account from its fields and fills its image with them.
 */
#include "station/core/accounts/UserAccount.h"

#include "shared/ByteFields.h"
#include "shared/TextField.h"

#include <algorithm>

namespace qz::inline station {

namespace {
constexpr std::size_t kIndex = 0;
constexpr std::size_t kActive = 4;
constexpr std::size_t kName = 6;
constexpr std::size_t kNameWidth = 32;
constexpr std::size_t kHash = 38;
constexpr std::size_t kLongName = 53;
constexpr std::size_t kLongNameWidth = 64;
constexpr std::size_t kFlags = 117;
constexpr std::size_t kBlocked = 119;
constexpr std::size_t kExpires = 120;
// The expiry text ends at 131; the 25 bytes from there to kAnyDay at 156 belong to no field here
// and pass through image unchanged.
constexpr std::size_t kExpiryDate = 121;
constexpr std::size_t kExpiryWidth = 10;
constexpr std::size_t kAnyDay = 156;
constexpr std::size_t kPeriodEnabled = 157;
// Periods are enabled in the 21 bytes 157..177; bytes 178 and 179 lie between them and the first
// period start and also pass through image.
constexpr std::size_t kPeriodStart = 180;
constexpr std::size_t kPeriodEnd = 348;
constexpr std::size_t kCameras = 516;
constexpr std::size_t kRightsAt = 548;
static_assert(kExpiryDate + kExpiryWidth + 5 + 10 * 2 == kAnyDay);
// Twenty-one doubles of 8 bytes each: starts run 180..347, ends 348..515, and cameras begin at
// 516. The cameras' 32 bytes end at 548, where the 98 right bytes run to 646, the record size.
static_assert(kPeriodStart + 21 * 8 == kPeriodEnd);
static_assert(kRightsAt + UserAccount::kFileRights == UserAccount::kSize);
} // namespace

bool UserAccount::hasRight(int right) const
{
    // Right r is element r - 1, so right 27 reads rights[26], which came from byte 548 + 26 = 574.
    // Any nonzero byte grants the right. Rights 99 and 100 are never filled from the file, so they
    // answer false unless set in memory.
    return right >= 1 && right <= kRights && rights[static_cast<std::size_t>(right - 1)] != 0;
}

bool UserAccount::mayView(int camera) const
{
    // Unlike a right, a camera counts only when its byte is exactly 1. Camera 1 is the byte at
    // 516.
    return camera >= 1 && camera <= 32 && cameras[static_cast<std::size_t>(camera - 1)] == 1;
}

UserAccount UserAccount::decode(std::span<const uint8_t, kSize> bytes)
{
    UserAccount a;
    // The raw copy is what lets encode keep the unparsed gaps.
    std::copy(bytes.begin(), bytes.end(), a.image.begin());
    a.index = FieldReader(bytes, kIndex).i32();
    a.active = FieldReader(bytes, kActive).i16();
    a.name = FieldReader(bytes, kName).text(kNameWidth);
    a.passwordHash = FieldReader(bytes, kHash).text(kPasswordHashWidth);
    a.longName = FieldReader(bytes, kLongName).text(kLongNameWidth);
    FieldReader flags(bytes, kFlags);
    // One reader serves both flag bytes, so they are read from 117 and 118 in turn.
    for (auto& f : a.flags)
        f = flags.u8();
    a.blocked = FieldReader(bytes, kBlocked).u8();
    a.expires = FieldReader(bytes, kExpires).u8();
    a.expiryDate = FieldReader(bytes, kExpiryDate).text(kExpiryWidth);
    a.anyDay = FieldReader(bytes, kAnyDay).u8();
    FieldReader enabled(bytes, kPeriodEnabled);
    for (auto& e : a.periodEnabled)
        e = enabled.u8();
    FieldReader starts(bytes, kPeriodStart);
    for (auto& t : a.periodStart)
        t = starts.f64();
    FieldReader ends(bytes, kPeriodEnd);
    for (auto& t : a.periodEnd)
        t = ends.f64();
    FieldReader cameras(bytes, kCameras);
    for (auto& c : a.cameras)
        c = cameras.u8();
    FieldReader rights(bytes, kRightsAt);
    // Only the 98 rights on file are read, so rights[98] and rights[99] keep their zero.
    for (int i = 0; i < kFileRights; ++i)
        a.rights[static_cast<std::size_t>(i)] = rights.u8();
    return a;
}

void UserAccount::encode(std::span<uint8_t, kSize> out) const
{
    // Writing the fields over the image, not over zeroes, is what preserves the gaps; an account
    // never decoded has a zero image and writes zero gaps.
    std::copy(image.begin(), image.end(), out.begin());
    FieldWriter(out, kIndex).i32(index);
    FieldWriter(out, kActive).i16(active);
    FieldWriter(out, kName).text(name, kNameWidth);
    FieldWriter(out, kHash).text(passwordHash, kPasswordHashWidth);
    FieldWriter(out, kLongName).text(longName, kLongNameWidth);
    FieldWriter flagBytes(out, kFlags);
    for (const auto f : flags)
        flagBytes.u8(f);
    FieldWriter(out, kBlocked).u8(blocked);
    FieldWriter(out, kExpires).u8(expires);
    FieldWriter(out, kExpiryDate).text(expiryDate, kExpiryWidth);
    FieldWriter(out, kAnyDay).u8(anyDay);
    FieldWriter enabled(out, kPeriodEnabled);
    for (const auto e : periodEnabled)
        enabled.u8(e);
    FieldWriter starts(out, kPeriodStart);
    for (const auto t : periodStart)
        starts.f64(t);
    FieldWriter ends(out, kPeriodEnd);
    for (const auto t : periodEnd)
        ends.f64(t);
    FieldWriter tail(out, kCameras);
    for (const auto c : cameras)
        tail.u8(c);
    FieldWriter rightBytes(out, kRightsAt);
    for (int i = 0; i < kFileRights; ++i)
        rightBytes.u8(rights[static_cast<std::size_t>(i)]);
}

UserAccount UserAccount::cleared()
{
    UserAccount a;
    a.expiryDate = "00/00/0000";
    a.periodStart.fill(-1.0);
    a.periodEnd.fill(-1.0);
    // The cleared account's image is filled from its own fields, so its image and its fields
    // agree.
    a.encode(a.image);
    return a;
}

} // namespace qz::station
