// The operator's logon kept for the silent re-logon after a lost keep-alive (gLoginUser and the
// password's hash in gLoginPassword, set by the logon window) lives only as long as the link it
// was given for: it is wiped when the link ends and at exit.
#pragma once

namespace qz {

// Overwrites the kept user name and password hash, then empties them.
void qzWipeLogin();

} // namespace qz
