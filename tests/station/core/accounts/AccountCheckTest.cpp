/*
 * Tests the account check, which logs a user on by name and password against a binary account
 * file, checks rights on the logged-on account, and enforces expiry dates and weekly logon hours.
 * The fixture points the file path, clock and message sink at a temporary directory, the member
 * time `now` and the `messages` vector. It clears the global logged-on user before and after each
 * test, so no logon carries over between tests. `writeAccounts` builds the file as a zeroed head
 * followed by encoded records. `logon` wraps `qzCheckUserAccount` in logon mode with messages off.
 */
#include "station/core/accounts/AccountCheck.h"

#include "platform/TempDir.h"
#include "shared/TextField.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qz {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// 15 May 2024 is a Wednesday (day 4, Sunday = 1).
constexpr DateTime kWednesday { 2024, 5, 15, 10, 0, 0 };

// Returns a time of day as a fraction of a day, the unit the period starts and ends use; for
// example, 12:00 gives 43200 / 86400 = 0.5.
double timeOfDay(int h, int m, int s = 0)
{
    return (h * 3600 + m * 60 + s) / 86400.0;
}

// Builds an account that passes every check at kWednesday. It has a far expiry date, the any-day
// flag with day 1 period 1 covering 00:00 to 23:59, right 27 and the first camera.
UserAccount account(std::string name, std::string password)
{
    UserAccount a = UserAccount::cleared();
    a.active = -1;
    a.name = std::move(name);
    const auto hash = qzHashPassword(password);
    a.passwordHash.assign(hash.begin(), hash.end());
    a.expiryDate = "31/12/2099";
    a.anyDay = 1;
    a.periodEnabled[UserAccount::periodIndex(1, 1)] = 1;
    a.periodStart[UserAccount::periodIndex(1, 1)] = 0.0;
    a.periodEnd[UserAccount::periodIndex(1, 1)] = timeOfDay(23, 59);
    // Rights are stored one flag per right at index right - 1, so right 27 sits at index 26.
    a.rights[27 - 1] = 1;
    a.cameras[0] = 1;
    return a;
}

class AccountCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambdas capture the fixture, so TearDown resets each hook to nullptr and no later
        // call reaches a destroyed test object.
        setAccountFile([this] { return dir / "NORV_CTA.SYS"; });
        // The clock reads `now` at each call, so a test can move time forward after logging on.
        setAccountClock([this] { return now; });
        setAccountMessageSink([this](int text, uint8_t mode) { messages.push_back({ text, mode }); });
        qzClearUser();
    }
    void TearDown() override
    {
        setAccountFile(nullptr);
        setAccountClock(nullptr);
        setAccountMessageSink(nullptr);
        qzClearUser();
    }

    // `cutLast` removes bytes from the end to leave the last record short. With two records and
    // `cutLast` 1, the second record is one byte shy of `kSize`.
    void writeAccounts(const std::vector<UserAccount>& accounts, std::size_t cutLast = 0)
    {
        std::vector<uint8_t> bytes(kAccountFileHeadSize, 0);
        for (const UserAccount& a : accounts) {
            std::array<uint8_t, UserAccount::kSize> record {};
            a.encode(record);
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        bytes.resize(bytes.size() - cutLast);
        std::ofstream(dir / "NORV_CTA.SYS", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The default right 27 is the one `account()` grants, so a plain logon is refused only for
    // name, password, state or time.
    int16_t logon(const std::string& user, const std::string& password, int16_t right = 27)
    {
        return qzCheckUserAccount(AccountLogonMode, AccountMessageNone, right, user, password);
    }

    TempDir dir;
    DateTime now = kWednesday;
    std::vector<std::pair<int, uint8_t>> messages;
};

TEST(UserAccountRecord, FieldsAtTheirOffsets)
{
    // The buffer starts as spaces, so text fields come out blank-padded and decode trimmed, as
    // "MARIA" shows.
    std::vector<uint8_t> b(UserAccount::kSize, ' ');
    auto put = [&](std::size_t at, std::vector<uint8_t> v) {
        std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, { 7, 0, 0, 0 });
    put(4, { 0xFF, 0xFF });
    put(6, { 'M', 'A', 'R', 'I', 'A' });
    put(38, { 'h', 'a', 's', 'h' });
    put(119, { 1, 1 });
    put(121, { '0', '1', '/', '0', '2', '/', '2', '0', '2', '4' });
    put(156, { 1 });
    // Period flags are one byte each at 157 + periodIndex. Day 7 period 3 is index (7 - 1) * 3 +
    // (3 - 1) = 20.
    put(157 + 20, { 1 }); // day 7, period 3
    const double half = 0.5;
    std::vector<uint8_t> raw(8);
    std::memcpy(raw.data(), &half, 8);
    // Starts are 8-byte doubles from 180, one for each of the 21 periods. Ends follow at 180 + 21
    // * 8 = 348, and camera flags follow at 348 + 168 = 516.
    put(180 + 8 * 20, raw); // start of day 7 period 3
    put(348 + 8 * 0, raw); // end of day 1 period 1
    // Camera n is at 516 + n - 1, so this byte is camera 32.
    put(516 + 31, { 1 });
    put(548 + 97, { 1 }); // right 98

    const UserAccount a = UserAccount::decode(std::span<const uint8_t>(b).first<UserAccount::kSize>());
    // The index comes from 4 little-endian bytes. The two 0xFF bytes read as a signed 16-bit -1.
    EXPECT_EQ(a.index, 7);
    EXPECT_EQ(a.active, -1);
    EXPECT_EQ(a.name, "MARIA");
    EXPECT_EQ(a.passwordHash, "hash");
    EXPECT_EQ(a.blocked, 1);
    EXPECT_EQ(a.expires, 1);
    EXPECT_EQ(a.expiryDate, "01/02/2024");
    EXPECT_EQ(a.anyDay, 1);
    EXPECT_EQ(a.periodEnabled[UserAccount::periodIndex(7, 3)], 1);
    EXPECT_EQ(a.periodStart[UserAccount::periodIndex(7, 3)], 0.5);
    EXPECT_EQ(a.periodEnd[UserAccount::periodIndex(1, 1)], 0.5);
    EXPECT_TRUE(a.mayView(32));
    EXPECT_FALSE(a.mayView(33));
    EXPECT_TRUE(a.hasRight(98));
    EXPECT_FALSE(a.hasRight(99));
    // Rights beyond the table or below 1 read as absent rather than indexing out of range.
    EXPECT_FALSE(a.hasRight(101));
    EXPECT_FALSE(a.hasRight(-1));
}

TEST_F(AccountCheck, LogonResults)
{
    UserAccount blocked = account("BLOQUEADO", "x");
    blocked.blocked = 1;
    UserAccount inactive = account("ANTIGO", "x");
    inactive.active = 0;
    // The two JOSE records prove the search does not stop at the first matching name: each
    // password matches its own record.
    writeAccounts(
        { account("MARIA", "segredo"), blocked, inactive, account("JOSE", "um"), account("JOSE", "dois") });

    struct Case {
        const char* user;
        const char* password;
        int16_t result;
    };
    const std::vector<Case> cases {
        { "MARIA", "segredo", AccountAllowed },
        { "  MARIA ", " segredo  ", AccountAllowed },
        { "maria", "segredo", AccountUnknownUser },
        { "NINGUEM", "segredo", AccountUnknownUser },
        { "ANTIGO", "x", AccountUnknownUser },
        { "MARIA", "Segredo", AccountWrongPassword },
        { "JOSE", "um", AccountAllowed },
        { "JOSE", "dois", AccountAllowed },
        { "JOSE", "tres", AccountWrongPassword },
        { "BLOQUEADO", "x", AccountBlocked },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        EXPECT_EQ(logon(c.user, c.password), c.result);
        if (c.result == AccountAllowed) {
            EXPECT_EQ(gUserAccount.name, trimField(c.user));
            EXPECT_EQ(gUserAccount.active, -1);
        } else {
            // No account, and none of its rights, stays logged on after a refusal.
            EXPECT_EQ(gUserAccount.name, "");
            EXPECT_FALSE(gUserAccount.hasRight(27));
        }
    }
    // With AccountMessageNone, no result reaches the message sink.
    EXPECT_TRUE(messages.empty());
}

TEST_F(AccountCheck, FileMissingOrUnreadable)
{
    EXPECT_EQ(logon("MARIA", "segredo"), AccountFileError);
    std::ofstream(dir / "NORV_CTA.SYS") << "short"; // head cut
    // A file shorter than its head fails as a whole. A file with a head but a cut record still
    // loads.
    EXPECT_EQ(logon("MARIA", "segredo"), AccountFileError);

    // A record cut short at the end of the file is not read.
    writeAccounts({ account("MARIA", "segredo"), account("JOSE", "um") }, 1);
    EXPECT_EQ(logon("MARIA", "segredo"), AccountAllowed);
    // The one-byte cut leaves JOSE's record incomplete, so it is skipped and JOSE reads as
    // unknown.
    EXPECT_EQ(logon("JOSE", "um"), AccountUnknownUser);
}

// The file is opened for reading only: closing it reports no write access.
TEST_F(AccountCheck, FileIsOpenedReadOnly)
{
    writeAccounts({ account("MARIA", "segredo") });
    // Close events separate a read-only open (IN_CLOSE_NOWRITE) from one with write access
    // (IN_CLOSE_WRITE). Both a success and a refusal must open the file only for reading.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir / "NORV_CTA.SYS").c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
    EXPECT_EQ(logon("MARIA", "segredo"), AccountAllowed);
    EXPECT_EQ(logon("MARIA", "errada"), AccountWrongPassword);
    uint32_t seen = 0;
    alignas(inotify_event) char events[4096];
    // The watch is non-blocking, so `read` returns -1 once the queue is empty and the loop ends.
    // Each event takes its header plus `len` bytes of name.
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* p = events; p < events + n;
             p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            seen |= reinterpret_cast<inotify_event*>(p)->mask;
    close(watch);
    EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
    EXPECT_FALSE(seen & IN_CLOSE_WRITE);
}

TEST_F(AccountCheck, ExpiryDate)
{
    struct Case {
        uint8_t expires;
        const char* date;
        int16_t result;
    };
    // Dates are dd/mm/yyyy and stay valid through the stated day. Unreadable or impossible dates,
    // such as 31/02, count as expired, but only when the expiry flag is set.
    const std::vector<Case> cases {
        { 1, "15/05/2024", AccountAllowed }, // today
        { 1, "14/05/2024", AccountExpired }, // yesterday
        { 1, "16/05/2024", AccountAllowed },
        { 1, "31/12/2023", AccountExpired },
        { 1, "00/00/0000", AccountExpired }, // cannot be read: expired
        { 1, "garbage", AccountExpired },
        { 1, "31/02/2025", AccountExpired },
        { 0, "14/05/2024", AccountAllowed }, // does not expire
        { 0, "garbage", AccountAllowed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        UserAccount a = account("MARIA", "segredo");
        a.expires = c.expires;
        a.expiryDate = c.date;
        EXPECT_EQ(checkAccountNow(a, 0, kWednesday), c.result);
    }
}

TEST_F(AccountCheck, LogonHours)
{
    const std::size_t wednesday1 = UserAccount::periodIndex(4, 1);
    const std::size_t wednesday3 = UserAccount::periodIndex(4, 3);
    const std::size_t sunday1 = UserAccount::periodIndex(1, 1);
    struct Case {
        const char* what;
        uint8_t anyDay;
        std::size_t period;
        double start, end;
        DateTime at;
        int16_t result;
    };
    // The end is inclusive to its minute: an end of 12:00 admits 12:00:59 but refuses 12:01:00.
    // The start admits its exact second.
    const std::vector<Case> cases {
        { "08-12 at 12:00:59", 0, wednesday1, timeOfDay(8, 0), timeOfDay(12, 0), { 2024, 5, 15, 12, 0, 59 },
            AccountAllowed },
        { "08-12 at 12:01:00", 0, wednesday1, timeOfDay(8, 0), timeOfDay(12, 0), { 2024, 5, 15, 12, 1, 0 },
            AccountOutsideHours },
        { "08-12 at 08:00:00", 0, wednesday1, timeOfDay(8, 0), timeOfDay(12, 0), { 2024, 5, 15, 8, 0, 0 },
            AccountAllowed },
        { "08-12 at 07:59:59", 0, wednesday1, timeOfDay(8, 0), timeOfDay(12, 0), { 2024, 5, 15, 7, 59, 59 },
            AccountOutsideHours },
        { "third period counts", 0, wednesday3, timeOfDay(20, 0), timeOfDay(22, 0), { 2024, 5, 15, 21, 0, 0 },
            AccountAllowed },
        { "another weekday's period", 0, sunday1, 0.0, timeOfDay(23, 59), { 2024, 5, 15, 10, 0, 0 },
            AccountOutsideHours },
        { "any day: day 1 on a Wednesday", 1, sunday1, 0.0, timeOfDay(23, 59), { 2024, 5, 15, 10, 0, 0 },
            AccountAllowed },
        { "any day: Wednesday's own is not used", 1, wednesday1, 0.0, timeOfDay(23, 59),
            { 2024, 5, 15, 10, 0, 0 }, AccountOutsideHours },
        // The start counts whole, days included; the end only by its time of day.
        { "start with a whole day", 0, wednesday1, 1.0 + timeOfDay(8, 0), timeOfDay(23, 0),
            { 2024, 5, 15, 10, 0, 0 }, AccountOutsideHours },
        { "end with a whole day", 0, wednesday1, timeOfDay(8, 0), 45000.0 + timeOfDay(12, 0),
            { 2024, 5, 15, 11, 0, 0 }, AccountAllowed },
        { "end is not a date", 0, wednesday1, 0.0, std::numeric_limits<double>::quiet_NaN(),
            { 2024, 5, 15, 11, 0, 0 }, AccountOutsideHours },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserAccount a = account("MARIA", "segredo");
        a.periodEnabled.fill(0);
        a.anyDay = c.anyDay;
        a.periodEnabled[c.period] = 1;
        a.periodStart[c.period] = c.start;
        a.periodEnd[c.period] = c.end;
        EXPECT_EQ(checkAccountNow(a, 0, c.at), c.result);
        // Disabling the same period refuses the same moment, so each admission above came from
        // that period alone.
        a.periodEnabled[c.period] = 0; // a disabled period admits no one
        EXPECT_EQ(checkAccountNow(a, 0, c.at), AccountOutsideHours);
    }
}

TEST_F(AccountCheck, RightModeChecksTheLoggedOnAccount)
{
    UserAccount a = account("MARIA", "segredo");
    a.rights[14 - 1] = 1;
    writeAccounts({ a });
    // In right mode with no one logged on, the check returns AccountOutsideHours.
    EXPECT_EQ(
        qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightChat, "", ""), AccountOutsideHours)
        << "no one logged on";
    ASSERT_EQ(logon("MARIA", "segredo"), AccountAllowed);
    EXPECT_EQ(gUserAccount.name, "MARIA");
    // Right mode checks the account already logged on. The name and password passed here are
    // ignored.
    EXPECT_EQ(qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightChat, "ignored", "ignored"),
        AccountAllowed);
    EXPECT_EQ(
        qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightPtz, "", ""), AccountRightMissing);
    // RightNone passes for any logged-on account. Out-of-range and negative rights all fail.
    EXPECT_EQ(qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightNone, "", ""), AccountAllowed);
    for (int16_t right : { 99, 100, 101, -5 })
        EXPECT_EQ(
            qzCheckUserAccount(AccountRightMode, AccountMessageNone, right, "", ""), AccountRightMissing)
            << right;
    // A right check that fails keeps the logon.
    EXPECT_EQ(gUserAccount.name, "MARIA");
    // The hours are checked on every right, as time passes.
    now.hour = 23;
    now.minute = 59;
    now.second = 59;
    EXPECT_EQ(qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightChat, "", ""), AccountAllowed);
    // The block is set on the in-memory account, not in the file, and right mode still sees it.
    gUserAccount.blocked = 1;
    EXPECT_EQ(qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightChat, "", ""), AccountBlocked);

    // A logon refused at the right keeps nothing of the account.
    EXPECT_EQ(logon("MARIA", "segredo", RightPtz), AccountRightMissing);
    EXPECT_EQ(gUserAccount.name, "");
}

