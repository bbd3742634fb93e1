// The large buffers of the image path, allocated once at the main window's first activation:
// one frame buffer per camera (the 60-byte ImageHeader then the JPEG), the stamping buffer and
// the snapshot buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace qz::inline station {

// qzAllocMemory: a new zero-filled block, nullptr when none can be had.
std::unique_ptr<uint8_t[]> qzAllocMemory(std::size_t size);
// Tests refuse allocations through this (return false to refuse); empty = allow all.
extern std::function<bool(std::size_t size)> gAllocMemoryGate;

class StationBuffer {
public:
    bool allocate(std::size_t size); // false when the memory cannot be had
    void release(); // qzFreeMemory
    bool allocated() const { return data_ != nullptr; }
    uint8_t* data() { return data_.get(); }
    std::size_t size() const { return data_ ? size_ : 0; }
    std::span<uint8_t> span() { return { data_.get(), size() }; }

private:
    std::unique_ptr<uint8_t[]> data_;
    std::size_t size_ = 0;
};

struct CameraFrame {
    StationBuffer buffer;
    uint32_t jpegSize = 0; // received length - 60
};

constexpr std::size_t kFrameBufferSize = 0x19000; // 102,400
constexpr std::size_t kStampBufferSize = 0x50000; // 327,680
constexpr std::size_t kSnapshotZipBufferSize = 0x5000; // 20,480

// The station's memory blocks.
struct FrameBuffers {
    // Entries 0..32: camera n uses entry n; entry 0 is allocated and used by no camera.
    std::array<CameraFrame, 33> gCameraFrameBuffers;
    StationBuffer gStampBuffer;
    StationBuffer gSnapshotZipBuffer;
};

extern FrameBuffers gBuffers;

} // namespace qz::station
