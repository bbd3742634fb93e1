// gClientTable: the peers of the network transport and the cameras each one asked for. The
// worker changes it; the caller's send and fetch read it. Every field is an atomic.
#pragma once

#include "transport/common/TransportParams.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qz {

struct ClientRecord {
    std::atomic<uint32_t> socket { 0 }; // 0 = entry free
    std::array<std::atomic<uint8_t>, kCameraCount> subscribed {}; // camera n at n - 1
};

class ClientTable {
public:
    static constexpr int kEntries = 256;
    enum Op { Remove = 0, Add = 1, Subscribe = 2, Clear = 3 };

    // UpdateClientTable: Add takes the first free entry, Remove frees the first entry holding the
    // socket, Subscribe sets one camera's flag of that entry, Clear frees everything. Returns the
    // entry's index, or -1 when there is none.
    int UpdateClientTable(Op op, uint32_t socket, uint8_t camera = 0, uint8_t value = 0);

    int indexOf(uint32_t socket) const;
    bool subscribed(int index, uint8_t camera) const;
    // Some connected peer asked for the camera.
    bool anySubscribed(uint8_t camera) const;
    uint32_t socketAt(int index) const { return entries_[index].socket.load(std::memory_order_acquire); }

private:
    std::array<ClientRecord, kEntries> entries_ {};
};

} // namespace qz
