/*
 * Checks user accounts against the account file and keeps the logged-on account in gUserAccount.
 * Logon reads the file's head, then fixed-size records up to kAccountFileMaxRecords. It picks the
 * first active record with the user's name and a matching password hash and passes it through
 * checkAccountNow. Only an allowed account is stored. Other modes recheck the stored account at
 * the current time without reading the file. The clock, file path and message sink can each be
 * replaced through a setter, and report passes every refusal's text number to the sink.
 */
#include "station/core/accounts/AccountCheck.h"

#include "platform/files/StateFile.h"
#include "platform/paths/Paths.h"
#include "platform/sysutil/qzMSC32.h"
#include "shared/TextField.h"

#include <chrono>
#include <optional>
#include <string>
#include <tuple>

namespace qz::inline station {

UserAccount gUserAccount = UserAccount::cleared();

namespace {

// Receives a text number from accountResultText and the message mode; while it is unset, no result
// is shown.
std::function<void(int, uint8_t)> gMessageSink;
std::function<DateTime()> gClock;
std::function<std::filesystem::path()> gAccountFile;

DateTime nowLocal()
{
    return gClock ? gClock() : localDateTime(std::chrono::system_clock::now());
}

std::filesystem::path accountFilePath()
{
    return gAccountFile ? gAccountFile() : processPaths()->tempDir() / kAccountFileName;
}

} // namespace

void qzDeleteAccountFile()
{
    std::error_code ec;
    std::filesystem::remove(accountFilePath(), ec);
}

namespace {

// Returns the result unchanged; a refusal is reported only when a mode other than none was asked
// for and a sink is installed.
int16_t report(int16_t result, uint8_t messageMode)
{
    if (result != AccountAllowed && messageMode != AccountMessageNone && gMessageSink)
        gMessageSink(accountResultText(result), messageMode);
    return result;
}

// The account file read from its start, record after record.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : file_(File::open(path, FileOpen::Read, stateFileOptions(kAccountFileMaxSize, false)))
    {
    }
    bool isOpen() const { return file_.isOpen(); }
    // True only when the whole buffer was read.
    bool readFully(std::span<uint8_t> buffer)
    {
        // The position moves on only after a successful read.
        if (!file_.readAt(next_, buffer)) return false;
        next_ += buffer.size();
        return true;
    }

private:
    File file_;
    uint64_t next_ = 0;
};

int weekdaySundayOne(const DateTime& t)
{
    using namespace std::chrono;
    const year_month_day ymd { year { t.year }, month { static_cast<unsigned>(t.month) },
        day { static_cast<unsigned>(t.day) } };
    // An impossible date, such as February 30, counts as Sunday instead of failing.
    if (!ymd.ok()) return 1;
    // c_encoding gives 0 for Sunday up to 6 for Saturday, so Sunday is 1 and Saturday is 7; an
    // anyDay account always uses the periods of day 1.
    return static_cast<int>(weekday { sys_days { ymd } }.c_encoding()) + 1;
}

bool withinHours(const UserAccount& a, const DateTime& now)
{
    const int day = a.anyDay == 1 ? 1 : weekdaySundayOne(now);
    const int64_t nowSeconds = now.hour * 3600 + now.minute * 60 + now.second;
    for (int period = 1; period <= UserAccount::kPeriods; ++period) {
        const std::size_t i = UserAccount::periodIndex(day, period);
        if (a.periodEnabled[i] != 1) continue;
        // The start counts whole: a start with whole days never admits a time of day.
        const auto start = oleDateSeconds(a.periodStart[i]);
        // The end is its time of day, to the last second of its minute.
        const auto end = fromOleDate(a.periodEnd[i]);
        // A period whose start or end cannot be read is skipped.
        if (!start || !end) continue;
        // For example, an end of 17:30 admits up to 63059 seconds, which is 17:30:59, and a start
        // of 08:00 admits from 28800. A period whose end comes before its start admits no time at
        // all.
        const int64_t endSeconds = end->hour * 3600 + end->minute * 60 + 59;
        if (nowSeconds >= *start && nowSeconds <= endSeconds) return true;
    }
    return false;
}

bool expired(const UserAccount& a, const DateTime& now)
{
    // Only an account marked with 1 expires; an expiry date that cannot be parsed counts as
    // expired.
    if (a.expires != 1) return false;
    const auto date = parseDateText(a.expiryDate);
    if (!date) return true;
    // The expiry day itself is still allowed: the dates are compared as year, then month, then
    // day, and the account is refused from the next day on.
    return std::tie(now.year, now.month, now.day) > std::tie(date->year, date->month, date->day);
}

std::string hashText(std::string_view password1252)
{
    // The fixed-width, blank-padded hash becomes a string so it can be trimmed and compared with a
    // record's hash.
    const auto hash = qzHashPassword(password1252);
    return std::string(hash.begin(), hash.end());
}

// Logon against the file; the password is compared by its hash, made at most once.
int16_t logon(uint8_t messageMode, int16_t right, std::string_view user,
    const std::function<std::string()>& passwordHash)
{
    // Cleared first, so a failed logon never leaves an earlier user logged on.
    gUserAccount = UserAccount::cleared();
    ReadOnlyFile file(accountFilePath());
    std::array<uint8_t, kAccountFileHeadSize> head {};
    // A missing file, or a head shorter than kAccountFileHeadSize, is a file error.
    if (!file.isOpen() || !file.readFully(head)) return report(AccountFileError, messageMode);

    const std::string wanted = trimField(user);
    std::optional<std::string> hash;
    bool otherPassword = false;
    std::optional<UserAccount> found;
    std::array<uint8_t, UserAccount::kSize> bytes {};
    // A short read ends the scan, so a truncated last record is never decoded.
    for (std::size_t n = 0; n < kAccountFileMaxRecords && file.readFully(bytes); ++n) {
        UserAccount a = UserAccount::decode(bytes);
        // Inactive records (active other than -1) and other names are skipped; only the caller's
        // user text is trimmed before the exact comparison.
        if (a.active != -1 || a.name != wanted) continue;
        // The hash is made at the first name match only, so a name that is not in the file never
        // causes the password to be hashed.
        if (!hash) hash = trimField(passwordHash());
        if (trimField(a.passwordHash) == *hash) {
            found = std::move(a);
            break;
        }
        // A later record with the same name may still match; the wrong-password result is given
        // only when none does.
        otherPassword = true;
    }
    if (!found) return report(otherPassword ? AccountWrongPassword : AccountUnknownUser, messageMode);

    const int16_t result = checkAccountNow(*found, right, nowLocal());
    // Only an allowed account becomes the logged-on user; a refused one leaves the account cleared
    // at the start of logon.
    if (result == AccountAllowed) gUserAccount = std::move(*found);
    return report(result, messageMode);
}

} // namespace

