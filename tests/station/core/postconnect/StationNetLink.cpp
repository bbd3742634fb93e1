/*
 * Connects the station side to a real NetTransport on the loopback address, with an event window
 * that takes the transport's event messages. connectAndIdentify has to run first: it waits for
 * event 7026 to learn the socket, sends the app identity and waits for event 7063. Sends and
 * fetches then go through that transport, with a few ticks run after each send. The modem is never
 * reported up; the network state is read from gLink.
 */
#include "station/core/postconnect/StationNetLink.h"

#include "station/core/LinkState.h"
#include "station/core/messages/StationMessages.h"
#include "transport/network/NetKit.h"
#include "transport/network/NetTransport.h"

#include <chrono>
#include <thread>

namespace qz::test {

struct StationNetLink::Parts {
    // A tick period of 0 and normal priority; the event window is created for the transport's
    // event message.
    Parts()
        : transport({ .tickMs = 0, .lowPriority = false })
        , events(transport.eventMessage())
    {
    }
    NetTransport transport;
    EventWindow events;
};

StationNetLink::StationNetLink()
    : parts_(std::make_unique<Parts>())
{
}

StationNetLink::~StationNetLink()
{
    // The transport is finished on destruction even if finish was already called.
    parts_->transport.finish();
}

bool StationNetLink::connectAndIdentify(uint16_t port)
{
    if (parts_->transport.initiate(parts_->events.handle(), "127.0.0.1", port, 2, 0) != 1) return false;
    const auto s = parts_->events.waitFor(7026);
    if (!s) return false;
    // The value carried by event 7026 is taken as the socket for every later send.
    socket_ = static_cast<int32_t>(*s);
    send(StationLink::Network, appIdentMessage(), socket_);
    return waitFor(7063);
}

void StationNetLink::ticks(uint32_t n)
{
    // Runs n ticks, then yields until the tick count reaches the target or 10 seconds pass; a
    // timeout returns without a sign.
    const uint64_t target = parts_->transport.ticksRun() + n;
    parts_->transport.runTicks(n);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (parts_->transport.ticksRun() < target && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

bool StationNetLink::waitFor(uint16_t code)
{
    return parts_->events.waitFor(code).has_value();
}

void StationNetLink::finish()
{
    parts_->transport.finish();
}

bool StationNetLink::modemLinkUp() const
{
    // This link has no modem, so the modem is always down.
    return false;
}

bool StationNetLink::networkLinkUp() const
{
    return gLink.gNetLinkUp != 0;
}

int16_t StationNetLink::send(StationLink, const LinkMessage& m, int32_t toSocket)
{
    const int16_t r = parts_->transport.sendData({ .command = m.command,
        .slot = m.slot,
        .data = m.data.empty() ? nullptr : m.data.data(),
        .length = m.length,
        .quality = m.quality,
        .width = m.width,
        .heightOrValue = m.value,
        .socket = static_cast<uint32_t>(toSocket) });
    // Two ticks let the data move before returning the transport's result.
    ticks(2);
    return r;
}

bool StationNetLink::fetch(StationLink, uint16_t command, uint16_t slot, int32_t fromSocket,
    std::span<uint8_t> buffer, uint32_t& length)
{
    // length starts as the buffer's capacity and getData overwrites it with the bytes read; only a
    // result of 1 counts as success.
    length = static_cast<uint32_t>(buffer.size());
    return parts_->transport.getData(command, slot, static_cast<uint32_t>(fromSocket), buffer.data(), &length)
        == 1;
}

} // namespace qz::test
