/*
 * Keeps the capture settings in the registry under one key, with every read and write under one
 * mutex. The standard and the sync switch are single bytes, and one 16-byte value holds every
 * device's resolution index. Four byte tables hold, per camera, a user value (0-10,000) and the
 * register values derived from it. The tables load lazily on first use and stay in memory:
 * setAdjustment changes only memory, and saveAdjustments writes all four back. Each load first
 * removes two older value names of its table.
 */
#include "capture/CaptureSettings.h"

#include <algorithm>

namespace qz {
namespace {

uint16_t get16(const uint8_t* p)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234, and put16 writes the same order.
    return uint16_t(p[0] | p[1] << 8);
}
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A table filled with one entry, repeated.
template <size_t N> void fill(std::array<uint8_t, N>& table, std::initializer_list<uint16_t> entry)
{
    // Each value takes 2 bytes, so a pair default such as {5000, 0} is 4 bytes and a 192-byte
    // table gets 48 copies.
    const size_t width = entry.size() * 2;
    for (size_t at = 0; at + width <= N; at += width) {
        size_t i = 0;
        for (uint16_t v : entry)
            put16(&table[at + 2 * i++], v);
    }
}

// The table's stored value: whole entries that the value holds are taken, the rest keep their
// defaults.
template <size_t N>
void loadTable(Registry& r, const char* name, const char* old1, const char* old2, std::array<uint8_t, N>& table,
    size_t entryBytes, std::initializer_list<uint16_t> defaults)
{
    // The two older value names are deleted on every load, whether or not the current value
    // exists.
    r.remove(kCaptureSettingsKey, old1);
    r.remove(kCaptureSettingsKey, old2);
    fill(table, defaults);
    const auto stored = r.read(kCaptureSettingsKey, name);
    if (!stored) return;
    // Rounds down to whole entries: a 10-byte stored pair table copies 8 bytes (two entries), the
    // rest keep the defaults just filled, and bytes past N are ignored.
    const size_t whole = std::min(stored->size(), N) / entryBytes * entryBytes;
    std::copy_n(stored->begin(), whole, table.begin());
}

constexpr size_t kPair = 4;
constexpr size_t kTriple = 6;

// Camera c uses the first of its three entries.
size_t pairAt(int camera)
{
    // Each camera owns 12 bytes of a pair table and 18 of the triple table, so 16 cameras fill 192
    // and 288 bytes.
    return size_t(3 * camera) * kPair;
}
size_t tripleAt(int camera)
{
    return size_t(3 * camera) * kTriple;
}

} // namespace

int mapAdjustValue(int v, int minimum, int maximum, int neutral)
{
    // With range -50..50 and neutral 0, v 2500 gives -50 + 2500*50/5000 = -25 and v 7500 gives 25;
    // the division truncates.
    if (v <= kAdjustNeutral) return minimum + v * (neutral - minimum) / kAdjustNeutral;
    return neutral + (v - kAdjustNeutral) * (maximum - neutral) / kAdjustNeutral;
}

CaptureSettings::CaptureSettings(Registry registry)
    : registry_(std::move(registry))
{
}

std::optional<uint8_t> CaptureSettings::readByte(const char* name)
{
    const auto v = registry_.read(kCaptureSettingsKey, name);
    // A value of any length other than one byte counts as missing, so the caller's default
    // applies.
    if (!v || v->size() != 1) return std::nullopt;
    return (*v)[0];
}

uint8_t CaptureSettings::readStandard()
{
    std::lock_guard lock(m_);
    return readByte("Standard").value_or(kDefaultStandard);
}

int16_t CaptureSettings::writeStandard(uint8_t standard)
{
    std::lock_guard lock(m_);
    if (!registry_.createKey(kCaptureSettingsKey)) return kAccessDenied;
    registry_.write(kCaptureSettingsKey, "Standard", std::span(&standard, 1));
    return 0;
}

uint8_t CaptureSettings::readResolution(int device)
{
    std::lock_guard lock(m_);
    // Older value names are deleted, and the cache starts from zeros, so a short or missing stored
    // value leaves the remaining devices at 0.
    registry_.remove(kCaptureSettingsKey, "Resolution");
    registry_.remove(kCaptureSettingsKey, "Resolution16");
    resolutions_.fill(0);
    if (const auto v = registry_.read(kCaptureSettingsKey, "ResolutionN"))
        std::copy_n(v->begin(), std::min(v->size(), resolutions_.size()), resolutions_.begin());
    resolutionsRead_ = true;
    return device >= 1 && device <= 16 ? resolutions_[size_t(device - 1)] : 0;
}

int16_t CaptureSettings::writeResolution(int device, uint8_t index)
{
    if (device < 1 || device > 16) return kInvalidParameter;
    // The value holds every device's entry: the others come from the stored value, never from
    // entries that were never read.
    bool read;
    {
        std::lock_guard lock(m_);
        // Only the flag is read under the lock; readResolution takes the lock itself, and its
        // return value is unused here: it is called to fill resolutions_.
        read = resolutionsRead_;
    }
    if (!read) readResolution(device);
    std::lock_guard lock(m_);
    if (!registry_.createKey(kCaptureSettingsKey)) return kAccessDenied;
    resolutions_[size_t(device - 1)] = index;
    registry_.write(kCaptureSettingsKey, "ResolutionN", resolutions_);
    return 0;
}

uint8_t CaptureSettings::readSync()
{
    std::lock_guard lock(m_);
    return readByte("Sync").value_or(0);
}

