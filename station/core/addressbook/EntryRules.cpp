/*
 * Checks the fields of an address-book entry: a host as a dotted address or a host name, a port
 * range and a dial string through the modem library. checkEntry applies the checks in the order
 * host, port, phone, and, given the stored entry, only to what the edit changed. Each refusal maps
 * to its message text.
 */
#include "station/core/addressbook/EntryRules.h"

#include "platform/telephony/Hayes.h"
#include "shared/TextField.h"

#include <algorithm>
#include <string>

namespace qz::inline station {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDottedAddress(std::string_view host)
{
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit)) return false;
        // At most three digits, so stoi cannot overflow. "256" is refused, and leading zeros such
        // as "010" pass.
        if (std::stoi(std::string(part)) > 255) return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

bool isHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    std::string_view last;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        // As with addresses, an empty label from a leading, doubled or trailing dot fails.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label)
            if (!isLetter(c) && !isDigit(c) && c != '-') return false;
        last = label;
        start = dot + 1;
    }
    // A name of digits alone would be a dotted address, or a broken one.
    return std::any_of(last.begin(), last.end(), isLetter);
}

} // namespace

bool isValidPort(int32_t port)
{
    return port >= 1 && port <= 65535;
}

bool isValidHost(std::string_view host)
{
    return isDottedAddress(host) || isHostName(host);
}

bool isValidDialString(std::string_view phone)
{
    // A number the library accepts may still reduce to nothing to dial, such as one of separators
    // only; that is refused too.
    return validDialNumber(phone) && !dialString(phone).empty();
}

EntryRefusal checkEntry(const CatEndRecord& entry, const std::optional<CatEndRecord>& before)
{
    const std::string host = trimField(entry.host);
    const std::string phone = trimField(entry.dataPhone);
    const bool hostChanged = !before || host != trimField(before->host);
    const bool portChanged = !before || entry.port != before->port;
    const bool phoneChanged = !before || phone != trimField(before->dataPhone);
    // A blank address skips the port check as well, so an entry by phone alone may keep any port.
    if (!host.empty()) {
        if (hostChanged && !isValidHost(host)) return EntryRefusal::Host;
        // A changed address rechecks the unchanged port, because the pair is what gets connected
        // to.
        if ((hostChanged || portChanged) && !isValidPort(entry.port)) return EntryRefusal::Port;
    }
    if (phoneChanged && !phone.empty() && !isValidDialString(phone)) return EntryRefusal::Phone;
    return EntryRefusal::None;
}

int entryRefusalText(EntryRefusal refusal)
{
    switch (refusal) {
    case EntryRefusal::None:
        return 0;
    case EntryRefusal::Port:
        return 611;
    case EntryRefusal::Host:
        return 612;
    case EntryRefusal::Phone:
        return 613;
    }
    return 0;
}

} // namespace qz::station
