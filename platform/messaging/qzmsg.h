/* Registered window messages, posting and queue windows: the process's one message registry. */
#ifndef QZMSG_H
#define QZMSG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t QZ_HWND;

uint32_t qzRegisterWindowMessage(const char* name);   /* same number for a name in every module; 0xC000..0xFFFF */
QZ_HWND  qzCreateQueueWindow(void);                   /* a window read with qzGetMessage: for tools and tests */
int      qzPostMessage(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam); /* 1 posted, 0 no such window; never blocks */
int      qzGetMessage(QZ_HWND w, uint32_t* msg, uintptr_t* wParam, intptr_t* lParam, int timeoutMs); /* 1 got one, 0 timed out */
void     qzDestroyWindow(QZ_HWND w);
/* Runs the window's procedure with the message on the window's own thread and waits for it;
 * the procedure's result, or 0 when there is no such window or it ended before handling it.
 * Called on the window's thread (or for a window without a loop of its own), the procedure runs
 * at once. Pointers in the parameters stay valid during the call. */
intptr_t qzSendMessage(QZ_HWND w, uint32_t msg, uintptr_t wParam, intptr_t lParam);

#ifdef __cplusplus
}
#endif

#endif
