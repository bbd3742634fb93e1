/*
 * Renders a synthetic picture for a camera and frame, shaped by its look, and encodes it for the
 * stations. cameraScene maps each pixel through the look's zoom, pan and tilt into scene
 * coordinates, paints sky or ground, the moving disc and the posts outside the home view, adds
 * noise seeded from camera and frame, applies the adjustment and writes the label. cameraPicture
 * renders at 320 x 240 or 640 x 480, stores a packed bitmap of it, and encodes JPEG at falling
 * quality until it fits its size class.
 */
#include "peers/CameraPictures.h"

#include "platform/imaging/Jpeg.h"
#include "platform/imaging/PackedBitmap.h"
#include "platform/imaging/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::peers {

namespace {

// The picture adjustment: brightness and contrast on every channel, hue as a turn of the colour
// around the grey axis, saturation as the distance from grey. 5000 leaves a value as it is.
void adjustPixel(uint8_t* p, const std::array<int, 4>& adjust)
{
    // Over 0 to 10000, brightness runs from -100 to +100, contrast and saturation factors from 0
    // to 2, and the hue turn from -pi to +pi; all at 5000 give offset 0, factors 1 and turn 0.
    const double brightness = (adjust[0] - 5000) / 5000.0 * 100.0;
    const double contrast = std::max(0.0, adjust[1] / 5000.0);
    const double turn = (adjust[2] - 5000) / 5000.0 * 3.14159265358979;
    const double saturation = std::max(0.0, adjust[3] / 5000.0);
    double r = p[0], g = p[1], b = p[2];
    // The rotation keeps the sum of the channels, so the grey taken before it still holds after.
    const double grey = (r + g + b) / 3.0;
    // Rodrigues' rotation about (1, 1, 1).
    const double c = std::cos(turn), s = std::sin(turn), k = (1.0 - c) / 3.0, q = std::sqrt(1.0 / 3.0) * s;
    const double rr = r * (c + k) + g * (k - q) + b * (k + q);
    const double gg = r * (k + q) + g * (c + k) + b * (k - q);
    const double bb = r * (k - q) + g * (k + q) + b * (c + k);
    const double channels[3] = { rr, gg, bb };
    for (int i = 0; i < 3; ++i) {
        // Saturation, then contrast around 128, then brightness; e.g. a value of 200 with contrast
        // 10000 gives (200 - 128) * 2 + 128 = 272, clamped to 255.
        double v = grey + (channels[i] - grey) * saturation;
        v = (v - 128.0) * contrast + 128.0 + brightness;
        p[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
    }
}

} // namespace

RgbImage cameraScene(uint8_t camera, uint32_t frame, int width, int height, const CameraLook& look)
{
    RgbImage img;
    // A failed allocation returns the empty image, which cameraPicture turns into no picture.
    if (!img.allocate(width, height)) return img;
    uint32_t seed = 2654435761u * (camera + 1) + frame;
    // E.g. at 160 x 120: horizon 48, the disc's radius 20, its centre about 2.5 pixels further
    // right each frame and from row 60 down to 88 over 16 frames.
    const int horizon = height * 2 / 5;
    // Each camera has its own colours; the disc crosses the picture in 64 frames.
    const int tint = (camera * 37) % 96;
    const int cx = static_cast<int>((frame % 64) * width / 64);
    const int cy = height / 2 + static_cast<int>((frame % 16) * height / 64);
    const int radius = height / 6;
    // Only the exact home look skips the mapping, so the default look draws pixel for pixel the
    // unmoved scene.
    const bool home = look.pan == 0 && look.tilt == 0 && look.zoom == 1;
    const double zoom = std::clamp(look.zoom, 1.0, 4.0);
    // Posts stand half a picture beyond the home view on either side: seen once the camera pans.
    const int postWidth = std::max(2, width / 40);
    for (int row = 0; row < height; ++row) {
        uint8_t* p = img.row(row);
        for (int col = 0; col < width; ++col, p += 3) {
            // The point of the scene this pixel sees.
            int x = col, y = row;
            if (!home) {
                // Zoom works about the picture's centre, then pan and tilt shift by whole
                // pictures; e.g. width 160, pan 0.5, zoom 1 maps column 159 to scene x 239.
                x = static_cast<int>(std::floor((col - width / 2.0) / zoom + width / 2.0 + look.pan * width));
                y = static_cast<int>(std::floor((row - height / 2.0) / zoom + height / 2.0 + look.tilt * height));
            }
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
            // Posts repeat every width, centred half a picture outside: at width 160 they cover x
            // from 240 to 243 and from -80 to -77, only outside the home view and below a third of
            // the horizon.
            const int fromPost = ((x - width / 2) % width + width) % width;
            if ((x < 0 || x >= width) && fromPost < postWidth && y > horizon / 3) {
                r = 200;
                g = 40;
                b = 40;
            }
            // The generator advances once per pixel; the top five bits less 16 give noise from -16
            // to 15.
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 27) - 16;
            p[0] = static_cast<uint8_t>(std::clamp(r + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(b + noise, 0, 255));
            // An unadjusted look skips adjustPixel and keeps the drawn values exactly.
            if (look.adjust != CameraLook {}.adjust) adjustPixel(p, look.adjust);
        }
    }
    // At least 12 pixels high, e.g. 24 at 240 rows and 48 at 480.
    const int textHeight = std::max(12, height / 10);
    const std::string label = "CAM " + std::to_string(camera) + "  #" + std::to_string(frame);
    // Without a font the picture is still a picture.
    drawText(img.view(), label, "Arial", textHeight, { 4, 4, width - 1, 4 + textHeight }, 0xFFFFFF);
    return img;
}

std::optional<CameraPicture> cameraPicture(
    uint8_t camera, uint32_t frame, PictureSize size, int quality, const CameraLook& look)
{
    const bool several = size == PictureSize::SeveralChunks;
    CameraPicture out;
    out.width = several ? 640 : 320;
    out.height = several ? 480 : 240;
    const RgbImage img = cameraScene(camera, frame, out.width, out.height, look);
    if (img.empty()) return std::nullopt;
    out.bitmap.resize(packedBitmapSize(out.width, out.height));
    writePackedBitmap(img.view(), out.bitmap.data());
    const size_t limit = several ? kSeveralChunksLimit : kOneChunkLimit;
    // Quality 0 means 50, and a SeveralChunks picture starts at 90 or more. Each pass lowers the
    // quality by 5 until the JPEG fits the limit, down to 5; if none fits there is no picture.
    int q = std::clamp(quality == 0 ? 50 : quality, 1, 100);
    if (several) q = std::max(q, 90); // detail enough for more than one frame
    for (; q >= 5; q -= 5) {
        if (!encodeJpegToVector(img.view(), q, out.jpeg)) return std::nullopt;
        if (out.jpeg.size() <= limit) break;
    }
    if (out.jpeg.size() > limit) return std::nullopt;
    // A SeveralChunks picture that would fit one frame with its 60-byte header gives no picture,
    // so a returned one spans more than one frame.
    if (several && out.jpeg.size() + 60 <= 24576) return std::nullopt;
    // The quality recorded is the one whose JPEG was kept.
    out.quality = q;
    return out;
}

} // namespace qz::peers
