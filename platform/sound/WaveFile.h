// Reading wave data: a RIFF "WAVE" file with its "fmt " and "data" chunks, as the station's sound
// files hold it (SYSTEM\NORV_SD1.SYS .. NORV_SD5.SYS are wave files whatever their names).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz {

// The longest wave file there can be: the RIFF head and its 32-bit chunk size.
constexpr uint64_t kWaveFileMaxSize = 8 + uint64_t { UINT32_MAX };

enum class WaveSampleKind : uint8_t { Unsigned8, Signed16, Signed24, Signed32, Float32 };

struct WaveFormat {
    WaveSampleKind sample = WaveSampleKind::Signed16;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;

    uint32_t bytesPerFrame() const;
    bool operator==(const WaveFormat&) const = default;
};

struct WaveData {
    WaveFormat format;
    // Whole frames of samples as the file holds them (little-endian); a data chunk that claims
    // more than the file holds is cut to what is there.
    std::vector<uint8_t> samples;

    // Milliseconds that `bytes` of samples last, rounded up.
    uint64_t durationMs(std::size_t bytes) const;
};

// nullopt for data that is not a RIFF wave file, has no format or no data chunk, or holds a
// format other than integer PCM of 8, 16, 24 or 32 bits or 32-bit float (plain or in the
// extensible form), with 1 to 8 channels at 1 to 384,000 samples a second.
std::optional<WaveData> parseWave(std::span<const uint8_t> bytes);

} // namespace qz
