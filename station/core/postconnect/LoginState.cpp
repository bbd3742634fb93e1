#include "station/core/postconnect/LoginState.h"

#include "shared/TextField.h"
#include "station/core/accounts/AccountCheck.h"

#include <array>

namespace qz::inline station {

LoginState gLogin;

namespace {

std::array<char, UserAccount::kPasswordHashWidth> gKeptHash {};
bool gKept = false;

// Stores the compiler may not drop although nothing reads them afterwards.
void wipe(char* data, std::size_t size)
{
    volatile char* p = data;
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// The kept hash goes at the latest when the program ends normally.
struct WipeAtExit {
    ~WipeAtExit() { qzWipeLogin(); }
} gWipeAtExit;

} // namespace

void qzKeepLogin(std::string_view user1252, std::string_view password1252)
{
    gLogin.gLoginUser = trimField(user1252);
    gKeptHash = qzHashPassword(trimField(password1252));
    gKept = true;
}

bool hasKeptLogin()
{
    return gKept;
}

int16_t qzCheckKeptLogin(int16_t right)
{
    if (!gKept) return AccountUnknownUser;
    return qzCheckUserAccountHashed(AccountLogonMode, AccountMessageNone, right, gLogin.gLoginUser,
        std::string_view(gKeptHash.data(), gKeptHash.size()));
}

void qzWipeLogin()
{
    wipe(gKeptHash.data(), gKeptHash.size());
    if (!gLogin.gLoginUser.empty()) wipe(gLogin.gLoginUser.data(), gLogin.gLoginUser.size());
    gLogin.gLoginUser.clear();
    gKept = false;
}

} // namespace qz::station
