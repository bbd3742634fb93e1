// A picture of any size for the network transport's tests and benchmarks without a real encoder:
// the codec hands out a prepared JPEG for whatever packed bitmap it is given, and bitmapFor makes a
// bitmap with room for that JPEG in place.
#pragma once

#include "transport/common/ImageCodec.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qz::test {

class PreparedJpegCodec : public ImageCodec {
public:
    int resizeBitmap(uint8_t*, uint32_t*, int32_t, int32_t) override { return 0; }
    int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t) override
    {
        std::memcpy(bmp, jpeg.data(), jpeg.size());
        *size = static_cast<uint32_t>(jpeg.size());
        return 0;
    }
    std::vector<uint8_t> jpeg;
};

// A 24-bit packed bitmap of at least the given size.
inline std::vector<uint8_t> bitmapFor(size_t bytes)
{
    const int width = 256;
    const int height = static_cast<int>(bytes / (width * 3) + 1);
    std::vector<uint8_t> b(40 + static_cast<size_t>(width) * height * 3, 0x10);
    std::memset(b.data(), 0, 40);
    b[0] = 40;
    b[4] = static_cast<uint8_t>(width);
    b[5] = static_cast<uint8_t>(width >> 8);
    b[8] = static_cast<uint8_t>(height);
    b[9] = static_cast<uint8_t>(height >> 8);
    b[12] = 1;
    b[14] = 24;
    return b;
}

} // namespace qz::test
