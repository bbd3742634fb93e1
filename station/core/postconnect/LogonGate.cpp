#include "station/core/postconnect/LogonGate.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/EventLog.h"
#include "station/core/LinkState.h"
#include "station/core/StationText.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/core/snapshot/ServerTables.h"

#include <utility>
#include <vector>

namespace qz::inline station {

namespace {

enum class Logon { Waiting, Granted, Refused };

struct Gate {
    Logon logon = Logon::Waiting;
    uint8_t link = 0; // the link the logon was granted or refused on: 1 modem, 2 network
    uint32_t ends = 0; // linkEndCount() of that link
    std::vector<std::function<void()>> held;
    std::size_t dropped = 0;
};

Gate gGate;

uint8_t linkNumber(StationLink link)
{
    return link == StationLink::Modem ? 1 : 2;
}

// The gate's state belongs to one link: a link that ended leaves nothing granted or held.
Gate& gate()
{
    if (gGate.ends != linkEndCount()) {
        gGate.logon = Logon::Waiting;
        gGate.link = 0;
        gGate.ends = linkEndCount();
        gGate.held.clear();
        gGate.dropped = 0;
    }
    return gGate;
}

// The server's name where it is known; before its snapshot, the address-book entry's.
std::string serverName()
{
    std::string name = trimField(gServer.gServerConfig.comm.computerName);
    if (name.empty()) name = trimField(gAddressBook.gCatEndEntry.name);
    return cp1252ToUtf8(name);
}

// One line for every message that waited in vain.
void logDropped(std::size_t count)
{
    if (count == 0) return;
    std::string line = stationText(1770, { { "|1", std::to_string(count) } });
    const std::string name = serverName();
    if (!name.empty()) line += stationText(1683, { { "|1", name } });
    qzAccessEventLog(EventLogAppend, line, {});
}

// A link ended while messages waited: they go with one line, before the link's names are
// cleared.
LinkEndWatch& endWatch()
{
    static LinkEndWatch watch([] {
        const std::size_t count = gGate.held.size() + gGate.dropped;
        gGate.held.clear();
        gGate.dropped = 0;
        logDropped(count);
    });
    return watch;
}

} // namespace

bool serverMayAct(StationLink link)
{
    if (link == StationLink::Modem && gLink.gModemState == 1) return true; // the server called
    const Gate& g = gate();
    return g.logon == Logon::Granted && g.link == linkNumber(link);
}

void holdUntilLogon(std::function<void()> act)
{
    endWatch();
    Gate& g = gate();
    if (g.logon == Logon::Refused) return;
    if (g.held.size() >= kMaxHeldMessages) {
        ++g.dropped;
        return;
    }
    g.held.push_back(std::move(act));
}

void qzLogonGranted(const LinkTicket& ticket)
{
    if (!linkStillUp(ticket)) return;
    Gate& g = gate();
    g.logon = Logon::Granted;
    g.link = ticket.link;
    std::vector<std::function<void()>> held;
    held.swap(g.held);
    logDropped(std::exchange(g.dropped, 0));
    // What a message sets off may end the link (a disconnection request) or open a window
    // inside which more arrive: each waits for the one before, and none outlives its link.
    for (auto& act : held) {
        if (!linkStillUp(ticket)) break;
        act();
    }
}

void qzLogonRefused()
{
    Gate& g = gate();
    g.logon = Logon::Refused;
    const std::size_t count = g.held.size() + g.dropped;
    g.held.clear();
    g.dropped = 0;
    logDropped(count);
}

std::size_t heldMessageCount()
{
    return gate().held.size();
}

void resetLogonGate()
{
    gGate = Gate {};
    gGate.ends = linkEndCount();
}

} // namespace qz::station
