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

/* ---- Capture side. Cameras count from 0. Results: 0 done, -1 failed, -2 register access or
 * device missing, -4 no device for the camera or no video signal, -5 channel off or no new frame.
 * The board table is the caller's 92 bytes (flags, then per device number 1-16: board type,
 * input number, device slot, video format byte, resolution index). */

/* Connects device number 1-16 as the board table describes it; the matched input number. The
 * device's name goes to nameOut (100 bytes); the first connection creates the capture window and
 * stores its handle behind captureWindow. Video loss (7000) and return (7001) are posted to
 * notifyWindow with the message "Message_qzWDM32", lParam the camera. A connected device is
 * refused (-1): disconnect it first. */
int16_t _qzConnectDriver_WDM(uintptr_t instance, QZ_HWND notifyWindow, QZ_HWND ownerWindow, int32_t device,
    char* nameOut, QZ_HWND statsWindow, QZ_HWND* captureWindow, const uint8_t* boardTable);
/* 1 when the device was connected and is now released, else 0. */
int16_t _qzDisconnectDriver_WDM(uintptr_t instance, int32_t device);
void _qzDigitalizerPause_WDM(void);
void _qzDigitalizerRun_WDM(void);
/* The name of the first device that is board input 1-16; 0 found, -1 not. */
int16_t _qzGetNameDigitalizer_WDM(int32_t inputNumber, char* nameOut);
/* Copies the board table; the number of cameras of the TRQ-524 boards it maps. */
int16_t _qzUpdateTabBoard_WDM(const uint8_t* boardTable);
/* Enable (1) or disable (0) a camera's channel; its frames are drawn into dc when drawFlag is 1. */
void _qzSetChannel_WDM(int32_t camera, int32_t enable, QZ_HWND dc, int32_t drawFlag, uint32_t y, uint32_t x,
    uint32_t height, uint32_t width);
/* Mode 0 selects the camera on its board with its picture adjustments; mode 1 sets the GPIO
 * pins only. */
int16_t _qzChannel32_WDM(int32_t camera, int32_t mode);
/* which: 0 brightness, 1 contrast, 2 hue, 3 saturation; value 0-10,000 (5,000 neutral);
 * operation: 0 set, 1 save all, 2 get (the result), 3 load all. */
int16_t _qzSetAdjust_WDM(int32_t camera, int32_t which, int32_t value, int32_t operation);
/* The camera's newest frame as a packed bitmap and/or a JPEG (capacity in, length out); caption
 * mode 1, 2, 3 puts the texts on the bitmap, the JPEG or both. */
int16_t _qzGetImage_WDM(int32_t camera, uint8_t* bitmapOut, uint8_t* jpegOut, uint32_t* bitmapSize,
    uint32_t* jpegSize, int32_t quality, int32_t captionMode, const char* topText, const char* bottomText);
/* Bit z set: zone z (of the caller's 1,860-byte zone block) saw motion since the previous
 * picture; 0x2000 no device, 0x1000 no memory. */
int16_t _qzMoveDetect_WDM(int32_t camera, const uint8_t* bitmap, const uint8_t* zoneConfig);
int16_t _qzReadStandardVideo_WDM(void);
int16_t _qzWriteStandardVideo_WDM(int32_t standard);
int16_t _qzReadResolutionVideo_WDM(int32_t device);
int16_t _qzWriteResolutionVideo_WDM(int32_t device, int32_t index);
int16_t _qzReadStatusFilterSync_WDM(void);
/* Any nonzero value switches the filter on (stored as 1). */
int16_t _qzWriteStatusFilterSync_WDM(int32_t sync);

#ifdef __cplusplus
}
#endif

#endif
