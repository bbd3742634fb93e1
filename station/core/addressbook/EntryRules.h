// What the address-book editor accepts. A port and an address are checked only when an address is
// given, a phone only when one is given; blank fields are allowed (entries by phone alone keep
// the port they have).
#pragma once

#include "station/core/addressbook/CatEndRecord.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz::inline station {

// 1..65535.
bool isValidPort(int32_t port);
// A dotted address (four numbers 0..255) or a host name (labels of letters, digits and inner
// hyphens, 1..63 characters each, 253 at most, at least one letter in the last label).
bool isValidHost(std::string_view host);
// What the modem library dials (validDialNumber): digits, blanks, hyphens, parentheses and the
// dial modifiers , W @ $ ? ! * # P T (either case); the modem leaves the separators out, and
// something must be left to dial.
bool isValidDialString(std::string_view phone);

enum class EntryRefusal { None, Port, Host, Phone };

// The first rule the entry breaks, in the order host, port, phone. With `before`, the entry as it
// is stored, only what the edit changes is checked: the phone when it changed, the address when
// it changed, the port when the address or the port changed; an entry another program wrote
// can then be renamed as it stands.
EntryRefusal checkEntry(const CatEndRecord& entry, const std::optional<CatEndRecord>& before = std::nullopt);
// The text that tells the refusal: 612 address, 611 port, 613 phone; 0 for None.
int entryRefusalText(EntryRefusal refusal);

} // namespace qz::station
