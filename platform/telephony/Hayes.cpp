/*
 * Turns what a Hayes modem sends into result codes and prepares numbers for dialling.
 * parseHayesResult reads one trimmed line, and HayesReader splits bytes at CR or LF into an
 * 80-character line buffer that feed and carrierLost share, so a partial line left by one call is
 * finished by the other. The dial helpers check and strip an operator's number, and dialStopSet
 * and callEventOf map line abilities and results to stop characters and event numbers.
 */
#include "platform/telephony/Hayes.h"

#include <cctype>
#include <cstring>

namespace qz {

HayesResult parseHayesResult(std::string_view line)
{
    // Leading NULs and blanks are dropped, but only trailing blanks.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\0'))
        line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    if (line == "OK" || line == "0") return HayesResult::Ok;
    // "CONNECT 9600" counts, "CONNECTED" does not.
    if (line == "CONNECT" || line.starts_with("CONNECT ") || line == "1") return HayesResult::Connect;
    if (line == "RING" || line == "2") return HayesResult::Ring;
    if (line == "NO CARRIER" || line == "3") return HayesResult::NoCarrier;
    if (line == "ERROR" || line == "4") return HayesResult::Error;
    if (line == "NO DIALTONE" || line == "NO DIAL TONE" || line == "6") return HayesResult::NoDialtone;
    if (line == "BUSY" || line == "7") return HayesResult::Busy;
    if (line == "NO ANSWER" || line == "8") return HayesResult::NoAnswer;
    if (line == "RINGING" || line == "RINGBACK") return HayesResult::Ringing;
    if (line == "DELAYED") return HayesResult::Delayed;
    if (line == "BLACKLISTED") return HayesResult::Blacklisted;
    // Numeric connect codes with a speed (10 and up) are CONNECT too.
    if (line.size() == 2 && std::isdigit(static_cast<unsigned char>(line[0]))
        && std::isdigit(static_cast<unsigned char>(line[1])) && line[0] != '0')
        return HayesResult::Connect;
    // Echoed commands, the single digits 5 and 9, and two digits starting with 0 such as "05" all
    // end up here.
    return HayesResult::None;
}

std::vector<HayesResult> HayesReader::feed(std::span<const uint8_t> bytes)
{
    std::vector<HayesResult> out;
    // rest_ describes only this feed.
    rest_.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        // A CR LF pair gives an empty second line, which parses as None and is skipped.
        if (c == '\r' || c == '\n') {
            const HayesResult r = parseHayesResult(line_);
            line_.clear();
            if (r == HayesResult::None) continue;
            out.push_back(r);
            // Scanning stops at the first CONNECT, because the bytes after it are the call's data.
            if (r == HayesResult::Connect) {
                size_t k = i + 1;
                // For example, "CONNECT 9600\r\nab" leaves rest() holding "ab"; the LF is not
                // kept.
                if (c == '\r' && k < bytes.size() && bytes[k] == '\n') ++k;
                rest_.assign(bytes.begin() + static_cast<long>(k), bytes.end());
                return out;
            }
        } else if (line_.size() < 80) {
            line_ += c;
        }
    }
    return out;
}

bool HayesReader::carrierLost(std::span<const uint8_t> bytes)
{
    bool lost = false;
    for (uint8_t b : bytes) {
        const char c = static_cast<char>(b);
        if (c == '\r' || c == '\n') {
            // The substring test filters cheaply. The full parse then demands the line be exactly
            // "NO CARRIER" apart from trimmed blanks.
            lost = lost
                || (line_.find("NO CARRIER") != std::string::npos
                    && parseHayesResult(line_) == HayesResult::NoCarrier);
            line_.clear();
        } else if (line_.size() < 80) {
            line_ += c;
        }
    }
    return lost;
}

namespace {

bool isDialSeparator(char c)
{
    return c == ' ' || c == '-' || c == '(' || c == ')';
}

} // namespace

bool validDialNumber(std::string_view number)
{
    // An empty number is valid.
    for (char c : number)
        if (c == '\0'
            || (!std::isdigit(static_cast<unsigned char>(c)) && !isDialSeparator(c)
                && !std::strchr(",Ww@$?!*#PTpt", c)))
            return false;
    return true;
}

std::string dialString(std::string_view number)
{
    std::string dial;
    for (char c : number) {
        if (isDialSeparator(c)) continue;
        // Only p and t change case; w and W stay as written.
        dial += c == 'p' ? 'P' : c == 't' ? 'T' : c;
    }
    return dial;
}

std::string dialStopSet(uint8_t caps)
{
    std::string stops;
    // A clear bit means the modem cannot wait for that tone itself, so dialling must stop there.
    // For example, caps 5 (billing and quiet) gives "Ww?".
    if (!(caps & 1)) stops += '$';
    if (!(caps & 2)) stops += "Ww";
    if (!(caps & 4)) stops += '@';
    stops += '?';
    return stops;
}

uint16_t callEventOf(HayesResult result)
{
    switch (result) {
    // Ring, Ringing and Ok are not final for call setup and give 0.
    case HayesResult::Connect: return 7026;
    case HayesResult::Busy: return 7017;
    case HayesResult::NoAnswer:
    case HayesResult::NoCarrier: return 7022;
    case HayesResult::NoDialtone: return 7025;
    case HayesResult::Error: return 7023;
    case HayesResult::Delayed:
    case HayesResult::Blacklisted:
        return 7024;
    default: return 0;
    }
}

} // namespace qz
