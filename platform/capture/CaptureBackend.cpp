#include "platform/capture/CaptureBackend.h"

#include "platform/capture/SyntheticCaptureBackend.h"

namespace qz {

// Until the V4L2 backend lands the machine offers no devices.
std::shared_ptr<CaptureBackend> systemCaptureBackend()
{
    return std::make_shared<SyntheticCaptureBackend>(std::vector<std::string> {});
}

} // namespace qz
