#include "platform/imaging/TurboJpeg.h"

#include <turbojpeg.h>

namespace qz {

bool turboJpegSucceeded(int result, void* decompressor)
{
    return result == 0 || tjGetErrorCode(static_cast<tjhandle>(decompressor)) == TJERR_WARNING;
}

bool readJpegHeader(void* decompressor, std::span<const uint8_t> jpeg, JpegHeader& header)
{
    header = {};
    if (!decompressor || jpeg.empty() || jpeg.size() > 0xFFFFFFFFu) return false;
    const tjhandle h = static_cast<tjhandle>(decompressor);
    const int result = tjDecompressHeader3(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()),
        &header.width, &header.height, &header.subsampling, &header.colorspace);
    // TurboJPEG calls a failure after a warning a warning too; only a header read to its end has
    // a size, a sampling and a colour space. A stream that ends before its frame header is read
    // as tables alone: success, with no size.
    return turboJpegSucceeded(result, h) && header.width > 0 && header.height > 0 && header.subsampling >= 0
        && header.colorspace >= 0;
}

TurboJpegDecompressor::TurboJpegDecompressor()
    : handle_(tjInitDecompress())
{
}

TurboJpegDecompressor::~TurboJpegDecompressor()
{
    if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool TurboJpegDecompressor::renewedAfter(bool ok)
{
    // libjpeg-turbo 2.1 leaves a handle whose header read failed in the middle of a header, and
    // every later read on it fails: a refused picture must not cost the pictures after it. A
    // new handle is made only then, so the pictures that decode pay nothing for it.
    if (!ok) {
        if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
        handle_ = tjInitDecompress();
    }
    return ok;
}

} // namespace qz
