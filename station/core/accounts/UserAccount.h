// UserAccount: a user account of the server's account file NORV_CTA.SYS: a 34-byte head, then
// records of 646 bytes, read field by field at their offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qz::inline station {

constexpr std::string_view kAccountFileName = "NORV_CTA.SYS";
constexpr std::size_t kAccountFileHeadSize = 34;
constexpr std::size_t kAccountFileMaxRecords = 1000;

struct UserAccount {
    static constexpr std::size_t kSize = 646;
    static constexpr std::size_t kPasswordHashWidth = 15;
    static constexpr int kDays = 7;
    static constexpr int kPeriods = 3;
    static constexpr int kFileRights = 98;
    static constexpr int kRights = 100; // rights 99 and 100 exist in memory only and stay 0

    int32_t index = 0;
    int16_t active = 0; // -1 = record in use
    std::string name; // Windows-1252, trimmed
    std::string passwordHash;
    std::string longName;
    std::array<uint8_t, 2> flags {}; // the two flag bytes before blocked
    uint8_t blocked = 0;
    uint8_t expires = 0;
    std::string expiryDate; // "dd/mm/yyyy"
    uint8_t anyDay = 0; // one schedule (day 1) for every day
    std::array<uint8_t, kDays * kPeriods> periodEnabled {};
    std::array<double, kDays * kPeriods> periodStart {}; // OLE dates
    std::array<double, kDays * kPeriods> periodEnd {};
    std::array<uint8_t, 32> cameras {};
    std::array<uint8_t, kRights> rights {};

    std::array<uint8_t, kSize> image {};

    // Element of day d (1..7, Sunday = 1) and period p (1..3) in the period arrays.
    static constexpr std::size_t periodIndex(int day, int period)
    {
        return static_cast<std::size_t>((period - 1) * kDays + (day - 1));
    }
    // Range-checked: false outside 1..100 and 1..32.
    bool hasRight(int right) const;
    bool mayView(int camera) const;

    static UserAccount decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
    // The empty account of qzClearUser: nothing set, expiry "00/00/0000", every period disabled
    // from -1 to -1.
    static UserAccount cleared();
};

// The longest account file: its head and the most records it holds. A longer one is damaged.
constexpr uint64_t kAccountFileMaxSize = kAccountFileHeadSize + UserAccount::kSize * kAccountFileMaxRecords;

} // namespace qz::station
