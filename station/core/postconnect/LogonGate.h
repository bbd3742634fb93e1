// Nothing a server sends acts on the station before the operator has logged on to it. On a link
// the station opened (the network, or a call it dialled) the server's command records and chat
// texts wait until the logon on that link is granted, and are then acted on in the order they
// came; when the logon is refused, or the link ends first, they are dropped with one event-log
// line. A server that called the station (the modem in answer mode) calls to report an alarm:
// what it sends is acted on as it comes, while the logon window is still open.
#pragma once

#include "station/core/messages/LinkPort.h"
#include "station/core/postconnect/LinkWatch.h"

#include <cstddef>
#include <functional>

namespace qz::inline station {

// At most this many messages wait for a logon; later ones are dropped (and counted in the line).
constexpr std::size_t kMaxHeldMessages = 64;

// True when a message that arrived on the link may be acted on now: the operator's logon on the
// current link was granted, or the server called the station.
bool serverMayAct(StationLink link);

// Keeps what acting on a message does until the logon on the current link is granted. Dropped at
// once when the logon was refused, or when too many wait (then counted in the line).
void holdUntilLogon(std::function<void()> act);

// The logon on the link the ticket was taken for was granted and its post-connect sequence is
// done: what waited is acted on while the link stays up, and what comes later is acted on as it
// comes. Nothing when that link has ended meanwhile.
void qzLogonGranted(const LinkTicket& ticket);

// The logon was refused: what waited, and what comes until the link ends, is dropped.
void qzLogonRefused();

// Messages waiting for the logon on the current link.
std::size_t heldMessageCount();

// Forgets the gate's state (tests).
void resetLogonGate();

} // namespace qz::station
