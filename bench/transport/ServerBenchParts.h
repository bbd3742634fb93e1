// What the server-mode transport benchmarks share: an image codec that hands out one prepared
// JPEG, the bitmap it is made "from", and a wait for one transport event.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "transport/network/NetTransport.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qz::bench {

inline constexpr size_t kJpegBytes = 30 * 1024;

class PreparedJpeg : public ImageCodec {
public:
    int resizeBitmap(uint8_t*, uint32_t*, int32_t, int32_t) override { return 0; }
    int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t) override
    {
        std::memcpy(bmp, jpeg.data(), jpeg.size());
        *size = static_cast<uint32_t>(jpeg.size());
        return 0;
    }
    std::vector<uint8_t> jpeg = std::vector<uint8_t>(kJpegBytes, 0x5A);
};

inline std::vector<uint8_t> bitmap()
{
    const int w = 128, h = 96; // 36,904 bytes: room for the JPEG in place
    std::vector<uint8_t> b(40 + w * h * 3, 0);
    b[0] = 40;
    b[4] = w;
    b[8] = h;
    b[12] = 1;
    b[14] = 24;
    return b;
}

inline bool waitFor(QZ_HWND w, uint32_t message, uintptr_t code)
{
    uint32_t msg;
    uintptr_t wp;
    intptr_t lp;
    while (qzGetMessage(w, &msg, &wp, &lp, 5000))
        if (msg == message && wp == code) return true;
    return false;
}

} // namespace qz::bench
