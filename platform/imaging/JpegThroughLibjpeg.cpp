// Pictures TurboJPEG 2.1 does not take to RGB, decoded through the plain libjpeg interface of the
// same library: it reads any sampling, and gives CMYK (from CMYK and YCCK pictures) that is
// turned into RGB here.
#include "platform/imaging/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace qz {
namespace {

// Progressive pictures with an absurd number of scans take the decoder ages: the same cap as
// the TurboJPEG decodes have.
constexpr int kMaxScans = 500;

struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failDecode(j_common_ptr c)
{
    Failure* f = reinterpret_cast<Failure*>(c->err);
    c->err->format_message(c, f->message);
    std::longjmp(f->jump, 1);
}

// The library's warnings (a corrupt tail) go to stderr by default; a picture that warns is
// taken with the part that was read.
void keepQuiet(j_common_ptr) { }

void limitScans(j_common_ptr c)
{
    if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
        Failure* f = reinterpret_cast<Failure*>(c->err);
        std::snprintf(f->message, sizeof f->message, "more than %d scans", kMaxScans);
        std::longjmp(f->jump, 1);
    }
}

struct Request {
    std::span<const uint8_t> jpeg;
    RgbImage* out;
    const std::function<int(int, int)>* scaleFor;
    int maxWidth;
    int maxHeight;
    std::vector<uint8_t>* cmykRow;
    JpegThroughLibjpegKind kind;
};

// Adobe's CMYK as libjpeg gives it, each ink stored inverted (255 is no ink): each of R, G and
// B is the inverted ink times the inverted black.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int width)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int k = cmyk[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = uint8_t((cmyk[c] * k + 127) / 255);
    }
}

// Nothing in this function or the ones it calls may own what a jump out of the library would
// leave behind: the caller holds the buffers.
bool decodeWith(jpeg_decompress_struct& d, Failure& failure, Request& r)
{
    if (setjmp(failure.jump)) return false;
    jpeg_mem_src(&d, r.jpeg.data(), static_cast<unsigned long>(r.jpeg.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return false;
    const int width = static_cast<int>(d.image_width), height = static_cast<int>(d.image_height);
    if (!validPictureSize(width, height, r.maxWidth, r.maxHeight)) return false;
    const int scale = (*r.scaleFor)(width, height);
    if (!validJpegScale(scale)) return false;
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    r.kind = d.jpeg_color_space == JCS_CMYK ? JpegThroughLibjpegKind::Cmyk
        : d.jpeg_color_space == JCS_YCCK    ? JpegThroughLibjpegKind::Ycck
                                            : JpegThroughLibjpegKind::UnnamedSampling;
    d.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    d.scale_num = 1;
    d.scale_denom = static_cast<unsigned int>(scale);
    jpeg_calc_output_dimensions(&d);
    const int ow = static_cast<int>(d.output_width), oh = static_cast<int>(d.output_height);
    if (ow != jpegScaledSide(width, scale) || oh != jpegScaledSide(height, scale)
        || !r.out->allocate(ow, oh, r.maxWidth, r.maxHeight))
        return false;
    if (cmyk) r.cmykRow->resize(size_t(ow) * 4);
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        const int y = static_cast<int>(d.output_scanline);
        JSAMPROW row = cmyk ? r.cmykRow->data() : r.out->row(y);
        if (jpeg_read_scanlines(&d, &row, 1) != 1) return false;
        if (cmyk) cmykToRgb(r.cmykRow->data(), r.out->row(y), ow);
    }
    return true;
}

} // namespace

bool decodeJpegThroughLibjpeg(std::span<const uint8_t> jpeg, RgbImage& out,
    const std::function<int(int, int)>& scaleFor, int maxWidth, int maxHeight, JpegThroughLibjpegKind* kind,
    std::string* error)
{
    if (jpeg.empty() || jpeg.size() > 0xFFFFFFFFu) {
        out.reset();
        return false;
    }
    std::vector<uint8_t> cmykRow;
    Failure failure {};
    jpeg_decompress_struct d {};
    d.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = failDecode;
    failure.manager.output_message = keepQuiet;
    jpeg_progress_mgr progress {};
    progress.progress_monitor = limitScans;
    jpeg_create_decompress(&d);
    d.progress = &progress;
    Request r { jpeg, &out, &scaleFor, maxWidth, maxHeight, &cmykRow,
        JpegThroughLibjpegKind::UnnamedSampling };
    bool ok = false;
    try {
        ok = decodeWith(d, failure, r);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    jpeg_destroy_decompress(&d);
    if (kind) *kind = r.kind;
    if (!ok) {
        out.reset();
        if (error) *error = failure.message[0] ? failure.message : "not a picture the decoder takes";
    }
    return ok;
}

} // namespace qz
