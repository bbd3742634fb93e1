/*
 * Supplies the default JpegDrawer, which draws a JPEG through a routine bound by name from the
 * imaging library when it is first called. One static instance serves every caller of
 * imageLibraryDrawer.
 */
#include "platform/dynlib/DynLib.h"
#include "platform/messaging/qzmsg.h"
#include "station/core/mosaic/MosaicPorts.h"

namespace qz::inline station {

namespace {

class LibraryDrawer final : public JpegDrawer {
public:
    int16_t drawJpeg(QZ_HWND dc, std::span<const uint8_t> jpeg, int32_t x, int32_t y, int32_t drawWidth,
        int32_t drawHeight, int32_t resizeFlag, int32_t resizeWidth, int32_t resizeHeight) override
    {
        // The JPEG's size is narrowed to int32 for the routine, and nullptr is passed as the
        // buffer argument.
        const auto result = draw_(dc, jpeg.data(), static_cast<int32_t>(jpeg.size()), x, y, drawWidth,
            drawHeight, resizeFlag, nullptr, resizeWidth, resizeHeight);
        // When the lazy call yields no value, -1 is returned in its place.
        return result.value_or(int16_t { -1 });
    }

private:
    LazyProc<int16_t(QZ_HWND, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t*,
        int32_t, int32_t)>
        draw_ { "libqzWDM32.so", "_qzDrawJPGImage_WDM" };
};

} // namespace

JpegDrawer& imageLibraryDrawer()
{
    static LibraryDrawer drawer;
    return drawer;
}

} // namespace qz::station
