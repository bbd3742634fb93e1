// Pictures of the server's cameras, made in code: a scene per camera with a disc that moves from
// frame to frame and the camera's number written on it, as a packed bitmap and as JPEG.
#pragma once

#include "platform/imaging/Image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::peers {

using Bytes = std::vector<uint8_t>;

enum class PictureSize : uint8_t {
    OneChunk, // header and JPEG fit one frame of the network transport
    SeveralChunks, // more than one frame, and still within the station's 102,400-byte frame buffer
};

// Where a movable camera looks and how its picture is adjusted. The default is the home view,
// unadjusted: the scene as it always was.
struct CameraLook {
    double pan = 0; // the view's centre, in picture widths right of home
    double tilt = 0; // in picture heights below home
    double zoom = 1; // 1 to 4
    std::array<int, 4> adjust { 5000, 5000, 5000, 5000 }; // brightness, contrast, hue, saturation, 0..10000
    bool operator==(const CameraLook&) const = default;
};

RgbImage cameraScene(uint8_t camera, uint32_t frame, int width, int height, const CameraLook& look = {});

struct CameraPicture {
    Bytes bitmap; // the packed bitmap the JPEG was made from
    Bytes jpeg;
    int width = 0;
    int height = 0;
    int quality = 0;
};

// Room a picture must leave for the padding that keeps "-~" out of its frames.
constexpr size_t kPictureSlack = 16;
constexpr size_t kOneChunkLimit = 24576 - 60 - kPictureSlack;
constexpr size_t kSeveralChunksLimit = 102400 - 60 - kPictureSlack;

// The quality asked for (0 = 50) is kept when the picture fits its size class, lowered when not.
std::optional<CameraPicture> cameraPicture(
    uint8_t camera, uint32_t frame, PictureSize size, int quality, const CameraLook& look = {});

} // namespace qz::peers
