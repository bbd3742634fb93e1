/*
 * Converts the station configuration record between its fixed byte layout and StationConfig, and
 * supplies its default values and the range clamping of its index fields. decodeStationConfig pads
 * short input with zeros to kSize, reads every field in layout order, then clamps the index
 * fields. encodeStationConfig writes the same fields in the same order at the same widths, so a
 * field added to one must be added to the other at the same place.
 */
#include "station/core/StationConfig.h"

#include "shared/ByteFields.h"

#include <algorithm>

namespace qz::inline station {

StationConfig gStationConfig;

namespace {

// The disk part must end exactly where the comm part starts, and the comm part at kSize; resizing
// a part without moving the offsets fails to compile.
static_assert(StationConfig::kDiskOffset + DiskUnitConfig::kSize == StationConfig::kCommOffset);
static_assert(StationConfig::kCommOffset + CommConfig::kSize == StationConfig::kSize);

template <typename T, std::size_t N> void readArray(FieldReader& r, std::array<T, N>& a)
{
    // Byte arrays are read as one block; if fewer than N bytes come back, the remaining elements
    // keep the values the array already held.
    if constexpr (sizeof(T) == 1) {
        const auto raw = r.bytes(N);
        std::copy_n(raw.begin(), std::min(raw.size(), N), a.begin());
    } else {
        for (auto& v : a)
            v = r.read<T>();
    }
}

template <typename T, std::size_t N> void writeArray(FieldWriter& w, const std::array<T, N>& a)
{
    for (auto v : a)
        w.write<T>(v);
}

uint8_t clampByte(uint8_t v, uint8_t lo, uint8_t hi)
{
    return std::clamp(v, lo, hi);
}

} // namespace

StationConfig defaultStationConfig()
{
    StationConfig c;
    c.version = 600;
    c.emptyFlag = -1;
    c.logIndex = 1;
    c.mosaicStyle = 6;
    c.selectedCamera = 1;
    // One large cell per page of style 4, spread over the 32 cameras as 8, 16, 24 and 32.
    c.largeCell = { 8, 16, 24, 32 };
    // TextPairTable: 50 blank texts of 15 characters, then 25 zero values.
    std::fill(c.nameTable.begin(), c.nameTable.begin() + 750, uint8_t(' '));

    // Each of the ten units gets a 10 percent reserve and an alert at 90 percent.
    for (int u = 0; u < DiskUnitConfig::kUnits; ++u) {
        c.disk.reservePercent[u] = 10;
        c.disk.alertPercent[u] = 90;
    }

    c.comm.dialAttempts = 3;
    c.comm.redialWait = 5;
    c.comm.rings = 2;
    c.comm.reserved133 = 2;
    c.comm.dialMode.assign(1, 'T');
    c.comm.networkEnabled = 1;
    return c;
}

void clampStationConfigIndices(StationConfig& c)
{
    c.logIndex = clampByte(c.logIndex, 1, 10);
    c.mosaicStyle = clampByte(c.mosaicStyle, 1, 7);
    c.selectedCamera = clampByte(c.selectedCamera, 1, 32);
    for (auto& cell : c.largeCell)
        cell = clampByte(cell, 1, 32);
}

StationConfig decodeStationConfig(std::span<const uint8_t> data)
{
    // Input shorter than kSize leaves the trailing bytes zero; anything past kSize is ignored.
    std::array<uint8_t, StationConfig::kSize> raw {};
    std::copy_n(data.begin(), std::min(data.size(), raw.size()), raw.begin());

    StationConfig c;
    FieldReader r(raw);
    c.version = r.i16();
    c.reserved2 = r.i16();
    c.runningFlag = r.i16();
    c.dvrMode = r.i16();
    readArray(r, c.reserved8);
    c.soundEnabled = r.i16();
    c.emptyFlag = r.i16();
    readArray(r, c.reserved20);
    readArray(r, c.reserved28);
    c.logIndex = r.u8();
    c.reserved38 = r.u8();
    c.mosaicStyle = r.u8();
    readArray(r, c.reserved40);
    c.selectedCamera = r.u8();
    readArray(r, c.largeCell);
    readArray(r, c.reserved47);
    readArray(r, c.reserved49);
    readArray(r, c.nameTable);

    DiskUnitConfig& d = c.disk;
    d.configured = r.u8();
    readArray(r, d.reservedA);
    readArray(r, d.reservedB);
    readArray(r, d.selected);
    // Each drive is a two-byte text field, so the ten drives take twenty bytes.
    for (auto& drive : d.drive)
        drive = r.text(2);
    readArray(r, d.reservePercent);
    readArray(r, d.alertEnabled);
    readArray(r, d.alertPercent);

    CommConfig& m = c.comm;
    m.computerName = r.text(CommConfig::kComputerNameWidth);
    m.modem = r.u8();
    m.dialAttempts = r.u8();
    m.redialWait = r.i16();
    m.rings = r.u8();
    m.reserved133 = r.u8();
    m.dialMode = r.text(1);
    m.networkEnabled = r.u8();
    m.ownIp = r.text(CommConfig::kOwnIpWidth);

    // Because clamping follows reading, an all-zero record still yields logIndex, mosaicStyle,
    // selectedCamera and every large cell equal to 1.
    clampStationConfigIndices(c);
    return c;
}

// The writes mirror decodeStationConfig field by field; text fields are written at the same widths
// the decoder reads them.
void encodeStationConfig(const StationConfig& c, std::span<uint8_t, StationConfig::kSize> out)
{
    FieldWriter w(out);
    w.i16(c.version).i16(c.reserved2).i16(c.runningFlag).i16(c.dvrMode);
    writeArray(w, c.reserved8);
    w.i16(c.soundEnabled).i16(c.emptyFlag);
    writeArray(w, c.reserved20);
    writeArray(w, c.reserved28);
    w.u8(c.logIndex).u8(c.reserved38).u8(c.mosaicStyle);
    writeArray(w, c.reserved40);
    w.u8(c.selectedCamera);
    writeArray(w, c.largeCell);
    writeArray(w, c.reserved47);
    writeArray(w, c.reserved49);
    writeArray(w, c.nameTable);

    const DiskUnitConfig& d = c.disk;
    w.u8(d.configured);
    writeArray(w, d.reservedA);
    writeArray(w, d.reservedB);
    writeArray(w, d.selected);
    for (const auto& drive : d.drive)
        w.text(drive, 2);
    writeArray(w, d.reservePercent);
    writeArray(w, d.alertEnabled);
    writeArray(w, d.alertPercent);

    const CommConfig& m = c.comm;
    w.text(m.computerName, CommConfig::kComputerNameWidth);
    w.u8(m.modem).u8(m.dialAttempts).i16(m.redialWait).u8(m.rings).u8(m.reserved133);
    w.text(m.dialMode, 1);
    w.u8(m.networkEnabled);
    w.text(m.ownIp, CommConfig::kOwnIpWidth);
}

} // namespace qz::station
