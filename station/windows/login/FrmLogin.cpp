/*
 * Runs the logon window's logic. A 15 s timer and a LinkEndWatch can each close the window as
 * refused. qzValidateLogin checks the typed account and either closes with gLoginOk -1, or shows
 * and logs the refusal and re-arms the timer. close() guards against a second close, and
 * Form_Unload (also called by the destructor) stops the timer, drops the watch and closes the
 * on-screen keyboard it opened.
 */
#include "station/windows/login/FrmLogin.h"

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/core/LinkState.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::inline station {

// Maps an account-check result to a message number. The five account faults keep the account
// check's own text, a missing right gives 600, and any other result gives 599.
int loginRefusalText(int16_t result)
{
    // The account check's own texts, but for a missing right and whatever else refused it.
    switch (result) {
    case AccountUnknownUser:
    case AccountWrongPassword:
    case AccountBlocked:
    case AccountExpired:
    case AccountOutsideHours:
        return accountResultText(result);
    case AccountRightMissing:
        return 600;
    default:
        return 599;
    }
}

FrmLogin::FrmLogin(LoginView& view)
    : view_(view)
    , timer_(createStationTimer())
{
    timer_->onTimeout = [this] { timerElapsed(); };
}

FrmLogin::~FrmLogin()
{
    // Unloading again is harmless because unloaded_ guards it, so a window already unloaded is not
    // torn down twice.
    Form_Unload();
}

void FrmLogin::Form_Load()
{
    view_.setTitle(stationText(gLogin.gLoginCaption == 2 ? 425 : 424));
    gLogin.gLoginOk = 0;
    // The idle count starts at load, and each text change restarts it.
    timer_->start(kLoginIdleMs);
    watch_ = std::make_unique<LinkEndWatch>([this] { linkEnded(); });
    // The keyboard is opened only when the server config's value is -1, and whether it opened is
    // kept for Form_Unload.
    if (gServer.gServerConfig.onScreenKeyboard == -1) keyboard_ = view_.openKeyboard();
}

void FrmLogin::textChanged()
{
    if (!closed_) timer_->start(kLoginIdleMs);
}

void FrmLogin::close()
{
    if (closed_) return;
    closed_ = true;
    timer_->stop();
    view_.closeWindow();
}

void FrmLogin::timerElapsed()
{
    // When auto-close is not -1, the timeout only re-arms and the window stays open.
    if (gLogin.gLoginAutoClose != -1) {
        timer_->start(kLoginIdleMs);
        return;
    }
    gLogin.gLoginOk = 0;
    close();
}

void FrmLogin::linkEnded()
{
    // The account file and the server it belongs to are gone: no logon can be granted any more.
    gLogin.gLoginOk = 0;
    close();
}

void FrmLogin::qzValidateLogin(std::string_view userUtf8, std::string_view passwordUtf8)
{
    if (closed_) return;
    timer_->stop();
    // The stored logon and the current user are cleared before the check, so a refused try leaves
    // nobody logged on.
    qzWipeLogin();
    qzClearUser();

    // Boxes are typed as UTF-8, but accounts are compared in CP1252 with surrounding blanks
    // trimmed.
    const std::string user = trimField(utf8ToCp1252(userUtf8));
    const std::string password = trimField(utf8ToCp1252(passwordUtf8));
    const int16_t result
        = qzCheckUserAccount(AccountLogonMode, AccountMessageNone, gLogin.gLoginRight, user, password);
    if (result == AccountAllowed) {
        qzKeepLogin(user, password);
        if (StatusPanels* panels = stationServices().statusPanels)
            panels->setPanelText("User", cp1252ToUtf8(trimField(gUserAccount.name)));
        gLogin.gLoginOk = -1;
        close();
        return;
    }

    const int text = loginRefusalText(result);
    // The message is modal, and the link may end while it shows.
    stationMsgBoxText(text, MsgExclamation);
    // The station may have ended while the message was shown: nothing is logged after its
    // closing line.
    if (gLink.gLinksStopped != 0) return;
    qzLogAccessDenied(text, userUtf8);
    // linkEnded may have closed the window during the message, and the timer must not run again
    // after close.
    if (closed_) return; // the link ended while the message was shown
    timer_->start(kLoginIdleMs);
    // A wrong password keeps the user name and selects the password. Every other refusal selects
    // the user name.
    if (result == AccountWrongPassword)
        view_.focusPassword();
    else
        view_.focusUser();
}

void FrmLogin::qzLogAccessDenied(int textNumber, std::string_view userUtf8)
{
    logStationEvent(1682, {}, { { "|1", stationText(textNumber) }, { "|2", trimField(userUtf8) } });
}

void FrmLogin::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    timer_->stop();
    watch_.reset();
    // The keyboard is closed only if this window opened it under the same config value.
    if (gServer.gServerConfig.onScreenKeyboard == -1 && keyboard_) view_.closeKeyboard();
}

} // namespace qz::station
