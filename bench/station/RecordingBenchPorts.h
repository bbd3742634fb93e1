// What the recording benchmarks give the recorder besides the disk: a fresh folder, units on
// drives C, D, ... each selected with its whole quota, a stamp that stores the picture as it came,
// and a display that only prints the banners.
#pragma once

#include "station/core/recording/RecordingPorts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qz::bench {

inline std::filesystem::path benchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "norv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

class BenchSource : public RecordingSource {
public:
    DiskUnitConfig config;
    explicit BenchSource(int units)
    {
        config.configured = 1;
        for (int u = 1; u <= units; ++u) {
            const auto i = static_cast<std::size_t>(u - 1);
            config.selected[i] = -1;
            config.drive[i] = std::string(1, static_cast<char>('C' + u - 1)) + ":";
            config.reservePercent[i] = 100;
        }
    }
    DiskUnitConfig diskUnits() const override { return config; }
    std::string cameraName(int camera) const override { return "CAMERA " + std::to_string(camera); }
    std::array<uint8_t, 32> tileOrder() const override { return {}; }
    uint8_t imageQuality() const override { return 75; }
    DateTime now() const override { return { 2010, 3, 5, 12, 0, 0 }; }
};

class NoStamp : public ImageStamper {
public:
    std::optional<std::span<const uint8_t>> stamp(std::span<const uint8_t> jpeg, std::span<uint8_t>, uint8_t,
        std::string_view, std::string_view) override
    {
        return jpeg;
    }
};

class NoDisplay : public RecordingDisplay {
public:
    void alertError(const std::string& text, bool) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool errorBannerBlinking() const override { return false; }
    void setDiskPanelText(const std::string&) override { }
    void hideRecPanel() override { }
    void hideCameraIndicators(int) override { }
    void logEvent(const std::string&) override { }
};

} // namespace qz::bench