int16_t CaptureSettings::writeSync(uint32_t value)
{
    std::lock_guard lock(m_);
    if (!registry_.createKey(kCaptureSettingsKey)) return kAccessDenied;
    // Only the low byte counts: 0x100 stores 0, and 0x01 stores 1.
    const uint8_t v = (value & 0xFF) != 0 ? 1 : 0;
    registry_.write(kCaptureSettingsKey, "Sync", std::span(&v, 1));
    return 0;
}

int CaptureSettings::frameRate(int resolutionIndex)
{
    // Any nonzero switch counts as on, so the rate never reaches 0.
    const int rate = resolutionIndex == 5 ? 13 : 15;
    // Index 5 gives 13, or 8 with sync on; other indexes give 15, or 10.
    return readSync() != 0 ? rate - 5 : rate;
}

void CaptureSettings::loadLocked()
{
    // Per-camera defaults: user value 5000 with brightness register 0, contrast 216, hue 0 and
    // saturation 254 and 180.
    loadTable(registry_, "BriN", "Bri", "Bri16", tables_.bri, kPair, { kAdjustNeutral, 0 });
    loadTable(registry_, "ConN", "Con", "Con16", tables_.con, kPair, { kAdjustNeutral, 216 });
    loadTable(registry_, "HueN", "Hue", "Hue16", tables_.hue, kPair, { kAdjustNeutral, 0 });
    loadTable(registry_, "SatN", "Sat", "Sat16", tables_.sat, kTriple, { kAdjustNeutral, 254, 180 });
    loaded_ = true;
}

void CaptureSettings::ensureLoaded()
{
    // Tables never loaded would save or apply zeros over the stored settings.
    if (!loaded_) loadLocked();
}

void CaptureSettings::loadAdjustments()
{
    std::lock_guard lock(m_);
    loadLocked();
}

void CaptureSettings::saveAdjustments()
{
    std::lock_guard lock(m_);
    ensureLoaded();
    registry_.write(kCaptureSettingsKey, "BriN", tables_.bri);
    registry_.write(kCaptureSettingsKey, "ConN", tables_.con);
    registry_.write(kCaptureSettingsKey, "HueN", tables_.hue);
    registry_.write(kCaptureSettingsKey, "SatN", tables_.sat);
}

void CaptureSettings::setAdjustment(int camera, Adjust which, int value)
{
    if (camera < 0 || camera >= kAdjustCameras) return;
    const int v = std::clamp(value, 0, kAdjustMax);
    std::lock_guard lock(m_);
    ensureLoaded();
    switch (which) {
    case Adjust::Brightness: {
        // v 0 maps to -50 and then -128; v 10000 maps to 50, and 50*128/50 = 128 is capped at 127.
        // The word holds the signed value.
        const int m = mapAdjustValue(v, -50, 50, 0);
        const int r = std::min(m * 128 / 50, 127);
        put16(&tables_.bri[pairAt(camera)], uint16_t(v));
        put16(&tables_.bri[pairAt(camera) + 2], uint16_t(int16_t(r)));
        break;
    }
    case Adjust::Contrast: {
        // v 5000 gives 100, and 100*511/236 = 216, the table default; v 10000 gives 236 and then
        // 511.
        const int m = mapAdjustValue(v, 0, 236, 100);
        put16(&tables_.con[pairAt(camera)], uint16_t(v));
        put16(&tables_.con[pairAt(camera) + 2], uint16_t(std::min(m * 511 / 236, 511)));
        break;
    }
    case Adjust::Hue: {
        const int m = mapAdjustValue(v, -90, 90, 0);
        // The sign is reversed: v 10000 gives 90 and then -128; v 0 gives -90 and then 128,
        // clamped to 127.
        const int r = std::clamp(-m * 128 / 90, -128, 127);
        put16(&tables_.hue[pairAt(camera)], uint16_t(v));
        put16(&tables_.hue[pairAt(camera) + 2], uint16_t(int16_t(r)));
        break;
    }
    case Adjust::Saturation: {
        // v 5000 gives 254, so U is 254 and V is 254*180/254 = 180, the defaults; V is U scaled by
        // 180/254.
        const int m = mapAdjustValue(v, 0, 511, 254);
        put16(&tables_.sat[tripleAt(camera)], uint16_t(v));
        put16(&tables_.sat[tripleAt(camera) + 2], uint16_t(m * 254 / 254));
        put16(&tables_.sat[tripleAt(camera) + 4], uint16_t(m * 180 / 254));
        break;
    }
    }
}

int CaptureSettings::adjustment(int camera, Adjust which)
{
    if (camera < 0 || camera >= kAdjustCameras) return 0;
    std::lock_guard lock(m_);
    ensureLoaded();
    switch (which) {
    case Adjust::Brightness: return get16(&tables_.bri[pairAt(camera)]);
    case Adjust::Contrast: return get16(&tables_.con[pairAt(camera)]);
    case Adjust::Hue: return get16(&tables_.hue[pairAt(camera)]);
    case Adjust::Saturation: return get16(&tables_.sat[tripleAt(camera)]);
    }
    return 0;
}

AdjustRegisters CaptureSettings::registers(int camera)
{
    std::lock_guard lock(m_);
    ensureLoaded();
    // The tables are loaded even for an out-of-range camera, which then gets AdjustRegisters'
    // defaults.
    if (camera < 0 || camera >= kAdjustCameras) return {};
    return { int16_t(get16(&tables_.bri[pairAt(camera) + 2])), get16(&tables_.con[pairAt(camera) + 2]),
        int16_t(get16(&tables_.hue[pairAt(camera) + 2])), get16(&tables_.sat[tripleAt(camera) + 2]),
        get16(&tables_.sat[tripleAt(camera) + 4]) };
}

} // namespace qz
