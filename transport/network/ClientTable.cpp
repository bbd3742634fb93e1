/*
 * Keeps up to 256 peers by socket value, each with one flag per camera, all in atomics so that one
 * thread changes entries while others read them. Readers rely on the order of each entry's socket
 * store against its flags.
 */
#include "transport/network/ClientTable.h"

namespace qz {

int ClientTable::indexOf(uint32_t socket) const
{
    // A socket of 0 marks a free entry, so it never names a peer.
    if (socket == 0) return -1;
    for (int i = 0; i < kEntries; ++i)
        if (entries_[i].socket.load(std::memory_order_acquire) == socket) return i;
    return -1;
}

bool ClientTable::subscribed(int index, uint8_t camera) const
{
    if (index < 0 || index >= kEntries || camera < 1 || camera > kCameraCount) return false;
    return entries_[index].subscribed[camera - 1].load(std::memory_order_relaxed) != 0;
}

bool ClientTable::anySubscribed(uint8_t camera) const
{
    for (int i = 0; i < kEntries; ++i)
        if (entries_[i].socket.load(std::memory_order_acquire) != 0 && subscribed(i, camera)) return true;
    return false;
}

int ClientTable::UpdateClientTable(Op op, uint32_t socket, uint8_t camera, uint8_t value)
{
    auto clearFlags = [](ClientRecord& r) {
        for (auto& f : r.subscribed)
            f.store(0, std::memory_order_relaxed);
    };
    switch (op) {
    case Add:
        for (int i = 0; i < kEntries; ++i) {
            if (entries_[i].socket.load(std::memory_order_relaxed) == 0) {
                // The flags are zeroed before the socket is published with release, so a reader
                // that sees the new socket finds none of the previous peer's subscriptions.
                clearFlags(entries_[i]);
                entries_[i].socket.store(socket, std::memory_order_release);
                return i;
            }
        }
        return -1;
    case Remove: {
        // Add never checks for a socket already present: a socket added twice holds two entries,
        // and each Remove frees only the first.
        const int i = indexOf(socket);
        if (i >= 0) {
            entries_[i].socket.store(0, std::memory_order_release);
            clearFlags(entries_[i]);
        }
        return i;
    }
    case Subscribe: {
        const int i = indexOf(socket);
        // An out-of-range camera changes nothing, but the entry's index is still returned.
        if (i >= 0 && camera >= 1 && camera <= kCameraCount)
            entries_[i].subscribed[camera - 1].store(value, std::memory_order_relaxed);
        return i;
    }
    case Clear:
        for (auto& r : entries_) {
            r.socket.store(0, std::memory_order_release);
            clearFlags(r);
        }
        return -1;
    }
    return -1;
}

} // namespace qz
