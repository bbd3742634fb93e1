// JPEG pictures that TurboJPEG 2.1 neither makes nor takes to RGB, written with libjpeg: CMYK and
// YCCK (Adobe's inverted inks), and YCbCr in any sampling (4:4:1 ...). Link PkgConfig::LIBJPEG.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace qz::test {

enum class LibjpegOnlyJpeg { Cmyk, Ycck, Sampled };

// From top-down BGR pixels. For CMYK and YCCK the inks are chosen so that the decoder's reading
// (each colour the inverted ink times the inverted black) gives the pixels back. `lumaH` and
// `lumaV`: the luma's sampling factors, the chroma's being 1 x 1 (Sampled only). `progressive`:
// in libjpeg's progressive scans.
inline std::vector<uint8_t> libjpegOnlyJpeg(const uint8_t* bgr, int width, int height, LibjpegOnlyJpeg kind,
    int lumaH = 1, int lumaV = 1, int quality = 95, bool progressive = false)
{
    jpeg_compress_struct c {};
    jpeg_error_mgr err {};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    const bool inks = kind != LibjpegOnlyJpeg::Sampled;
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = inks ? 4 : 3;
    c.in_color_space = inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_set_colorspace(&c,
        kind == LibjpegOnlyJpeg::Cmyk       ? JCS_CMYK
            : kind == LibjpegOnlyJpeg::Ycck ? JCS_YCCK
                                            : JCS_YCbCr);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (!inks) {
        c.comp_info[0].h_samp_factor = lumaH;
        c.comp_info[0].v_samp_factor = lumaV;
    }
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * 4);
    while (c.next_scanline < c.image_height) {
        const uint8_t* s = bgr + size_t(c.next_scanline) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, s += 3) {
            const int r = s[2], g = s[1], b = s[0];
            if (!inks) {
                row[size_t(x) * 3] = uint8_t(r), row[size_t(x) * 3 + 1] = uint8_t(g),
                                row[size_t(x) * 3 + 2] = uint8_t(b);
                continue;
            }
            const int k = std::max({ r, g, b, 1 });
            uint8_t* d = &row[size_t(x) * 4];
            d[0] = uint8_t((r * 255 + k / 2) / k), d[1] = uint8_t((g * 255 + k / 2) / k);
            d[2] = uint8_t((b * 255 + k / 2) / k), d[3] = uint8_t(k);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    jpeg_destroy_compress(&c);
    return out;
}

} // namespace qz::test
