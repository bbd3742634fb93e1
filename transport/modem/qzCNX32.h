/* libqzCNX32.so: the modem transport. Results are 16-bit: 1 success, 0 failure. Events arrive at
 * the window given to _qzInitiate_Communication as the registered message "Message_qzCNX32",
 * wParam = event code, lParam = detail. The station binds these routines by name. */
#ifndef QZCNX32_H
#define QZCNX32_H

#include "platform/messaging/qzmsg.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* device: the telephony line number; rings: 1..10 before the modem answers; mode 1 answer,
 * 2 dial, 9 telephony only; txEvents 1 = post the transmit and acknowledgement events. */
int16_t _qzInitiate_Communication(
    QZ_HWND window, int32_t device, int32_t rings, int32_t mode, int32_t txEvents);
/* 1 when telephony is closed or was not open; 0 when the call cannot be released now (call again). */
int16_t _qzFinish_Communication(void);
/* dialMode: the character code of "T" (tone) or "P" (pulse); number: NUL-terminated. 1 when the
 * call is under way; the connection arrives later as 7026. */
int16_t _qzDialCall_Communication(int32_t device, int32_t dialMode, const char* number);
int16_t _qzHangupCall_Communication(int32_t device);
/* name: a buffer of 128 bytes. */
int16_t _qzGetNameDevice_Communication(int32_t device, char* name);
int16_t _qzConfigureDevice_Communication(QZ_HWND owner, int32_t device);
/* dialMode: one character out, "T" or "P". */
int16_t _qzConfigureDial_Communication(QZ_HWND owner, int32_t device, const char* address, char* dialMode);
/* The text of an event code 7000..7106 (at most 80 bytes with its NUL): 1, else 0. */
int16_t _qzGetMessage_Communication(int32_t code, char* text);
/* slot 0 = the outgoing ring, 1..32 = cameras; header: 60 bytes or null; heightOrValue is also the
 * leading value of commands 34, 48 and 49. */
int16_t _qzSendData_Communication(int32_t command, int32_t slot, const void* header, const void* data,
    uint32_t length, int32_t quality, int32_t width, int32_t heightOrValue);
/* length: the buffer's capacity in, the message length out. A message longer than the capacity
 * is neither copied nor used up: the result is 0, length stays as it was, and a fetch with a
 * larger buffer still gets it. */
int16_t _qzGetData_Communication(int32_t command, int32_t slot, void* buffer, uint32_t* length);
/* op 0: the value's high 16 bits; op 1: its low 16 bits; other ops: 0. */
int16_t _qzExecMacro_Communication(int32_t op, int32_t value);

#ifdef __cplusplus
}
#endif

#endif
