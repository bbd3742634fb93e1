// Pictures one after another through the decoders kept from picture to picture: the drawing's
// JPEG decoder and a camera stream's frame converter. The input is cut into pictures at each
// start marker (FF D8 FF); after each one a known good picture must still come out exactly as
// from new decoders, or the target stops: a damaged picture must cost only itself.
#include "platform/capture/FrameConversion.h"
#include "platform/imaging/Jpeg.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using qz::DecodeSpeed;

constexpr int kWidth = 64, kHeight = 48;
const qz::DeviceFormat kCamera { V4L2_PIX_FMT_MJPEG, kWidth, kHeight, 0, 0 };

// The good picture and what new decoders make of it.
struct Reference {
    std::vector<uint8_t> jpeg;
    qz::RgbImage rgb;
    qz::XrgbImage xrgb;
    std::vector<uint8_t> frame;

    Reference()
    {
        qz::RgbImage scene;
        if (!scene.allocate(kWidth, kHeight)) std::abort();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = scene.row(y) + x * 3;
                p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t((x ^ y) * 8);
            }
        qz::JpegDecoder decoder;
        qz::FrameConverter converter(kCamera, kWidth / 2, kHeight / 2);
        if (!qz::encodeJpegToVector(scene.view(), 80, jpeg)
            || !decoder.decode(jpeg, rgb, 1, DecodeSpeed::Exact)
            || !decoder.decode(jpeg, xrgb, 2, DecodeSpeed::Fast))
            std::abort();
        const auto out = converter.convert(jpeg);
        if (out.empty()) std::abort();
        frame.assign(out.begin(), out.end());
    }
};

bool same(const uint8_t* a, const uint8_t* b, size_t n)
{
    return a && b && std::equal(a, a + n, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Reference good;
    // Kept across inputs, as the drawing and a stream keep them.
    static qz::JpegDecoder decoder;
    static qz::FrameConverter converter(kCamera, kWidth / 2, kHeight / 2);
    if (size > (1u << 20)) return 0;
    const std::span<const uint8_t> input(data, size);
    size_t start = 0;
    for (int pictures = 0; start < size && pictures < 16; ++pictures) {
        size_t end = start + 1;
        while (end + 2 < size && !(data[end] == 0xFF && data[end + 1] == 0xD8 && data[end + 2] == 0xFF))
            ++end;
        if (end + 2 >= size) end = size;
        const auto picture = input.subspan(start, end - start);
        start = end;

        qz::JpegInfo info;
        qz::RgbImage rgb;
        qz::XrgbImage xrgb;
        decoder.readInfo(picture, info);
        decoder.decode(picture, rgb, 1, DecodeSpeed::Exact);
        decoder.decode(picture, xrgb, 2, DecodeSpeed::Fast, 512, 512);
        converter.convert(picture);

        if (!decoder.readInfo(good.jpeg, info) || info.width != kWidth || info.height != kHeight
            || !decoder.decode(good.jpeg, rgb, 1, DecodeSpeed::Exact)
            || !same(rgb.data(), good.rgb.data(), good.rgb.byteSize())
            || !decoder.decode(good.jpeg, xrgb, 2, DecodeSpeed::Fast)
            || !same(xrgb.data(), good.xrgb.data(), size_t(kWidth / 2) * (kHeight / 2) * 4))
            std::abort();
        const auto frame = converter.convert(good.jpeg);
        if (frame.size() != good.frame.size() || !same(frame.data(), good.frame.data(), frame.size()))
            std::abort();
    }
    return 0;
}
