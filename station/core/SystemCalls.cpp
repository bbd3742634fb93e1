/*
 * Binds the SystemCalls interface to the qzMSC32 library, one forwarding call per routine.
 * qzMsc32Calls hands out a single function-local instance, which stationSystem falls back to when
 * no other SystemCalls is installed.
 */
#include "station/core/SystemCalls.h"

#include "platform/sysutil/qzMSC32.h"

namespace qz::inline station {

namespace {

class QzMsc32Calls final : public SystemCalls {
public:
    void initiate() override { _qzInitiate_Msc(0); }
    void screenSaver(int32_t on) override { _qzScreenSaver_Msc(on); }
    // Main reads this as bytes and divides it by 1024 twice to compare whole MB with
    // kRequiredMemoryMb.
    int64_t physicalMemory() override { return _qzGetMemoryPhysycs_Msc(0); }
    void ctrlAltDel(int32_t lock) override { _qzCtrlAltDel_Msc(lock); }
    int16_t changeResolution(int32_t width, int32_t height) override
    {
        return _qzChangeResolution_Msc(width, height);
    }
    int16_t bitsColor(QZ_HWND deviceContext) override { return _qzGetBitsColor_Msc(deviceContext); }
    void exitWindows(int32_t how) override { _qzExitWindows_Msc(how); }
};

} // namespace

SystemCalls& qzMsc32Calls()
{
    static QzMsc32Calls calls;
    return calls;
}

} // namespace qz::station