TEST_F(AccountCheck, SilentLogonWithTheStoredHash)
{
    writeAccounts({ account("MARIA", "segredo") });
    // The password is trimmed before hashing, so " segredo " matches the stored hash of "segredo".
    // The 15-byte hash does not contain the plain text.
    const auto hash = qzHashPassword(" segredo ");
    const std::string stored(hash.begin(), hash.end());
    EXPECT_EQ(stored.size(), 15u);
    EXPECT_EQ(stored.find("segredo"), std::string::npos);
    EXPECT_EQ(
        qzCheckUserAccountHashed(AccountLogonMode, AccountMessageNone, 27, "MARIA", stored), AccountAllowed);
    // The hashed variant compares the given bytes as a hash, so passing the plain password fails.
    EXPECT_EQ(qzCheckUserAccountHashed(AccountLogonMode, AccountMessageNone, 27, "MARIA", "segredo"),
        AccountWrongPassword);
}

TEST_F(AccountCheck, MessagesNameTheResultsText)
{
    // Modal messages arrive with mode 1 and modeless ones with mode 0. AccountMessageNone adds
    // nothing. An allowed result adds no message even in modal mode.
    writeAccounts({ account("MARIA", "segredo") });
    EXPECT_EQ(qzCheckUserAccount(AccountLogonMode, AccountMessageModal, 27, "X", "y"), AccountUnknownUser);
    EXPECT_EQ(
        qzCheckUserAccount(AccountLogonMode, AccountMessageModeless, 27, "MARIA", "y"), AccountWrongPassword);
    EXPECT_EQ(
        qzCheckUserAccount(AccountLogonMode, AccountMessageModal, 27, "MARIA", "segredo"), AccountAllowed);
    EXPECT_EQ(qzCheckUserAccount(AccountRightMode, AccountMessageModeless, RightOutputs, "", ""),
        AccountRightMissing);
    EXPECT_EQ(
        qzCheckUserAccount(AccountRightMode, AccountMessageNone, RightOutputs, "", ""), AccountRightMissing);
    using M = std::pair<int, uint8_t>;
    EXPECT_EQ(messages, (std::vector<M> { { 504, 1 }, { 595, 0 }, { 591, 0 } }));

    // Result codes map to message texts; result 0 maps to 0, which matches the allowed logon that
    // sends no message above.
    const std::vector<std::pair<int16_t, int>> texts {
        { 0, 0 },
        { 1, 594 },
        { 2, 504 },
        { 3, 595 },
        { 4, 596 },
        { 5, 597 },
        { 6, 598 },
        { 7, 591 },
    };
    for (const auto& [result, text] : texts)
        EXPECT_EQ(accountResultText(result), text);
}

} // namespace
} // namespace qz
