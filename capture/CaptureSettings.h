// The capture settings kept under the key TRQ-508: video standard, resolution index per device,
// synchronisation switch, and the picture adjustments of cameras 0-15 with the decoder register
// values they map to.
#pragma once

#include "platform/registry/Registry.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace qz {

constexpr const char* kCaptureSettingsKey = "TRQ-508";
constexpr uint8_t kDefaultStandard = 0x59; // NTSC-M
constexpr int kAdjustCameras = 16;
constexpr int kAdjustNeutral = 5000;
constexpr int kAdjustMax = 10000;

enum class Adjust { Brightness = 0, Contrast = 1, Hue = 2, Saturation = 3 };

// The register values of one camera's adjustments.
struct AdjustRegisters {
    int16_t brightness = 0;
    uint16_t contrast = 216;
    int16_t hue = 0;
    uint16_t saturationU = 254;
    uint16_t saturationV = 180;
};

// min + v (neutral - min) / 5000 up to 5000, neutral + (v - 5000)(max - neutral) / 5000 above.
int mapAdjustValue(int v, int minimum, int maximum, int neutral);

class CaptureSettings {
public:
    // Windows error codes the write routines answer with.
    static constexpr int16_t kAccessDenied = 5;
    static constexpr int16_t kInvalidParameter = 87;

    explicit CaptureSettings(Registry registry);

    uint8_t readStandard();
    int16_t writeStandard(uint8_t standard);
    // Device 1-16; 0 for any other number.
    uint8_t readResolution(int device);
    int16_t writeResolution(int device, uint8_t index);
    uint8_t readSync();
    // Any nonzero value switches synchronisation on (stored as 1).
    int16_t writeSync(uint32_t value);
    // Frames per second asked of a device at that resolution index: 15 (13 for index 5), 5 fewer
    // with the synchronisation switch on.
    int frameRate(int resolutionIndex);

    // Reads the four tables (a missing or short value gives its defaults where it falls short).
    void loadAdjustments();
    void saveAdjustments();
    // Stores the user value (clamped to 10,000) and its register values for a camera 0-15.
    void setAdjustment(int camera, Adjust which, int value);
    int adjustment(int camera, Adjust which);
    AdjustRegisters registers(int camera);

    // The stored layout of each table ("BriN", "ConN", "HueN": 48 pairs; "SatN": 48 triples).
    static constexpr size_t kPairTableSize = 192;
    static constexpr size_t kTripleTableSize = 288;

private:
    struct Tables {
        std::array<uint8_t, kPairTableSize> bri {}, con {}, hue {};
        std::array<uint8_t, kTripleTableSize> sat {};
    };
    void loadLocked();
    void ensureLoaded();
    std::optional<uint8_t> readByte(const char* name);

    std::mutex m_;
    Registry registry_;
    std::array<uint8_t, 16> resolutions_ {};
    bool resolutionsRead_ = false;
    Tables tables_;
    bool loaded_ = false;
};

} // namespace qz
