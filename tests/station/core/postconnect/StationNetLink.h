// The station's network link for end-to-end tests: the transport engine in client mode, its ticks
// run by the test; what it receives is fetched and what the station sends is placed and sent at
// once. Kept apart from the station's headers (both name the 60-byte image header).
#pragma once

#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <memory>

namespace qz::test {

class StationNetLink : public LinkReceiver, public LinkSender {
public:
    StationNetLink();
    ~StationNetLink() override;

    // Connects and sends the identification; true once the snapshot has arrived (7063).
    bool connectAndIdentify(uint16_t port);
    // Runs n ticks of the transport and waits until its worker has run them.
    void ticks(uint32_t n);
    // True when the event arrives within the wait.
    bool waitFor(uint16_t code);
    void finish();
    int32_t socket() const { return socket_; }

    bool modemLinkUp() const override;
    bool networkLinkUp() const override;
    int16_t send(StationLink link, const LinkMessage& message, int32_t socket) override;
    bool fetch(StationLink link, uint16_t command, uint16_t slot, int32_t socket, std::span<uint8_t> buffer,
        uint32_t& length) override;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    int32_t socket_ = 0;
};

} // namespace qz::test
