// The two picture routines a transport needs to send a camera picture: resize a packed bitmap in
// place and turn it into JPEG in place. The libraries route them to the image library; tests
// give their own.
#pragma once

#include <cstdint>

namespace qz {

class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // Resizes the packed bitmap at bmp in place; size receives its new byte count. 0 = done.
    virtual int resizeBitmap(uint8_t* bmp, uint32_t* size, int32_t width, int32_t height) = 0;
    // Encodes the packed bitmap at bmp as JPEG into the same buffer; size carries the capacity in
    // and the JPEG length out. 0 = done.
    virtual int bitmapToJpeg(uint8_t* bmp, uint32_t* size, int32_t quality) = 0;
};

} // namespace qz
