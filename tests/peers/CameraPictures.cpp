#include "peers/CameraPictures.h"

#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"
#include "platform/imaging/Text.h"

#include <algorithm>
#include <string>

namespace qz::peers {

RgbImage cameraScene(uint8_t camera, uint32_t frame, int width, int height)
{
    RgbImage img;
    if (!img.allocate(width, height)) return img;
    uint32_t seed = 2654435761u * (camera + 1) + frame;
    const int horizon = height * 2 / 5;
    // Each camera has its own colours; the disc crosses the picture in 64 frames.
    const int tint = (camera * 37) % 96;
    const int cx = static_cast<int>((frame % 64) * width / 64);
    const int cy = height / 2 + static_cast<int>((frame % 16) * height / 64);
    const int radius = height / 6;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = img.row(y);
        for (int x = 0; x < width; ++x, p += 3) {
            int r, g, b;
            if (y < horizon) {
                r = 80 + tint / 2 + 80 * y / horizon;
                g = 130 + 60 * y / horizon;
                b = 230 - tint / 3;
            } else {
                const bool stripe = ((x / 3) + (y / 5)) % 2 == 0;
                const bool check = ((x / 24) + (y / 24)) % 2 == 0;
                r = (stripe ? 120 : 70) + (check ? 40 : 0) + tint / 4;
                g = (stripe ? 110 : 90) + (check ? 30 : 0);
                b = (stripe ? 60 : 40) + (check ? 10 : 0) + tint / 3;
            }
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < radius * radius) {
                r = 230;
                g = 60 + tint;
                b = dx > 0 ? 40 : 140;
            }
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 27) - 16;
            p[0] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(b + noise, 0, 255));
        }
    }
    const int textHeight = std::max(12, height / 10);
    const std::string label = "CAM " + std::to_string(camera) + "  #" + std::to_string(frame);
    // Without a font the picture is still a picture.
    drawText(img.view(), label, "Arial", textHeight, { 4, 4, width - 1, 4 + textHeight }, 0xFFFFFF);
    return img;
}

std::optional<CameraPicture> cameraPicture(uint8_t camera, uint32_t frame, PictureSize size, int quality)
{
    const bool several = size == PictureSize::SeveralChunks;
    CameraPicture out;
    out.width = several ? 640 : 320;
    out.height = several ? 480 : 240;
    const RgbImage img = cameraScene(camera, frame, out.width, out.height);
    if (img.empty()) return std::nullopt;
    out.bitmap.resize(packedBitmapSize(out.width, out.height));
    writePackedBitmap(img.view(), out.bitmap.data());
    const size_t limit = several ? kSeveralChunksLimit : kOneChunkLimit;
    int q = std::clamp(quality == 0 ? 50 : quality, 1, 100);
    if (several) q = std::max(q, 90); // detail enough for more than one frame
    for (; q >= 5; q -= 5) {
        if (!encodeJpegToVector(img.view(), q, out.jpeg)) return std::nullopt;
        if (out.jpeg.size() <= limit) break;
    }
    if (out.jpeg.size() > limit) return std::nullopt;
    if (several && out.jpeg.size() + 60 <= 24576) return std::nullopt;
    out.quality = q;
    return out;
}

} // namespace qz::peers
