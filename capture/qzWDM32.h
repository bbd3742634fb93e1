/* The capture and image library libqzWDM32.so: its exported routines.
 *
 * Results: 0 done, -1 failed, -3 busy (the drawing routine is already running).
 * Packed bitmap: a 40-byte bitmap information header followed at once by 24-bit BGR rows,
 * bottom-up, no colour table; its size is 40 + width x height x 3.
 * JPEG buffer: the caller's buffer; a routine that produces JPEG reads the capacity from the
 * size it is given by reference and writes the length there (0 when the encoder failed).
 * Window handles stand for device contexts: drawing goes into the draw target registered
 * under the handle. */
#ifndef QZWDM32_H
#define QZWDM32_H

#include <stdint.h>

#include "platform/messaging/qzmsg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stretches the whole bitmap into (x, y, width, height); each read as an unsigned 16-bit value. */
int16_t _qzDrawBMPImage_WDM(
    QZ_HWND dc, const uint8_t* bitmap, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

/* Decodes the JPEG and draws it at (x, y). Resize flag 1 (low byte): resized to resize width x
 * height first, then stretched into the drawing size, or drawn at the resize size when the
 * drawing size is 0 x 0; the resized picture also goes to the packed-bitmap output when one is
 * given (a resize size above 768 x 576 with an output fails before drawing). Any other flag:
 * stretched into the drawing size; the output is not touched. An empty drawing rectangle is a
 * failed drawing. */
int16_t _qzDrawJPGImage_WDM(QZ_HWND dc, const uint8_t* jpeg, int32_t jpegLength, int32_t x, int32_t y,
    int32_t drawWidth, int32_t drawHeight, int32_t resizeFlag, uint8_t* bitmapOut, int32_t resizeWidth,
    int32_t resizeHeight);

/* JPEG of the bitmap; the output may be the bitmap's own buffer. */
int16_t _qzConvertBMPToJPG_WDM(const uint8_t* bitmap, uint8_t* jpegOut, uint32_t* size, int32_t quality);

/* Writes a packed bitmap (data kind 0) or a JPEG (data kind 1) to a BMP (file format 0) or JPEG
 * (file format 1) file, resized first when the resize flag is 1, with an optional caption. */
int16_t _qzWriteFileImage_WDM(const char* fileName, int32_t fileFormat, const uint8_t* data, int32_t dataKind,
    int32_t jpegLength, int32_t quality, const char* caption, int32_t resizeFlag, int32_t width,
    int32_t height);

/* Resizes the bitmap in its own buffer, which must hold the new size (at most 768 x 576); the
 * new bitmap's size is stored behind newSize. */
int16_t _qzResizeBMP_WDM(uint8_t* bitmap, uint32_t* newSize, int32_t newWidth, int32_t newHeight);

/* Filter 1 grey scale, 2 sharpen, 4 despeckle (any other value: none), on a packed bitmap (data
 * kind 0) or a JPEG (data kind 1, at most 768 x 576; any other kind fails); the result, of the
 * input's size, goes to the packed-bitmap output when one is given. */
int16_t _qzFilterImage_WDM(
    const uint8_t* data, int32_t dataKind, int32_t jpegLength, uint8_t* bitmapOut, int32_t filter);

/* Reads a BMP file (at most 768 x 576) into the packed-bitmap output. */
int16_t _qzReadFileImage_WDM(const char* fileName, uint8_t* bitmapOut);

/* Decodes a JPEG (at most 768 x 576) of the length behind size into the packed-bitmap output;
 * the bitmap's size is stored behind size. */
int16_t _qzConvertJPGToBMP_WDM(const uint8_t* jpeg, uint8_t* bitmapOut, uint32_t* size);

/* Writes the top and bottom texts (Windows-1252, zero-terminated) into the JPEG picture and
 * encodes it at the quality. The value behind size is at once the source length and the
 * output capacity, and becomes the output length. */
int16_t _qzInsertTxtJPG_WDM(const uint8_t* jpegIn, uint8_t* jpegOut, uint32_t* size, int32_t quality,
    const char* topText, const char* bottomText);

#ifdef __cplusplus
}
#endif

#endif
