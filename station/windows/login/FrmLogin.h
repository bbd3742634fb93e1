// FrmLogin: the logon window's logic. The operator types a user name and password of the
// connected server's accounts; a granted logon closes the window with gLoginOk -1, a refusal is
// told and logged and the window stays for another try. 15 s without typing, or the end of the
// link, closes it as refused. LoginView is the window.
#pragma once

#include "station/core/Timer.h"
#include "station/core/postconnect/LinkWatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qz::inline station {

constexpr uint32_t kLoginIdleMs = 15000;
constexpr std::size_t kLoginUserChars = 32;
constexpr std::size_t kLoginPasswordChars = 15;

class LoginView {
public:
    virtual ~LoginView() = default;
    virtual void setTitle(const std::string& title) = 0;
    // Puts the focus into the box, its whole text selected.
    virtual void focusUser() = 0;
    virtual void focusPassword() = 0;
    virtual void closeWindow() = 0;
    // The on-screen keyboard; false when it cannot be started.
    virtual bool openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
};

class FrmLogin {
public:
    explicit FrmLogin(LoginView& view);
    ~FrmLogin();
    FrmLogin(const FrmLogin&) = delete;
    FrmLogin& operator=(const FrmLogin&) = delete;

    void Form_Load();
    // Any change of either box: the 15 s count from here.
    void textChanged();
    // Enter in the password box; the texts as typed (UTF-8).
    void qzValidateLogin(std::string_view userUtf8, std::string_view passwordUtf8);
    // Appends text 1682 with the text of `textNumber` and the trimmed user name, no user named.
    static void qzLogAccessDenied(int textNumber, std::string_view userUtf8);
    // Unload, by any way of closing.
    void Form_Unload();

    Timer& TmLogin() { return *timer_; }
    bool closed() const { return closed_; }

private:
    void timerElapsed();
    void linkEnded();
    void close();

    LoginView& view_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<LinkEndWatch> watch_;
    bool keyboard_ = false;
    bool closed_ = false;
    bool unloaded_ = false;
};

// The message text of a refusal of qzCheckUserAccount in the logon window.
int loginRefusalText(int16_t result);

} // namespace qz::station
