// The address-book file SYSTEM\RUDAV_CT.SYS: a 10-byte head CatEndHeader, then 288-byte records
// CatEndRecord, record n at byte 288 x n - 278. Read and written field by field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qz::inline station {

struct CatEndHeader {
    static constexpr std::size_t kSize = 10;
    static constexpr int16_t kVersion = 540;

    int16_t version = kVersion; // not read
    int16_t reserved = 0; // never read or changed
    int32_t activeCount = 0; // records in use
    int16_t freeCount = 0; // freed records waiting to be reused

    bool operator==(const CatEndHeader&) const = default;

    static CatEndHeader decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

struct CatEndRecord {
    static constexpr std::size_t kSize = 288;
    static constexpr std::size_t kNameWidth = 128;
    static constexpr std::size_t kPhoneWidth = 30;
    static constexpr std::size_t kHostWidth = 120;
    static constexpr int32_t kDefaultPort = 2000;
    static constexpr int16_t kInUse = -1;
    static constexpr int16_t kFree = 0;

    int32_t code = 0; // the record's own number
    int16_t active = kFree;
    std::string name; // Windows-1252, trimmed: the server's computer name
    std::string dataPhone; // number the modem dials
    std::string host; // IP address or host name
    int32_t port = kDefaultPort;

    bool operator==(const CatEndRecord&) const = default;
    bool inUse() const { return active == kInUse; }
    // Freed and waiting to be reused. A flag that is neither -1 nor 0 is another writer's: such a
    // record is neither shown nor reused.
    bool isFree() const { return active == kFree; }

    // The freed record of a code: blank texts, port 2000.
    static CatEndRecord freed(int32_t code);

    static CatEndRecord decode(std::span<const uint8_t, kSize> bytes);
    void encode(std::span<uint8_t, kSize> out) const;
};

// Byte offset of record n (n >= 1).
constexpr uint64_t catEndRecordOffset(int32_t code)
{
    return CatEndHeader::kSize + (static_cast<uint64_t>(code) - 1) * CatEndRecord::kSize;
}
static_assert(catEndRecordOffset(3) == 288 * 3 - 278);

} // namespace qz::station
