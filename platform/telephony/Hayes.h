// What a Hayes modem says in command mode, and what the telephony side makes of it: result
// codes in their verbose and numeric forms, the checks on a number to dial, where dialling
// stops for a control character the modem cannot dial itself, and the call events each result
// leads to.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// Ringing is the far end ringing (ring-back), which modems with extended call progress report;
// Delayed and Blacklisted are the modem's own refusal to dial a number again so soon, or at all.
enum class HayesResult {
    None,
    Ok,
    Connect,
    Ring,
    NoCarrier,
    Error,
    NoDialtone,
    Busy,
    NoAnswer,
    Ringing,
    Delayed,
    Blacklisted
};

// One line the modem sent (without its CR LF); None for anything that is not a result code.
HayesResult parseHayesResult(std::string_view line);

// Cuts what the modem sends into lines and finds its result codes.
class HayesReader {
public:
    // Takes bytes; returns the result codes that ended in them, in order. After a CONNECT the
    // bytes that follow it are data and are left in rest().
    std::vector<HayesResult> feed(std::span<const uint8_t> bytes);
    // The bytes after the CONNECT of the last feed; none when it held no CONNECT.
    const std::vector<uint8_t>& rest() const { return rest_; }
    // While a call is up: true when these bytes end a line that says NO CARRIER in words, as
    // the modem does when it lost the call. The numeric form is not looked for here: any data
    // can hold a digit between two line ends.
    bool carrierLost(std::span<const uint8_t> bytes);
    void clear()
    {
        line_.clear();
        rest_.clear();
    }

private:
    std::string line_;
    std::vector<uint8_t> rest_;
};

// A number as the operator writes it: digits, the dial modifiers , W @ $ ? ! * # P T (either
// case), and the separators blank, hyphen and parentheses. The address book accepts exactly these.
bool validDialNumber(std::string_view number);

// What the modem dials of a valid number: the separators left out, "p" and "t" upper-cased
// ("(011) 5555-1234" dials "01155551234").
std::string dialString(std::string_view number);

// The control characters that stop dialling on a line with these abilities (LineCaps): "?"
// always, and "$", "W", "w", "@" where the modem cannot wait for that itself.
std::string dialStopSet(uint8_t caps);

// The call event of a final result code while a call is being set up: 7026 connected, 7017 busy,
// 7022 no answer (also no carrier before the call connected), 7025 no dial tone, 7023 a number
// the modem refused, 7024 a number the modem will not dial now (delayed or blacklisted); 0 for
// the rest.
uint16_t callEventOf(HayesResult result);

} // namespace qz
