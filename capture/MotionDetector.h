// Motion between a camera's successive pictures inside up to nine zones that the caller
// configures, each with its own sensitivity.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qz {

constexpr size_t kMotionZoneConfigSize = 1860;
constexpr int kMotionZones = 9;
constexpr int kMotionCameras = 16;
constexpr uint16_t kMotionNoDevice = 0x2000;
constexpr uint16_t kMotionNoMemory = 0x1000;

struct MotionZone {
    uint8_t enabled = 0;
    uint8_t sensitivity = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
};
using MotionZones = std::array<MotionZone, kMotionZones>;

// The zones of the caller's configuration block (enabled bytes at 4, sensitivities at 553,
// x, y, width, height as 32-bit values at 1716, 1752, 1788, 1824).
MotionZones parseMotionZones(std::span<const uint8_t, kMotionZoneConfigSize> config);

class MotionDetector {
public:
    // Compares the packed bitmap with the camera's previous one: bit z set when zone z saw
    // motion. The first picture of a camera (or one of another size than the previous) is only
    // stored, and gives 0. The stores are sized from the pictures.
    uint16_t detect(int camera, std::span<const uint8_t> bitmap, const MotionZones& zones);
    // Forgets every camera's previous picture.
    void clear();

private:
    struct Previous {
        std::vector<uint8_t> bitmap;
        int width = 0;
        int height = 0;
    };
    std::array<Previous, kMotionCameras> previous_;
    std::vector<uint8_t> cropNew_, cropOld_;
};

} // namespace qz
