// The BMP reader on outside data: any header, table and rows, refused or read within bounds.
#include "platform/imaging/Bmp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qz::RgbImage image;
    qz::decodeBmp({ data, size }, image);
    qz::decodeBmp({ data, size }, image, 768, 576);
    return 0;
}
