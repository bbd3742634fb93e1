/* A small library for the binding tests, loaded from beside the test program. */
#include <stdint.h>

static int32_t gCalls;

int16_t _qzAdd_Test(int32_t a, int32_t b) { return (int16_t)(a + b); }

int32_t _qzCount_Test(void) { return ++gCalls; }

void _qzReset_Test(void) { gCalls = 0; }
