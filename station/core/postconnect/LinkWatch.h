// Whether a link that a piece of work started with still exists. Code that goes on after a modal
// window (transport events keep arriving inside it) takes a ticket before and checks it after.
//
// The connection engine calls qzNoteLinkEnded whenever it takes a link down or finds one dropped
// (qzDisconnectNetwork, qzHangupModem, a modem line drop); windows that live only as long as a
// link (the logon window) are told at once.
#pragma once

#include <cstdint>
#include <functional>

namespace qz::inline station {

// Counts ends of links and tells the watchers, in the order they started watching.
void qzNoteLinkEnded();
uint32_t linkEndCount();

struct LinkTicket {
    uint8_t link = 0; // 1 modem, 2 network
    uint32_t ends = 0;
};

LinkTicket takeLinkTicket(uint8_t link);
// No link has ended since the ticket was taken, and a modem link has not been marked failed or
// dropped (gModemState 9).
bool linkStillUp(const LinkTicket& ticket);

// Runs `onEnd` on every qzNoteLinkEnded while it exists.
class LinkEndWatch {
public:
    explicit LinkEndWatch(std::function<void()> onEnd);
    ~LinkEndWatch();
    LinkEndWatch(const LinkEndWatch&) = delete;
    LinkEndWatch& operator=(const LinkEndWatch&) = delete;

private:
    int id_;
};

} // namespace qz::station
