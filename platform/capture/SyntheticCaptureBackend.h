// A capture backend without hardware, for tests and tools: devices of given names whose pictures
// depend on the input that the board has selected. Frames are delivered when asked for, on the
// asking thread, to streams that are running.
#pragma once

#include "platform/capture/CaptureBackend.h"

#include <mutex>

namespace qz {

class SyntheticCaptureBackend : public CaptureBackend {
public:
    explicit SyntheticCaptureBackend(std::vector<std::string> names);

    std::vector<std::string> deviceNames() override;
    std::unique_ptr<CaptureStream> open(size_t index, const CaptureFormat& format, FrameCallback onFrame) override;

    // Which input device `index` shows now (0 until told).
    void setInputProbe(std::function<int(size_t index)> probe);
    void setNames(std::vector<std::string> names);
    void setOpenFails(bool fails);

    // The picture of an input: every byte (input x 40 + 20) mod 256, with a faint diagonal
    // pattern, so that two inputs differ everywhere and one input's frames match.
    static std::vector<uint8_t> picture(int input, int width, int height);

    // Delivers one frame of the input device `index` shows now; false when no stream of the
    // device is running.
    bool deliverFrame(size_t index);
    // Delivers the given bytes as a frame (none: a frame the device failed to give).
    bool deliverBytes(size_t index, std::span<const uint8_t> frame);
    // The format the device was last opened with.
    CaptureFormat openedFormat(size_t index) const;
    bool running(size_t index) const;

private:
    class Stream;
    struct Device {
        CaptureFormat format;
        FrameCallback onFrame;
        bool running = false;
        Stream* stream = nullptr;
    };
    friend class Stream;
    FrameCallback runningCallback(size_t index, CaptureFormat& format);

    mutable std::mutex m_;
    std::vector<std::string> names_;
    std::vector<Device> devices_;
    std::function<int(size_t)> probe_;
    bool openFails_ = false;
};

} // namespace qz
