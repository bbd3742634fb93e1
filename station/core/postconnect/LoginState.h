// The logon's state, gLogin: the caller of the logon window sets the first three before showing it and
// reads the others after it closes; and the logon kept for the silent re-logon after a lost
// keep-alive: the user name and the hash of the password, never the password itself.
#pragma once

#include "station/core/accounts/AccountCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qz::inline station {

struct LoginState {
    uint8_t gLoginCaption = 1; // title: 1 text 424 "Logon", 2 text 425 "Logoff"
    int16_t gLoginRight = RightConnect; // the right the account must hold
    int16_t gLoginAutoClose = -1; // -1: the window closes itself after 15 s without typing
    int16_t gLoginOk = 0; // -1 when the window closed with a granted logon

    // The user name of the last granted logon (Windows-1252, trimmed); blank when none is kept.
    std::string gLoginUser;
};

extern LoginState gLogin;

// Keeps the trimmed user and the hash (qzHashPassword) of the trimmed password.
void qzKeepLogin(std::string_view user1252, std::string_view password1252);
bool hasKeptLogin();
// The kept logon against the account file without a message window (logon mode): an
// AccountResult; without a kept logon, the unknown-user result.
int16_t qzCheckKeptLogin(int16_t right);
// Overwrites the kept hash and forgets the user.
void qzWipeLogin();

} // namespace qz::station
