/*
 * Allocates zero-filled blocks, refusing through the test gate or when allocation throws
 * bad_alloc.
 */
#include "station/core/FrameBuffers.h"

#include <new>

namespace qz::inline station {

FrameBuffers gBuffers;
std::function<bool(std::size_t size)> gAllocMemoryGate;

std::unique_ptr<uint8_t[]> qzAllocMemory(std::size_t size)
{
    // The gate is asked before any memory is requested.
    if (gAllocMemoryGate && !gAllocMemoryGate(size)) return nullptr;
    try {
        return std::make_unique<uint8_t[]>(size); // value-initialised: zero-filled
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool StationBuffer::allocate(std::size_t size)
{
    // Replaces any earlier block, which the unique_ptr frees. On failure the size becomes 0.
    data_ = qzAllocMemory(size);
    size_ = data_ ? size : 0;
    return data_ != nullptr;
}

void StationBuffer::release()
{
    data_.reset();
    size_ = 0;
}

} // namespace qz::station
