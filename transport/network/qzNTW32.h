/* libqzNTW32.so: the TCP transport. Results are 16-bit: 1 success, 0 failure (and 4 from the send
 * for a camera image that no connected client asked for). Events arrive at the window given to
 * _qzInitiate_Network as the registered message "Message_qzNTW32", wParam = event code, lParam =
 * detail. Socket numbers handed out are never 0 (every peer) and never 99999. */
#ifndef QZNTW32_H
#define QZNTW32_H

#include "platform/messaging/qzmsg.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* host: name or dotted address (at most 127 characters); port: its low 16 bits; mode 1 server,
 * 2 client; txEvents 1 = post the transmit events. The connection's outcome arrives as 7026 or
 * 7000. instance is kept for the hidden window and otherwise unused. */
int16_t _qzInitiate_Network(
    QZ_HWND window, uintptr_t instance, const char* host, int32_t port, int32_t mode, int32_t txEvents);
/* Closes every socket, ends the worker and frees every slot. Always 1. */
int16_t _qzFinish_Network(void);
/* The text of an event code 7000..7107 (at most 75 bytes with its NUL): 1, else 0. */
int16_t _qzGetMessage_Network(int32_t code, char* text);
/* slot 0 = the outgoing ring, 1..32 = cameras; header: 60 bytes or null; data: the message, or a
 * packed bitmap for a camera image (resized to width x heightOrValue when width is not 0, then
 * JPEG at quality); heightOrValue is also the leading value of commands 34, 48, 49 and 80;
 * socket 0 = every connected peer. */
int16_t _qzSendData_Network(int32_t command, int32_t slot, const void* header, const void* data,
    uint32_t length, int32_t quality, int32_t width, int32_t heightOrValue, uint32_t socket);
/* length: the buffer's capacity in, the message length out. A message longer than the capacity
 * is neither copied nor used up: the result is 0, length stays as it was, and a fetch with a
 * larger buffer still gets it. In server mode slot 33 means the message slot of the given
 * socket. */
int16_t _qzGetData_Network(int32_t command, int32_t slot, uint32_t socket, void* buffer, uint32_t* length);
/* op 0: the value's high 16 bits; op 1: its low 16 bits; other ops: 0. */
int16_t _qzExecMacro_Network(int32_t op, int32_t value);

#ifdef __cplusplus
}
#endif

#endif
