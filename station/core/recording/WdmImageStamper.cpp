/*
 * Stamps the top and bottom texts into a picture with the library's insertTxtJpg, and returns the
 * stamped bytes as the front of the output buffer.
 */
#include "station/core/recording/WdmImageStamper.h"

#include "capture/StillImage.h"

#include <string>

namespace qz::inline station {

std::optional<std::span<const uint8_t>> WdmImageStamper::stamp(std::span<const uint8_t> jpeg,
    std::span<uint8_t> out, uint8_t quality, std::string_view top, std::string_view bottom)
{
    // The texts go to the library zero-ended.
    const std::string topText(top);
    const std::string bottomText(bottom);
    uint32_t length = 0;
    if (insertTxtJpg(jpeg, out, length, quality, topText.c_str(), bottomText.c_str()) != kWdmDone)
        return std::nullopt;
    // A length of zero or past the buffer counts as failure, so the returned span never reaches
    // beyond `out`.
    if (length == 0 || length > out.size()) return std::nullopt;
    return out.first(length);
}

} // namespace qz::station