int accountResultText(int16_t result)
{
    // Allowed and any unknown code map to 0.
    switch (result) {
    case AccountFileError:
        return 594;
    case AccountUnknownUser:
        return 504;
    case AccountWrongPassword:
        return 595;
    case AccountBlocked:
        return 596;
    case AccountExpired:
        return 597;
    case AccountOutsideHours:
        return 598;
    case AccountRightMissing:
        return 591;
    default:
        return 0;
    }
}

void qzClearUser()
{
    gUserAccount = UserAccount::cleared();
}

std::array<char, UserAccount::kPasswordHashWidth> qzHashPassword(std::string_view password1252)
{
    // The routine takes a zero-ended text: a zero character ends the password there.
    std::string text = trimField(password1252);
    // Assigning c_str() cuts the string at its first zero byte, so "ab\0cd" is hashed as "ab".
    text = text.c_str();
    std::array<char, UserAccount::kPasswordHashWidth> out;
    // The routine writes into this fixed-width buffer, which starts filled with blanks.
    out.fill(' ');
    _qzCriptSenha_Msc(text.c_str(), out.data());
    return out;
}

void setAccountMessageSink(std::function<void(int, uint8_t)> sink)
{
    gMessageSink = std::move(sink);
}
bool accountMessageSinkSet()
{
    return static_cast<bool>(gMessageSink);
}
void setAccountClock(std::function<DateTime()> clock)
{
    gClock = std::move(clock);
}
bool accountClockSet()
{
    return static_cast<bool>(gClock);
}
void setAccountFile(std::function<std::filesystem::path()> path)
{
    gAccountFile = std::move(path);
}

int16_t checkAccountNow(const UserAccount& account, int16_t right, const DateTime& now)
{
    // The order decides which refusal is reported: blocked first, then expired, then outside
    // hours, then the missing right. A right of 0 asks for no right at all.
    if (account.blocked == 1) return AccountBlocked;
    if (expired(account, now)) return AccountExpired;
    if (!withinHours(account, now)) return AccountOutsideHours;
    if (right == 0 || account.hasRight(right)) return AccountAllowed;
    return AccountRightMissing;
}

int16_t qzCheckUserAccount(
    uint8_t mode, uint8_t messageMode, int16_t right, std::string_view user, std::string_view password)
{
    // The password is hashed inside logon, and only once a record with the name is found.
    if (mode == AccountLogonMode) return logon(messageMode, right, user, [&] { return hashText(password); });
    // Any other mode rechecks gUserAccount as it stands, ignoring user and password and not
    // reading the file.
    return report(checkAccountNow(gUserAccount, right, nowLocal()), messageMode);
}

int16_t qzCheckUserAccountHashed(
    uint8_t mode, uint8_t messageMode, int16_t right, std::string_view user, std::string_view passwordHash)
{
    if (mode == AccountLogonMode)
        return logon(messageMode, right, user, [&] { return std::string(passwordHash); });
    return report(checkAccountNow(gUserAccount, right, nowLocal()), messageMode);
}

} // namespace qz::station
