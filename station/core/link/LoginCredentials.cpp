#include "station/core/link/LoginCredentials.h"

#include "shared/TextField.h"
#include "station/core/accounts/AccountCheck.h"

#include <array>

namespace qz {

std::string gLoginUser;

namespace {

std::array<char, UserAccount::kPasswordHashWidth> gHash {};
bool gKept = false;

// Stores that the compiler may not drop although nothing reads them afterwards.
void wipe(char* data, std::size_t size)
{
    volatile char* p = data;
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// At exit the kept hash goes too, whichever way the program ends normally.
struct WipeAtExit {
    ~WipeAtExit() { qzWipeLogin(); }
} gWipeAtExit;

} // namespace

void qzKeepLogin(std::string_view user1252, std::string_view password1252)
{
    gLoginUser = trimField(user1252);
    gHash = qzHashPassword(password1252);
    gKept = true;
}

bool hasKeptLogin()
{
    return gKept;
}

int16_t qzCheckKeptLogin(int16_t right)
{
    if (!gKept) return AccountUnknownUser;
    return qzCheckUserAccountHashed(AccountLogonMode, AccountMessageNone, right, gLoginUser,
        std::string_view(gHash.data(), gHash.size()));
}

void qzWipeLogin()
{
    wipe(gHash.data(), gHash.size());
    if (!gLoginUser.empty()) wipe(gLoginUser.data(), gLoginUser.size());
    gLoginUser.clear();
    gKept = false;
}

} // namespace qz
