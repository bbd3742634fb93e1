// The logon globals: the caller of the logon window sets the first three before showing it and
// reads the others after it closes.
#pragma once

#include <cstdint>
#include <string>

namespace qz {

extern uint8_t gLoginCaption; // title: 1 text 424 "Logon", 2 text 425 "Logoff"
extern int16_t gLoginRight; // the right the account must hold
extern int16_t gLoginAutoClose; // -1: the window closes itself after 15 s without typing
extern int16_t gLoginOk; // -1 when the window closed with a granted logon
// The trimmed user name of the last granted logon (Windows-1252), and its password as the account
// file keeps it (qzHashPassword of the trimmed password): all the silent re-logon after a lost
// keep-alive needs. Blanked at every validation, set again when one is granted.
extern std::string gLoginUser;
extern std::string gLoginPassword;

} // namespace qz
