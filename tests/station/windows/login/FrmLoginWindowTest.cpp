#include "station/windows/login/FrmLoginWindow.h"
#include "station/core/postconnect/PostConnectFixture.h"
#include "support/TextFit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace qz::test {
namespace {

class FrmLoginWindowTest : public LogonTest {
protected:
    FrmLoginWindowTest() { writeAccounts({ serverAccount("ANA", "SENHA") }); }
};

TEST_F(FrmLoginWindowTest, EveryTextShowsWhole)
{
    FrmLoginWindow window;
    window.show();
    EXPECT_EQ(clippedTexts(&window), std::vector<std::string> {});
}

// Typed letters become upper case in both boxes; Enter in the name moves to the password, Enter
// in the password tries the logon; a refusal keeps the window, a grant closes it.
TEST_F(FrmLoginWindowTest, TypingUpperCasesAndEnterValidates)
{
    FrmLoginWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Logon"));
    // The labels get their texts after the layout is built: the boxes must still fit.
    for (QLineEdit* box : { window.TxtUser(), window.TxtPassword() })
        EXPECT_TRUE(window.rect().contains(box->geometry())) << box->objectName().toStdString();
    window.TxtUser()->setFocus();
    QTest::keyClicks(window.TxtUser(), QStringLiteral("ana"));
    EXPECT_EQ(window.TxtUser()->text(), QStringLiteral("ANA"));
    QTest::keyClick(window.TxtUser(), Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_TRUE(window.TxtPassword()->hasFocus());

    QTest::keyClicks(window.TxtPassword(), QStringLiteral("senhx"));
    EXPECT_EQ(window.TxtPassword()->text(), QStringLiteral("SENHX"));
    EXPECT_EQ(window.TxtPassword()->echoMode(), QLineEdit::Password);
    QTest::keyClick(window.TxtPassword(), Qt::Key_Return);
    EXPECT_EQ(shownTexts(), std::vector<std::string> { "Senha inválida" });
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.TxtPassword()->text(), QStringLiteral("SENHX")); // Enter typed nothing

    window.TxtPassword()->clear();
    QTest::keyClicks(window.TxtPassword(), QStringLiteral("senha"));
    QTest::keyClick(window.TxtPassword(), Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(gLogin.gLoginOk, -1);
    EXPECT_EQ(gLogin.gLoginUser, "ANA");
}

// A password pasted in small letters logs on as the same letters typed do.
TEST_F(FrmLoginWindowTest, APastedPasswordLogsOnAsTheTypedOne)
{
    FrmLoginWindow window;
    window.show();
    QTest::keyClicks(window.TxtUser(), QStringLiteral("ana"));
    QGuiApplication::clipboard()->setText(QStringLiteral("senha"));
    window.TxtPassword()->setFocus();
    QTest::keyClick(window.TxtPassword(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window.TxtPassword()->text(), QStringLiteral("SENHA"));
    QTest::keyClick(window.TxtPassword(), Qt::Key_Return);
    EXPECT_EQ(shownTexts(), std::vector<std::string> {});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(gLogin.gLoginOk, -1);
}

TEST_F(FrmLoginWindowTest, TheLinkEndingClosesTheWindowAsRefused)
{
    FrmLoginWindow window;
    window.show();
    qzNoteLinkEnded();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(gLogin.gLoginOk, 0);
}

} // namespace
} // namespace qz::test
