// The image routines a transport library hands its slot table: the capture and image library's
// resize and JPEG conversion, in place.
#pragma once

#include "capture/qzWDM32.h"
#include "transport/common/ImageCodec.h"

namespace qz {

class WdmImageCodec : public ImageCodec {
public:
    int resizeBitmap(uint8_t* bmp, uint32_t* size, int32_t width, int32_t height) override
    {
        return _qzResizeBMP_WDM(bmp, size, width, height);
    }
    int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t quality) override
    {
        return _qzConvertBMPToJPG_WDM(bmp, bmp, size, quality);
    }
};

} // namespace qz
