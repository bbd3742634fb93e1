/*
 * Checks the entry rules on records built from phone, host and port alone. checkEntry with one
 * argument judges every field, as for a new entry; given a stored record, it judges only the
 * fields that differ from it. entryRefusalText maps each refusal to its own number, and
 * isValidHost is probed at the host-name length limits.
 */
#include "station/core/addressbook/EntryRules.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

// Sets only the three fields the rules are tested on; the name and the rest keep their defaults.
CatEndRecord withFields(std::string phone, std::string host, int32_t port)
{
    CatEndRecord r;
    r.dataPhone = std::move(phone);
    r.host = std::move(host);
    r.port = port;
    return r;
}

TEST(EntryRulesTest, EntriesAreRefusedForTheFirstRuleTheyBreak)
{
    struct Case {
        const char* phone;
        const char* host;
        int32_t port;
        EntryRefusal expected;
    };
    // A single 64-character label is refused, while 63-character labels pass, as the check at the
    // end shows.
    const std::string longLabel(64, 'a');
    // Each case names the one refusal expected: with a valid host and port, the phone "X" gives
    // Phone, and without a host any port, even 99999, passes.
    const Case cases[] = {
        // Addresses.
        { "", "192.168.0.10", 2000, EntryRefusal::None },
        { "", "0.0.0.0", 1, EntryRefusal::None },
        { "", "255.255.255.255", 65535, EntryRefusal::None },
        { "", "dvr-01.example.com", 2000, EntryRefusal::None },
        { "", "localhost", 2000, EntryRefusal::None },
        { "", "256.1.1.1", 2000, EntryRefusal::Host },
        { "", "1.2.3", 2000, EntryRefusal::Host },
        { "", "1.2.3.4.5", 2000, EntryRefusal::Host },
        { "", "10.0.0.1:2000", 2000, EntryRefusal::Host },
        { "", "-bad.example", 2000, EntryRefusal::Host },
        { "", "bad-.example", 2000, EntryRefusal::Host },
        { "", "a..b", 2000, EntryRefusal::Host },
        { "", "host.", 2000, EntryRefusal::Host },
        { "", "under_score", 2000, EntryRefusal::Host },
        { "", "servidor central", 2000, EntryRefusal::Host },
        { "", "::1", 2000, EntryRefusal::Host },
        { "", longLabel.c_str(), 2000, EntryRefusal::Host },
        // Ports, checked only with an address.
        { "", "10.0.0.1", 0, EntryRefusal::Port },
        { "", "10.0.0.1", 65536, EntryRefusal::Port },
        { "", "10.0.0.1", 99999, EntryRefusal::Port },
        { "555", "", 0, EntryRefusal::None },
        { "555", "", 99999, EntryRefusal::None },
        // Dial strings.
        { "(011) 5555-1234", "", 0, EntryRefusal::None },
        { "9,W*70#T@!P", "", 0, EntryRefusal::None },
        { "9,w*70#t@!p", "", 0, EntryRefusal::None },
        { "0$123?4", "", 0, EntryRefusal::None }, // waits the modem dials through
        { "5555;ATH", "", 0, EntryRefusal::Phone },
        { "5555\r", "", 0, EntryRefusal::Phone },
        { "+55 11 5555", "", 0, EntryRefusal::Phone },
        { "X", "10.0.0.1", 2000, EntryRefusal::Phone },
        { "-", "", 0, EntryRefusal::Phone }, // separators alone leave the modem nothing to dial
        { "( ) -", "10.0.0.1", 2000, EntryRefusal::Phone },
        // Blank fields are allowed.
        { "", "", 0, EntryRefusal::None },
    };
    for (const auto& c : cases) {
        // The inputs are printed on failure, since the cases carry no names.
        EXPECT_EQ(checkEntry(withFields(c.phone, c.host, c.port)), c.expected)
            << "phone '" << c.phone << "' host '" << c.host << "' port " << c.port;
    }
    // Two 63-character labels joined by a dot are accepted.
    EXPECT_TRUE(isValidHost(std::string(63, 'a') + "." + std::string(63, 'b')));
    // This name is 253 characters long (60+1+59+1+59+1+72) and is refused; its last label has 72
    // characters.
    EXPECT_FALSE(isValidHost(
        std::string(60, 'a').append(".").append(59, 'a').append(".").append(59, 'a').append(".").append(
            72, 'a')));
}

// An edit checks only the fields it changes: an entry another program wrote with an address, port
// and phone the editor would refuse can still be renamed, and every changed field is checked.
TEST(EntryRulesTest, AnEditChecksOnlyTheFieldsItChanges)
{
    // The stored record breaks the host, port and phone rules all at once.
    const CatEndRecord stored = withFields("+55 11 5555", "servidor central", 0);
    struct Case {
        const char* what;
        const char* phone;
        const char* host;
        int32_t port;
        EntryRefusal expected;
    };
    // Fields equal to the stored ones after trimming are not checked; a changed address brings in
    // the port check, even when the port kept its stored 0.
    const Case cases[] = {
        { "renamed only", "+55 11 5555", "servidor central", 0, EntryRefusal::None },
        { "blanks around the stored texts", " +55 11 5555 ", " servidor central", 0, EntryRefusal::None },
        { "phone made dialable", "(011) 5555", "servidor central", 0, EntryRefusal::None },
        { "phone changed, still refused", "+55 11 5556", "servidor central", 0, EntryRefusal::Phone },
        { "port changed to a valid one", "+55 11 5555", "servidor central", 2000, EntryRefusal::None },
        { "port changed to an invalid one", "+55 11 5555", "servidor central", 70000, EntryRefusal::Port },
        { "address changed, stored port 0", "+55 11 5555", "10.0.0.1", 0, EntryRefusal::Port },
        { "address changed, still refused", "+55 11 5555", "servidor_central", 0, EntryRefusal::Host },
        { "address and port made valid", "+55 11 5555", "10.0.0.1", 2000, EntryRefusal::None },
    };
    for (const auto& c : cases) {
        // The second argument is the record as it was stored before the edit.
        EXPECT_EQ(checkEntry(withFields(c.phone, c.host, c.port), stored), c.expected) << c.what;
    }
    // Without the stored entry (a new one) every field is checked.
    EXPECT_EQ(checkEntry(stored), EntryRefusal::Host);
}

TEST(EntryRulesTest, EachRefusalHasItsOwnText)
{
    // Each refusal maps to a distinct text number, and None maps to 0.
    EXPECT_EQ(entryRefusalText(EntryRefusal::None), 0);
    EXPECT_EQ(entryRefusalText(EntryRefusal::Port), 611);
    EXPECT_EQ(entryRefusalText(EntryRefusal::Host), 612);
    EXPECT_EQ(entryRefusalText(EntryRefusal::Phone), 613);
}

} // namespace
} // namespace qz
