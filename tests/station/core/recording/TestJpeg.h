// Real JPEG pictures for the tests, and a full decode to check them, through TurboJPEG.
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qz::test {

// A width x height picture of bands whose colour starts at `shade`.
inline std::vector<uint8_t> testJpeg(int width, int height, uint8_t shade)
{
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
            p[0] = static_cast<uint8_t>(shade + x);
            p[1] = static_cast<uint8_t>(shade + y * 2);
            p[2] = static_cast<uint8_t>(255 - shade);
        }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> jpeg;
    if (tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 75, 0) == 0)
        jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

// True when the bytes decode as a whole JPEG picture.
inline bool decodesAsJpeg(std::span<const uint8_t> jpeg)
{
    if (jpeg.size() < 4) return false;
    tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                  &subsamp, &colorspace)
        == 0;
    if (ok) {
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        ok = tjDecompress2(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels.data(), width, 0,
                 height, TJPF_RGB, 0)
            == 0; // a warning, such as a picture cut short, fails too
    }
    tjDestroy(tj);
    return ok;
}

} // namespace qz::test
