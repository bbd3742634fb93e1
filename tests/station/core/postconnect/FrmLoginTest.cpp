#include "station/core/postconnect/PostConnectFixture.h"

namespace qz::test {
namespace {

class FrmLoginTest : public LogonTest {
protected:
    FrmLoginTest()
    {
        UserAccount blocked = serverAccount("BLOQUEADO", "B");
        blocked.blocked = 1;
        UserAccount expired = serverAccount("VENCIDO", "V");
        expired.expires = 1;
        expired.expiryDate = "14/05/2024";
        UserAccount night = serverAccount("NOITE", "N");
        night.periodStart[UserAccount::periodIndex(1, 1)] = 20 * 3600 / 86400.0;
        UserAccount noRight = serverAccount("VISITA", "X");
        noRight.rights[RightConnect - 1] = 0;
        writeAccounts({ serverAccount("ANA", "SENHA"), blocked, expired, night, noRight });
    }

    FakeLoginView view;
};

// Each outcome of the account check: granted closes the window with the user kept; every
// refusal tells its message, logs "Acesso negado", and leaves the window open with the focus
// where the next try begins.
TEST_F(FrmLoginTest, LogonResultsTellTheirMessageLogTheRefusalAndMoveTheFocus)
{
    struct Case {
        const char* user;
        const char* password;
        const char* message; // nullptr: granted
        const char* focus;
    };
    const Case cases[] = {
        { "  ANA ", " SENHA ", nullptr, "" },
        { "ANA", "senha", "Senha inválida", "password" },
        { "ana", "SENHA", "Usuário inválido", "user" },
        { "BLOQUEADO", "B", "Conta de usuário bloqueada", "user" },
        { "VENCIDO", "V", "Conta de usuário expirou", "user" },
        { "NOITE", "N", "Conta de usuário fora do horário de login", "user" },
        { "VISITA", "X", "O usuário não tem perfil para efetuar esta conexão", "user" },
    };
    for (const auto& c : cases) {
        qzKeepLogin("EARLIER", "EARLIER");
        actingBoxes.shown.clear();
        panels.texts.clear();
        const std::size_t logged = logLines().size();
        FakeLoginView v;
        FrmLogin login(v);
        login.Form_Load();
        login.qzValidateLogin(c.user, c.password);

        if (!c.message) {
            EXPECT_EQ(gLogin.gLoginOk, -1);
            EXPECT_EQ(v.closes, 1);
            EXPECT_EQ(gLogin.gLoginUser, "ANA");
            qzClearUser();
            EXPECT_EQ(qzCheckKeptLogin(RightConnect), AccountAllowed); // the trimmed password's hash
            EXPECT_EQ(panels.texts["User"], "ANA");
            EXPECT_TRUE(actingBoxes.shown.empty());
            EXPECT_EQ(logLines().size(), logged);
            EXPECT_FALSE(login.TmLogin().active());
            continue;
        }
        EXPECT_EQ(shownTexts(), std::vector<std::string> { c.message }) << c.user;
        EXPECT_EQ(actingBoxes.shown.at(0).style, uint32_t(MsgExclamation));
        ASSERT_EQ(logLines().size(), logged + 1) << c.user;
        EXPECT_EQ(logLines().back(),
            std::string("Acesso negado (") + c.message + " \"" + trimField(c.user) + "\")");
        EXPECT_EQ(v.focus, c.focus) << c.user;
        EXPECT_EQ(v.closes, 0) << c.user;
        EXPECT_EQ(gLogin.gLoginOk, 0) << c.user;
        EXPECT_EQ(gLogin.gLoginUser, "") << c.user; // forgotten by the try
        EXPECT_FALSE(hasKeptLogin()) << c.user;
        EXPECT_EQ(gUserAccount.name, "") << c.user;
        EXPECT_TRUE(login.TmLogin().active()) << c.user;
        EXPECT_EQ(login.TmLogin().interval(), 15000u);
    }

    // Without the account file the logon fails as a whole.
    std::filesystem::remove(programDir() / "TEMP" / "NORV_CTA.SYS");
    actingBoxes.shown.clear();
    FrmLogin login(view);
    login.Form_Load();
    login.qzValidateLogin("ANA", "SENHA");
    EXPECT_EQ(shownTexts(), std::vector<std::string> { "Erro no Login" });
    EXPECT_EQ(logLines().back(), "Acesso negado (Erro no Login \"ANA\")");
    EXPECT_EQ(view.focus, "user");
}

TEST_F(FrmLoginTest, IdleTimeOrTheLinkEndingClosesTheWindowAsRefused)
{
    // 15 s without typing, with the automatic close: refused, the stored user kept.
    qzKeepLogin("ANA", "SENHA");
    {
        FrmLogin login(view);
        login.Form_Load();
        EXPECT_EQ(view.title, "Logon");
        login.textChanged();
        static_cast<FakeTimer&>(login.TmLogin()).fire();
        EXPECT_EQ(view.closes, 1);
        EXPECT_EQ(gLogin.gLoginOk, 0);
        EXPECT_EQ(gLogin.gLoginUser, "ANA");
        EXPECT_TRUE(hasKeptLogin());
    }

    // Without it the timer only starts again.
    gLogin.gLoginAutoClose = 0;
    {
        FakeLoginView v;
        FrmLogin login(v);
        login.Form_Load();
        static_cast<FakeTimer&>(login.TmLogin()).fire();
        EXPECT_EQ(v.closes, 0);
        EXPECT_TRUE(login.TmLogin().active());

        // The link ends: the window closes as refused, and a later try does nothing.
        qzNoteLinkEnded();
        EXPECT_EQ(v.closes, 1);
        EXPECT_EQ(gLogin.gLoginOk, 0);
        EXPECT_FALSE(login.TmLogin().active());
        login.qzValidateLogin("ANA", "SENHA");
        EXPECT_EQ(gLogin.gLoginOk, 0);
        EXPECT_EQ(v.closes, 1);
    }

    // The link ends while a refusal is being told: nothing more happens in the closed window.
    {
        FakeLoginView v;
        FrmLogin login(v);
        login.Form_Load();
        actingBoxes.whileShown = [] { qzNoteLinkEnded(); };
        login.qzValidateLogin("ANA", "wrong");
        actingBoxes.whileShown = nullptr;
        EXPECT_EQ(v.closes, 1);
        EXPECT_EQ(v.focus, "");
        EXPECT_FALSE(login.TmLogin().active());
    }
    // A window already gone is no longer told.
    qzNoteLinkEnded();
}

// The station ends (a stop signal) while a refusal is being told: its closing line stays the last
// of the log, the refusal is not written after it.
TEST_F(FrmLoginTest, NothingIsLoggedAfterTheStationEndedDuringARefusal)
{
    FrmLogin login(view);
    login.Form_Load();
    actingBoxes.whileShown = [] {
        // What the station's end does meanwhile: its links stop, then it logs its closing line.
        gLink.gLinksStopped = -1;
        qzNoteLinkEnded();
        logStationEvent(1602);
    };
    login.qzValidateLogin("ANA", "wrong");
    actingBoxes.whileShown = nullptr;
    gLink = LinkState {};
    EXPECT_EQ(shownTexts(), std::vector<std::string> { "Senha inválida" });
    ASSERT_FALSE(logLines().empty());
    EXPECT_EQ(logLines().back(), "Desligou o sistema");
    EXPECT_EQ(view.closes, 1);
}

TEST_F(FrmLoginTest, OnScreenKeyboardOnlyWhenTheServerAsksForIt)
{
    for (int16_t option : { int16_t(0), int16_t(-1) }) {
        gServer.gServerConfig.onScreenKeyboard = option;
        FakeLoginView v;
        {
            FrmLogin login(v);
            login.Form_Load();
            login.Form_Unload();
        }
        const std::vector<std::string> expected
            = option == -1 ? std::vector<std::string> { "open", "close" } : std::vector<std::string> {};
        EXPECT_EQ(v.keyboard, expected);
    }
}

} // namespace
} // namespace qz::test
