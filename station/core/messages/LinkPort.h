// The station's view of its two transports, as the messages need it: whether each link is up,
// placing a message and fetching a received one. The connection engine implements it over the
// transport libraries; tests implement it with fakes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qz::inline station {

enum class StationLink : uint8_t { Modem = 1, Network = 2 };

// The arguments of a transport's send routine, as the station fills them. The station never
// sends a 60-byte image header.
struct LinkMessage {
    uint16_t command = 0;
    uint16_t slot = 0;
    std::vector<uint8_t> data; // empty: no data
    uint32_t length = 0;
    uint8_t quality = 0;
    uint16_t width = 0;
    uint16_t value = 0; // height or the leading 16-bit value (configuration requests)

    bool operator==(const LinkMessage&) const = default;
};

class LinkSender {
public:
    virtual ~LinkSender() = default;
    // The modem link to a server is up (gModemConnected = -1).
    virtual bool modemLinkUp() const = 0;
    // The network link is established (gNetLinkUp not 0).
    virtual bool networkLinkUp() const = 0;
    // _qzSendData_Communication (socket unused) or _qzSendData_Network (socket 0 = every
    // connected peer): 1 placed, 0 refused, 4 an image no client asked for.
    virtual int16_t send(StationLink link, const LinkMessage& message, int32_t socket) = 0;
};

class LinkReceiver {
public:
    virtual ~LinkReceiver() = default;
    // _qzGetData_Communication or _qzGetData_Network with the buffer's size as the capacity: true
    // with the message copied and its length set; false when there is none or it does not fit
    // (one that does not fit stays in the transport for a fetch with a larger buffer).
    virtual bool fetch(StationLink link, uint16_t command, uint16_t slot, int32_t socket,
        std::span<uint8_t> buffer, uint32_t& length)
        = 0;
};

} // namespace qz::station
