// The image library's text stamping for recording: the picture's real length as the source and
// the stamping buffer's real size as the output capacity.
#pragma once

#include "station/core/recording/RecordingPorts.h"

namespace qz::inline station {

class WdmImageStamper final : public ImageStamper {
public:
    std::optional<std::span<const uint8_t>> stamp(std::span<const uint8_t> jpeg, std::span<uint8_t> out,
        uint8_t quality, std::string_view top, std::string_view bottom) override;
};

} // namespace qz::station
