// Wave files built in code for the sound tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz::test {

// Appends the low `bytes` bytes of `value`, least significant first: 0x1234 with 2 bytes gives
// 0x34, 0x12.
inline void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes the id, its body size as four little-endian bytes, then the body, plus a zero pad byte
// when the size is odd; the size field leaves the pad out, so a 3-byte body takes 4 + 4 + 3 + 1 =
// 12 bytes.
inline void putChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id.begin(), id.end());
    putLe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) out.push_back(0);
}

inline std::vector<uint8_t> fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> b;
    // Bytes per frame: 2 channels of 16 bits give 4, and the byte rate below is rate × align.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    putLe(b, tag, 2);
    putLe(b, channels, 2);
    putLe(b, rate, 4);
    putLe(b, rate * align, 4);
    // The body is 16 bytes, and this field's low byte sits at offset 12, where the tests overwrite
    // it to break the frame size.
    putLe(b, align, 2);
    putLe(b, bits, 2);
    return b;
}

// RIFF "WAVE" around the given chunks (already encoded).
inline std::vector<uint8_t> riffWave(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> out { 'R', 'I', 'F', 'F' };
    // The RIFF size counts "WAVE" and the chunks, but not the 8-byte "RIFF" + size header.
    putLe(out, static_cast<uint32_t>(chunks.size() + 4), 4);
    out.insert(out.end(), { 'W', 'A', 'V', 'E' });
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// A plain 16-bit mono wave of `frames` frames at `rate`.
inline std::vector<uint8_t> pcm16Wave(std::size_t frames, uint32_t rate = 8000)
{
    std::vector<uint8_t> chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, rate, 16));
    // Two bytes per frame, every one 0x10.
    putChunk(chunks, "data", std::vector<uint8_t>(frames * 2, 0x10));
    return riffWave(chunks);
}

} // namespace qz::test
