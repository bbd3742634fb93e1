#include "station/core/accounts/UserAccount.h"

#include "shared/ByteFields.h"
#include "shared/TextField.h"

#include <algorithm>

namespace qz {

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
constexpr std::size_t kExpiryDate = 121;
constexpr std::size_t kExpiryWidth = 10;
constexpr std::size_t kAnyDay = 156;
constexpr std::size_t kPeriodEnabled = 157;
constexpr std::size_t kPeriodStart = 180;
constexpr std::size_t kPeriodEnd = 348;
constexpr std::size_t kCameras = 516;
constexpr std::size_t kRightsAt = 548;
static_assert(kExpiryDate + kExpiryWidth + 5 + 10 * 2 == kAnyDay);
static_assert(kPeriodStart + 21 * 8 == kPeriodEnd);
static_assert(kRightsAt + UserAccount::kFileRights == UserAccount::kSize);
} // namespace

bool UserAccount::hasRight(int right) const
{
    return right >= 1 && right <= kRights && rights[static_cast<std::size_t>(right - 1)] != 0;
}

bool UserAccount::mayView(int camera) const
{
    return camera >= 1 && camera <= 32 && cameras[static_cast<std::size_t>(camera - 1)] == 1;
}

UserAccount UserAccount::decode(std::span<const uint8_t, kSize> bytes)
{
    UserAccount a;
    std::copy(bytes.begin(), bytes.end(), a.image.begin());
    FieldReader r(bytes);
    a.index = r.i32();
    a.active = r.i16();
    a.name = r.text(kNameWidth);
    a.passwordHash = r.text(kPasswordHashWidth);
    a.longName = r.text(kLongNameWidth);
    for (auto& f : a.flags) f = r.u8();
    a.blocked = r.u8();
    a.expires = r.u8();
    a.expiryDate = r.text(kExpiryWidth);
    r.skip(5 + 10 * 2);
    a.anyDay = r.u8();
    for (auto& e : a.periodEnabled) e = r.u8();
    r.skip(2);
    for (auto& s : a.periodStart) s = r.f64();
    for (auto& e : a.periodEnd) e = r.f64();
    for (auto& c : a.cameras) c = r.u8();
    for (int i = 0; i < kFileRights; ++i) a.rights[static_cast<std::size_t>(i)] = r.u8();
    return a;
}

void UserAccount::encode(std::span<uint8_t, kSize> out) const
{
    std::copy(image.begin(), image.end(), out.begin());
    FieldWriter w(out);
    w.i32(index).i16(active);
    w.text(name, kNameWidth).text(passwordHash, kPasswordHashWidth).text(longName, kLongNameWidth);
    for (const auto f : flags) w.u8(f);
    w.u8(blocked).u8(expires).text(expiryDate, kExpiryWidth);
    FieldWriter(out, kAnyDay).u8(anyDay);
    FieldWriter enabled(out, kPeriodEnabled);
    for (const auto e : periodEnabled) enabled.u8(e);
    FieldWriter times(out, kPeriodStart);
    for (const auto s : periodStart) times.f64(s);
    for (const auto e : periodEnd) times.f64(e);
    FieldWriter tail(out, kCameras);
    for (const auto c : cameras) tail.u8(c);
    for (int i = 0; i < kFileRights; ++i) tail.u8(rights[static_cast<std::size_t>(i)]);
}

UserAccount UserAccount::cleared()
{
    UserAccount a;
    a.expiryDate = "00/00/0000";
    a.periodStart.fill(-1.0);
    a.periodEnd.fill(-1.0);
    a.encode(a.image);
    return a;
}

} // namespace qz
