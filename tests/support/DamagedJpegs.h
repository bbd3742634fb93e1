// JPEG pictures a decoder refuses, each made from a good one by a small change, as a damaged
// transfer or a faulty server gives them: for the tests that a refused picture costs only itself.
// Also changes that a decoder reads through (stray bytes) or that make a picture claim more than
// it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::test {

// Where the frame header (SOF0 to SOF3) starts: its marker's 0xFF. 0 when there is none.
inline size_t frameHeaderAt(const std::vector<uint8_t>& jpeg)
{
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
        if (jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC3) return i;
        i += 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    }
    return 0;
}

// The picture with a few stray bytes before the marker that follows its frame header: the JPEG
// library warns ("extraneous bytes before marker") and reads on.
inline std::vector<uint8_t> withStrayBytes(const std::vector<uint8_t>& good, size_t count = 2)
{
    const size_t sof = frameHeaderAt(good);
    const size_t next = sof + 2 + (size_t(good[sof + 2]) << 8 | good[sof + 3]);
    std::vector<uint8_t> out = good;
    out.insert(out.begin() + ptrdiff_t(next), count, uint8_t(0x5A));
    return out;
}

// The picture with its frame header stating another size: the data is the small picture's, so a
// decoder reads it to its end and fills the rest.
inline std::vector<uint8_t> statingSize(const std::vector<uint8_t>& good, int width, int height)
{
    const size_t sof = frameHeaderAt(good);
    std::vector<uint8_t> out = good;
    out[sof + 5] = uint8_t(height >> 8);
    out[sof + 6] = uint8_t(height);
    out[sof + 7] = uint8_t(width >> 8);
    out[sof + 8] = uint8_t(width);
    return out;
}

struct DamagedJpeg {
    std::string what;
    std::vector<uint8_t> bytes;
};

// Each kind of header the JPEG library refuses (after reading part of it), and pictures cut or
// garbled before their header ends. `good` is a baseline picture with three components.
inline std::vector<DamagedJpeg> damagedJpegs(const std::vector<uint8_t>& good)
{
    const size_t sof = frameHeaderAt(good);
    // Frame header: FF Cn, length (2), precision, height (2), width (2), components, then for
    // each component its id, sampling factors and table.
    auto changed = [&](const char* what, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
        DamagedJpeg d { what, good };
        for (const auto& [offset, value] : bytes)
            d.bytes[sof + offset] = value;
        return d;
    };
    std::vector<DamagedJpeg> out = {
        changed("sample precision 12", { { 4, 12 } }),
        changed("height 0", { { 5, 0 }, { 6, 0 } }),
        changed("width 65535", { { 7, 0xFF }, { 8, 0xFF } }),
        changed("sampling factors 0x00", { { 11, 0x00 } }),
        changed("sampling factors 0x55", { { 11, 0x55 } }),
        changed("no components", { { 9, 0 } }),
        changed("lossless frame (SOF3)", { { 1, 0xC3 } }),
        changed("second component's sampling factors 0x00", { { 14, 0x00 } }),
        changed("component count past the header", { { 9, 200 } }),
    };
    out.push_back(
        { "header cut short", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(sof + 9)) });
    out.push_back({ "start marker alone", { 0xFF, 0xD8 } });
    std::vector<uint8_t> noise(600);
    uint32_t seed = 7;
    for (uint8_t& b : noise)
        b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    noise[0] = 0xFF;
    noise[1] = 0xD8;
    out.push_back({ "random bytes after a start marker", noise });
    return out;
}

} // namespace qz::test
