// The viewer's image library: draws JPEG data or packed bitmaps into a device context (a draw
// target found by its handle), filters, cuts a zoomed part, converts and writes JPEG files. Every
// routine returns 1 for success and another value for failure. Bitmaps are packed bitmaps (a
// 40-byte header, then bottom-up 24-bit rows).
//
// The routines write bitmaps back into the caller's buffer without being told its size: none of
// them writes a bitmap larger than kShwBitmapLimit bytes, the size of the image block that the
// viewer passes, and a picture that would need more is refused.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <cstddef>
#include <cstdint>

// 768 x 576 x 3 + 1,024.
constexpr size_t kShwBitmapLimit = 1'328'128;

// Source kinds of the routines that take either.
constexpr int32_t kShwSourceBitmap = 0;
constexpr int32_t kShwSourceJpeg = 1;

// Filter mask bits.
constexpr int32_t kShwBrightnessContrast = 1;
constexpr int32_t kShwSaturation = 2;
constexpr int32_t kShwSharpen = 4;
constexpr int32_t kShwDespeckle = 8;

extern "C" {

// Decodes the JPEG (kind 1, `length` bytes) or takes the bitmap (kind 0), applies the filters of
// `mask` and leaves a bitmap of the same size in `dest` (which may be the source buffer).
// Brightness b and contrast c run from -1 to 1 (0 unchanged), saturation s from 0 to 2 (1
// unchanged); values beyond are taken as the nearest end. The filters run in this order, each on
// the result of the one before, every channel value rounded and held within 0..255:
//   1 brightness and contrast: v' = (v - 128) x (1 + c) + 128 + 255 x b, on each channel
//     (c = -1 leaves a flat picture, b = 1 a white one);
//   2 saturation: with grey = (77 R + 150 G + 29 B) / 256, v' = grey + (v - grey) x s
//     (s = 0 leaves the grey picture);
//   4 sharpen: unsharp masking, v' = v + (v - mean of its 3 x 3 neighbourhood);
//   8 despeckle: the median of each channel's 3 x 3 neighbourhood (a lone speck disappears).
// Border pixels see their nearest neighbours repeated.
int16_t _qzFilterImage_SHW(const uint8_t* image, int32_t kind, int32_t length, uint8_t* dest,
    double brightness, double contrast, double saturation, int32_t mask);

// Decodes the JPEG and draws it scaled to width x height at the top-left corner of the device
// context. The four zeros, the 1 and the 0 between are kept for the caller's argument order.
int16_t _qzDrawJPGImage_SHW(QZ_HWND dc, const uint8_t* jpeg, int32_t length, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t width, int32_t height);

// Draws the bitmap scaled into (x, y, width, height).
int16_t _qzDrawBMPImage_SHW(
    QZ_HWND dc, const uint8_t* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);

// Takes the part of the picture that the rectangle marks, the rectangle given in the 176 x 132
// coordinates of a preview of the whole picture. With draw 1 it draws that part scaled to
// width x height at (x, y) of the device context; with draw 0 it leaves the part as a bitmap in
// `dest`.
int16_t _qzZoomImage_SHW(const uint8_t* source, int32_t kind, int32_t length, uint8_t* dest, int32_t top,
    int32_t left, int32_t rectHeight, int32_t rectWidth, int32_t draw, QZ_HWND dc, int32_t x, int32_t y,
    int32_t height, int32_t width);

// Writes the picture (kind 0 bitmap, kind 1 JPEG data that end within `capacity` bytes) as a JPEG
// file of the quality under the name (8-bit text), replacing a file of that name.
int16_t _qzWriteFileImage_SHW(const char* fileName, int32_t, const uint8_t* image, int32_t kind,
    int32_t capacity, int32_t quality, const char*, int32_t, int32_t, int32_t);

// Decodes the JPEG (`*length` bytes) into a bitmap in `dest` and sets `*length` to its size.
int16_t _qzConvertJPGToBMP_SHW(const uint8_t* jpeg, uint8_t* dest, int32_t* length);

} // extern "C"
