#include "station/core/link/LoginCredentials.h"

#include "station/core/postconnect/LoginState.h"

#include <string>

namespace qz {

namespace {

// Stores the compiler may not drop although nothing reads them afterwards.
void wipe(std::string& text)
{
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

// At exit the kept logon goes too, whichever way the program ends normally.
struct WipeAtExit {
    ~WipeAtExit() { qzWipeLogin(); }
} gWipeAtExit;

} // namespace

void qzWipeLogin()
{
    wipe(gLoginUser);
    wipe(gLoginPassword);
}

} // namespace qz
