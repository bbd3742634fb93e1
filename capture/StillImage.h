// The still-image routines of the capture and image library, for callers inside the project.
// They behave as the exports of qzWDM32.h, with buffers given as spans: every output has a
// capacity, and a picture that would not fit is a failure.
#pragma once

#include "platform/imaging/Image.h"
#include "platform/messaging/qzmsg.h"

#include <cstdint>
#include <span>

namespace qz {

constexpr int16_t kWdmDone = 0;
constexpr int16_t kWdmFailed = -1;
constexpr int16_t kWdmBusy = -3;

// The largest picture of the capture side. The exports that write a packed bitmap without
// being told the capacity refuse anything larger.
constexpr int kLargestBitmapWidth = 768;
constexpr int kLargestBitmapHeight = 576;

// Limits of a packed-bitmap output besides its capacity.
struct BitmapLimit {
    int maxWidth = kMaxPictureSide;
    int maxHeight = kMaxPictureSide;
};

int16_t drawBmpImage(QZ_HWND dc, std::span<const uint8_t> bitmap, int x, int y, int width, int height);

// `bitmapOut` empty: no bitmap output.
int16_t drawJpgImage(QZ_HWND dc, std::span<const uint8_t> jpeg, int x, int y, int drawWidth, int drawHeight,
    bool resizeFirst, std::span<uint8_t> bitmapOut, int resizeWidth, int resizeHeight,
    BitmapLimit limit = {});

// `jpegOut` may overlap `bitmap`. `jpegLength` is set to the length, or 0 when encoding failed
// or the result did not fit; it is left alone when the bitmap cannot be read.
int16_t convertBmpToJpg(
    std::span<const uint8_t> bitmap, std::span<uint8_t> jpegOut, uint32_t& jpegLength, int quality);

int16_t writeFileImage(const char* fileName, int fileFormat, std::span<const uint8_t> data, int dataKind,
    int quality, const char* caption, bool resize, int width, int height);

// `bitmap` holds the picture and is its capacity for the new one.
int16_t resizeBmp(
    std::span<uint8_t> bitmap, uint32_t& newSize, int newWidth, int newHeight, BitmapLimit limit = {});

int16_t filterImage(std::span<const uint8_t> data, int dataKind, std::span<uint8_t> bitmapOut, int filter,
    BitmapLimit limit = {});

// `bitmapSize` (may be null) receives the bitmap's size.
int16_t readFileImage(
    const char* fileName, std::span<uint8_t> bitmapOut, uint32_t* bitmapSize, BitmapLimit limit = {});

int16_t convertJpgToBmp(std::span<const uint8_t> jpeg, std::span<uint8_t> bitmapOut, uint32_t& bitmapSize,
    BitmapLimit limit = {});

// Stamping with the source length and the output capacity apart. `jpegLength` is set to the
// stamped length, or 0 when encoding failed or the result did not fit.
int16_t insertTxtJpg(std::span<const uint8_t> jpeg, std::span<uint8_t> jpegOut, uint32_t& jpegLength,
    int quality, const char* topText, const char* bottomText);

// Where the stamp's texts go in a picture of that size.
struct StampLayout {
    int topLeft = 0;
    int topTop = 0;
    int bottomLeft = 0;
    int bottomTop = 0;
    int fontHeight = 0;
};
StampLayout stampLayout(int width, int height);

} // namespace qz
