// qzCheckUserAccount: a logon against the server's account file, and afterwards whether the
// logged-on account may use a right now. Both apply the account's block flag, expiry date and
// logon hours.
#pragma once

#include "shared/OleDate.h"
#include "station/core/accounts/UserAccount.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace qz::inline station {

enum AccountCheckMode : uint8_t { AccountLogonMode = 0, AccountRightMode = 1 };
// 0 and 1 show the result's text in the timed message window, modeless or modal; 2 shows none.
enum AccountMessageMode : uint8_t {
    AccountMessageModeless = 0,
    AccountMessageModal = 1,
    AccountMessageNone = 2
};

enum AccountResult : int16_t {
    AccountAllowed = 0,
    AccountFileError = 1,
    AccountUnknownUser = 2,
    AccountWrongPassword = 3,
    AccountBlocked = 4,
    AccountExpired = 5,
    AccountOutsideHours = 6,
    AccountRightMissing = 7,
};

// Rights the station checks.
enum AccountRight : int16_t {
    RightNone = 0,
    RightChat = 14,
    RightPtz = 20,
    RightPictureAdjust = 21,
    RightCameraSelection = 22,
    RightOutputs = 25,
    RightConnect = 27,
};

// The text number that reports a result (594, 504, 595, 596, 597, 598, 591); 0 for allowed.
int accountResultText(int16_t result);

// The account logged on to the connected server; qzClearUser empties it.
extern UserAccount gUserAccount;
void qzClearUser();

// The station's password hash (_qzCriptSenha_Msc) of the trimmed password: what the account file
// holds, and all a silent re-logon needs to keep.
std::array<char, UserAccount::kPasswordHashWidth> qzHashPassword(std::string_view password1252);

// Where a refusal is shown when the caller asks for a message: the timed message window is given
// the text number and shown modeless (0) or modal (1). Installed by the windows; none by default.
void setAccountMessageSink(std::function<void(int textNumber, uint8_t messageMode)> sink);
bool accountMessageSinkSet();
// The local date and time the checks use; the system clock by default. The station joins it to
// its own clock, so that the checks, the logs and the status bar read one time.
void setAccountClock(std::function<DateTime()> clock);
bool accountClockSet();
// The account file; TEMP\NORV_CTA.SYS of the process's program folder by default.
void setAccountFile(std::function<std::filesystem::path()> path);
// Deletes the account file. A server's accounts (their password hashes) stay on the station only
// as long as a logon on its link may still read them: the rights are answered from gUserAccount,
// and a silent re-logon keeps the one hash it needs and reads the next snapshot's file.
void qzDeleteAccountFile();

// Logon mode: the trimmed user (case counts) and the password against the active records of the
// account file, which is opened for reading only; then the account checks, and the account found
// becomes gUserAccount. Any other outcome leaves no account logged on. Right mode: the account
// checks on gUserAccount. A right of 0 needs no right. Returns an AccountResult.
int16_t qzCheckUserAccount(
    uint8_t mode, uint8_t messageMode, int16_t right, std::string_view user, std::string_view password);
// The same with the password given by its hash (qzHashPassword), for the silent re-logon.
int16_t qzCheckUserAccountHashed(
    uint8_t mode, uint8_t messageMode, int16_t right, std::string_view user, std::string_view passwordHash);

// The account checks alone (block, expiry, logon hours, right) at a given local time. An expiry
// date that cannot be read counts as past.
int16_t checkAccountNow(const UserAccount& account, int16_t right, const DateTime& now);

} // namespace qz::station
