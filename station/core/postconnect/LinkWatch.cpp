/*
 * Keeps a count of link ends and a table of callbacks keyed by ids that only increase;
 * qzNoteLinkEnded bumps the count and calls each callback in id order, and a ticket compares the
 * count it saved against the current one. A LinkEndWatch adds its callback when constructed and
 * removes it when destroyed.
 */
#include "station/core/postconnect/LinkWatch.h"

#include "station/core/LinkState.h"

#include <map>
#include <vector>

namespace qz::inline station {

namespace {

uint32_t gLinkEnds = 0;
int gNextWatch = 1;

std::map<int, std::function<void()>>& watchers()
{
    static std::map<int, std::function<void()>> map;
    return map;
}

} // namespace

void qzNoteLinkEnded()
{
    ++gLinkEnds;
    // A watcher may stop watching, or another start, while it is told.
    std::vector<int> ids;
    for (const auto& [id, fn] : watchers())
        ids.push_back(id);
    for (int id : ids) {
        const auto it = watchers().find(id);
        if (it == watchers().end()) continue;
        // The callback is copied first, so a watcher that destroys its own LinkEndWatch while
        // running does not free the function being called.
        const std::function<void()> fn = it->second;
        if (fn) fn();
    }
}

uint32_t linkEndCount()
{
    return gLinkEnds;
}

LinkTicket takeLinkTicket(uint8_t link)
{
    return LinkTicket { link, gLinkEnds };
}

bool linkStillUp(const LinkTicket& ticket)
{
    if (ticket.ends != gLinkEnds) return false;
    return ticket.link != 1 || gLink.gModemState != 9;
}

LinkEndWatch::LinkEndWatch(std::function<void()> onEnd)
    : id_(gNextWatch++)
{
    watchers()[id_] = std::move(onEnd);
}

LinkEndWatch::~LinkEndWatch()
{
    watchers().erase(id_);
}

} // namespace qz::station
