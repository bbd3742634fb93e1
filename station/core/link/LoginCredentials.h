// What the station keeps of the operator's logon for the silent re-logon after a lost
// keep-alive: the user name and the hash of the password, never the password itself. Both are
// wiped when the operator's link ends and at exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qz {

// The user name typed at the last logon (Windows-1252, trimmed).
extern std::string gLoginUser;

// Keeps the user and the hash of the password (qzHashPassword); the password is not kept.
void qzKeepLogin(std::string_view user1252, std::string_view password1252);
bool hasKeptLogin();
// The kept user against the account file without a message window (qzCheckUserAccountHashed in
// logon mode): an AccountResult. Without a kept logon: the unknown-user result.
int16_t qzCheckKeptLogin(int16_t right);
// Overwrites the kept hash and forgets the user.
void qzWipeLogin();

} // namespace qz
