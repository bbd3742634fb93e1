#include "capture/CaptureLibrary.h"

#include <mutex>

namespace qz {
namespace {

std::mutex gDriverLock;
// Never destroyed at exit: devices' threads may still deliver while the process ends.
CaptureDriver* gDriver = nullptr;

} // namespace

CaptureDriver& captureDriver()
{
    std::lock_guard lock(gDriverLock);
    if (!gDriver) gDriver = new CaptureDriver(systemCaptureEnvironment());
    return *gDriver;
}

void setCaptureEnvironment(CaptureEnvironment env)
{
    std::lock_guard lock(gDriverLock);
    delete gDriver;
    gDriver = new CaptureDriver(std::move(env));
}

} // namespace qz
