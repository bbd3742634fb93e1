/*
 * Parses the bytes of a RIFF/WAVE file into WaveData by walking its chunks: the first fmt chunk
 * must describe a supported sample kind, channel count and rate, and the first data chunk gives
 * the samples, trimmed to whole frames. Chunks cut short by the end of the bytes are clipped
 * rather than rejected. The little-endian readers do no bounds checks, so each caller first makes
 * sure the offsets it reads are in range.
 */
#include "platform/sound/WaveFile.h"

#include <algorithm>
#include <cstring>

namespace qz {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The caller guarantees that at + 1 is inside b.
uint16_t le16(std::span<const uint8_t> b, std::size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t le32(std::span<const uint8_t> b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8)
        | (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Reads four bytes at at, which the caller guarantees exist.
bool idIs(std::span<const uint8_t> b, std::size_t at, const char* id)
{
    return std::memcmp(b.data() + at, id, 4) == 0;
}

std::optional<WaveFormat> readFormat(std::span<const uint8_t> chunk)
{
    // The base fields sit at 0 (tag), 2 (channels), 4 (rate), 12 (block align) and 14 (bits); the
    // byte rate at 8 is not read.
    if (chunk.size() < 16) return std::nullopt;
    uint16_t tag = le16(chunk, 0);
    const uint16_t channels = le16(chunk, 2);
    const uint32_t rate = le32(chunk, 4);
    const uint16_t blockAlign = le16(chunk, 12);
    const uint16_t bits = le16(chunk, 14);
    // In the extensible layout the sub-format GUID starts at offset 24, so 26 bytes are needed to
    // read its tag.
    if (tag == kFormatExtensible) {
        // The sub-format GUID starts with the plain format tag.
        if (chunk.size() < 26) return std::nullopt;
        tag = le16(chunk, 24);
    }
    WaveFormat format;
    // Only these tag and width pairs are accepted; 12-bit PCM or 64-bit float, for example, are
    // rejected.
    if (tag == kFormatPcm && bits == 8)
        format.sample = WaveSampleKind::Unsigned8;
    else if (tag == kFormatPcm && bits == 16)
        format.sample = WaveSampleKind::Signed16;
    else if (tag == kFormatPcm && bits == 24)
        format.sample = WaveSampleKind::Signed24;
    else if (tag == kFormatPcm && bits == 32)
        format.sample = WaveSampleKind::Signed32;
    else if (tag == kFormatFloat && bits == 32)
        format.sample = WaveSampleKind::Float32;
    else
        return std::nullopt;
    if (channels < 1 || channels > 8 || rate < 1 || rate > 384000) return std::nullopt;
    format.channels = channels;
    format.sampleRate = rate;
    // The block align must match the frame size, for example 4 for 16-bit stereo and 6 for 24-bit
    // stereo.
    if (blockAlign != format.bytesPerFrame()) return std::nullopt;
    return format;
}

} // namespace

uint32_t WaveFormat::bytesPerFrame() const
{
    uint32_t bytes = 2;
    switch (sample) {
    case WaveSampleKind::Unsigned8:
        bytes = 1;
        break;
    case WaveSampleKind::Signed16:
        bytes = 2;
        break;
    case WaveSampleKind::Signed24:
        bytes = 3;
        break;
    case WaveSampleKind::Signed32:
    case WaveSampleKind::Float32:
        bytes = 4;
        break;
    }
    return bytes * channels;
}

uint64_t WaveData::durationMs(std::size_t bytes) const
{
    const uint64_t perSecond = uint64_t(format.bytesPerFrame()) * format.sampleRate;
    if (perSecond == 0) return 0;
    // Rounds up, so a single byte at 176400 bytes per second still counts as 1 ms; a format with
    // zero channels gives 0 instead of dividing by zero.
    return (uint64_t(bytes) * 1000 + perSecond - 1) / perSecond;
}

std::optional<WaveData> parseWave(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || !idIs(bytes, 0, "RIFF") || !idIs(bytes, 8, "WAVE")) return std::nullopt;
    std::optional<WaveFormat> format;
    std::optional<std::span<const uint8_t>> data;
    // The RIFF size is not trusted: the chunks are walked to the end of what is there.
    std::size_t at = 12;
    // Needs a full 8-byte chunk header; the break below keeps at at most bytes.size(), so the
    // subtraction cannot wrap.
    while (bytes.size() - at >= 8) {
        const uint32_t size = le32(bytes, at + 4);
        const std::size_t start = at + 8;
        // A chunk claiming 1000 bytes with only 600 left gets a 600-byte body, and the loop then
        // stops.
        const std::size_t available = std::min<std::size_t>(size, bytes.size() - start);
        const auto body = bytes.subspan(start, available);
        // Only the first fmt and data chunks count, and a bad fmt chunk fails the whole parse.
        if (idIs(bytes, at, "fmt ") && !format) {
            format = readFormat(body);
            if (!format) return std::nullopt;
        } else if (idIs(bytes, at, "data") && !data) {
            data = body;
        }
        if (available < size) break;
        // Odd-sized chunks are followed by a pad byte, which is skipped.
        at = start + size + (size & 1u); // chunks are padded to an even length
        if (at > bytes.size()) break;
    }
    if (!format || !data) return std::nullopt;
    WaveData wave;
    wave.format = *format;
    const std::size_t frame = format->bytesPerFrame();
    // A partial last frame is dropped: 10 bytes of 4-byte frames keep 8.
    const std::size_t whole = data->size() / frame * frame;
    wave.samples.assign(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(whole));
    return wave;
}

} // namespace qz
