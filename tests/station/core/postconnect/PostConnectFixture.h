// A program folder with the station's files, a server's account file in TEMP, a clock inside the
// accounts' logon hours, and fakes of the logon window and the transports.
#pragma once

#include "shared/Cp1252.h"
#include "shared/TextField.h"
#include "station/StationFakes.h"
#include "station/core/LinkState.h"
#include "station/core/StationText.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/windows/login/FrmLogin.h"
#include "station/core/postconnect/LinkWatch.h"
#include "station/core/postconnect/LoginState.h"
#include "station/core/snapshot/ServerTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace qz::test {

// 15 May 2024, a Wednesday.
constexpr DateTime kLogonTime { 2024, 5, 15, 10, 0, 0 };

// An account that may log on at any hour with the right to connect, seeing the given cameras.
inline UserAccount serverAccount(std::string name, std::string password, std::vector<int> cameras = { 1 })
{
    // Starts from a cleared record and fills in an active account whose expiry date lies far in
    // the future and whose only logon period is enabled.
    UserAccount a = UserAccount::cleared();
    a.active = -1;
    a.name = std::move(name);
    const auto hash = qzHashPassword(password);
    a.passwordHash.assign(hash.begin(), hash.end());
    a.longName = "Nome longo";
    a.expiryDate = "31/12/2099";
    a.anyDay = 1;
    a.periodEnabled[UserAccount::periodIndex(1, 1)] = 1;
    a.periodStart[UserAccount::periodIndex(1, 1)] = 0.0;
    // The period runs from midnight to 23:59 as fractions of a day, since (23 * 3600 + 59 * 60) /
    // 86400 is about 0.9993, so kLogonTime's 10:00 falls inside.
    a.periodEnd[UserAccount::periodIndex(1, 1)] = (23 * 3600 + 59 * 60) / 86400.0;
    a.rights[RightConnect - 1] = 1;
    for (int c : cameras)
        a.cameras[static_cast<std::size_t>(c - 1)] = 1;
    return a;
}

// Records what the logon window was told: the last focus, how many times it closed, and the
// keyboard's open and close calls in order.
class FakeLoginView : public LoginView {
public:
    void setTitle(const std::string& t) override { title = t; }
    void focusUser() override { focus = "user"; }
    void focusPassword() override { focus = "password"; }
    void closeWindow() override { ++closes; }
    bool openKeyboard() override
    {
        keyboard.push_back("open");
        return true;
    }
    void closeKeyboard() override { keyboard.push_back("close"); }

    std::string title;
    std::string focus;
    int closes = 0;
    std::vector<std::string> keyboard;
};

// Message boxes that may act while they are shown (as transport events do inside a modal box).
class ActingMsgBoxes : public FakeMsgBoxes {
public:
    // whileShown runs before the base box records the text, so a test can end the link or the
    // station while a refusal is on screen.
    int msgBox(const std::string& text, uint32_t style) override
    {
        if (whileShown) whileShown();
        return FakeMsgBoxes::msgBox(text, style);
    }
    std::function<void()> whileShown;
};

class LogonTest : public StationTest {
protected:
    LogonTest()
    {
        // System files are created before the station config is loaded, and TEMP is created
        // because the account file is written there.
        qzCreateSystemFiles(-1);
        loadStationConfig();
        stationServices().msgBoxes = &actingBoxes;
        std::filesystem::create_directories(programDir() / "TEMP");
        // Account checks read the clock through this hook, so logon hours are judged against
        // logonTime, not the real time.
        setAccountClock([this] { return logonTime; });
        qzClearUser();
        qzWipeLogin();
        gLogin.gLoginRight = RightConnect;
        gLogin.gLoginAutoClose = -1;
        gLogin.gLoginOk = 0;
        gServer.gServerConfig = ServerConfig {};
        gMaster.gAppState = 2;
    }
    ~LogonTest() override
    {
        // Drops the clock hook so later tests do not call into this destroyed fixture.
        setAccountClock(nullptr);
        qzClearUser();
    }

    void writeAccounts(const std::vector<UserAccount>& accounts)
    {
        // The file is kAccountFileHeadSize zero bytes, then one encoded record of
        // UserAccount::kSize bytes per account, in the given order.
        std::string bytes(kAccountFileHeadSize, '\0');
        for (const UserAccount& a : accounts) {
            std::array<uint8_t, UserAccount::kSize> record {};
            a.encode(record);
            bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
        }
        writeFile(programDir() / "TEMP" / "NORV_CTA.SYS", bytes);
    }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::string all = readFile(eventLogPath(gStationConfig.logIndex));
        for (std::size_t p; (p = all.find("\r\n")) != std::string::npos; all.erase(0, p + 2))
            lines.push_back(cp1252ToUtf8(all.substr(22, p - 22))); // after "[dd/mm/yyyy hh:mm:ss] "
        return lines;
    }

    std::vector<std::string> shownTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : actingBoxes.shown)
            texts.push_back(b.text);
        return texts;
    }

    ActingMsgBoxes actingBoxes;
    DateTime logonTime = kLogonTime;
};

} // namespace qz::test
