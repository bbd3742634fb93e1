// The routines of the system-utility library qzMSC32 that the station's start and end call,
// behind an interface so that tests see what was called and choose the answers.
#pragma once

#include "platform/messaging/qzmsg.h"

#include <cstdint>

namespace qz::inline station {

class SystemCalls {
public:
    virtual ~SystemCalls() = default;
    virtual void initiate() = 0; // _qzInitiate_Msc
    virtual void screenSaver(int32_t on) = 0; // _qzScreenSaver_Msc: 0 off, 1 on
    virtual int64_t physicalMemory() = 0; // _qzGetMemoryPhysycs_Msc(0), bytes
    virtual void ctrlAltDel(int32_t lock) = 0; // _qzCtrlAltDel_Msc
    virtual int16_t changeResolution(int32_t width, int32_t height) = 0; // 0 = failure
    virtual int16_t bitsColor(QZ_HWND deviceContext) = 0; // _qzGetBitsColor_Msc
    virtual void exitWindows(int32_t how) = 0; // _qzExitWindows_Msc: 1 shut down, 2 restart
};

// The real library.
SystemCalls& qzMsc32Calls();

} // namespace qz::station
