// The address book and the logon window as the operator uses them, with the link engine against
// the test recording server over loopback: pick the server, connect by IP, type the logon.
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"
#include "station/core/addressbook/AddressBook.h"
#include "station/windows/addressbook/FrmCatEndWindow.h"
#include "station/windows/login/FrmLoginWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

class ConnectWindowsTest : public LinkTest {
protected:
    ConnectWindowsTest()
        : server(setup())
    {
        qzCreateSystemFiles(-1);
        loadStationConfig();
        gStationConfig.comm.networkEnabled = 1;
        installLoginWindow(nullptr);
        // While a modal window is open the main window's events keep arriving. (A timer's
        // handler that opens a modal window is not run again inside it, so finding the logon
        // window takes a timer of its own.)
        QObject::connect(&pump, &QTimer::timeout, [this] {
            while (loop.pumpOne(0)) { }
        });
        QObject::connect(&operatorAtLogon, &QTimer::timeout, [this] {
            auto* login = qobject_cast<FrmLoginWindow*>(QApplication::activeModalWidget());
            if (!login || login == handled) return;
            handled = login;
            if (atLogon) atLogon(*login);
        });
        pump.start(5);
        operatorAtLogon.start(5);
    }
    ~ConnectWindowsTest() override
    {
        pump.stop();
        operatorAtLogon.stop();
        gPostConnectHooks.showLogin = nullptr;
    }

    static ServerSetup setup()
    {
        ServerSetup s = ServerSetup::withCameras(4);
        s.computerName = "CENTRAL";
        s.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return s;
    }

    // The address book in connect mode, its first entry connected to by IP.
    void connectFromTheAddressBook()
    {
        ASSERT_TRUE(server.start());
        CatEndRecord entry;
        entry.name = "OLD NAME";
        entry.host = "127.0.0.1";
        entry.port = server.port();
        ASSERT_EQ(addAddressBookEntry(addressBookPath(), entry).status, BookStatus::Ok);

        gAddressBook.gCatEndConnecting = 0;
        FrmCatEndWindow book;
        book.show();
        ASSERT_TRUE(book.button(CatEndButton::IP)->isEnabled());
        book.button(CatEndButton::IP)->click();
        EXPECT_FALSE(book.isVisible());
        EXPECT_EQ(gAddressBook.gCatEndConnecting, -1);
        EXPECT_EQ(gLink.gLinkKind, 2);
        EXPECT_EQ(gAddressBook.gCatEndEntry.code, 1);
    }

    RecordingServer server;
    QTimer pump;
    QTimer operatorAtLogon;
    QWidget* handled = nullptr;
    std::function<void(FrmLoginWindow&)> atLogon;
};

TEST_F(ConnectWindowsTest, TheOperatorConnectsByIpAndLogsOnInTheLogonWindow)
{
    atLogon = [](FrmLoginWindow& login) {
        QTest::keyClicks(login.TxtUser(), QStringLiteral("operador"));
        QTest::keyClick(login.TxtUser(), Qt::Key_Return);
        QTest::keyClicks(login.TxtPassword(), QStringLiteral("norv2000"));
        QTest::keyClick(login.TxtPassword(), Qt::Key_Return);
    };
    connectFromTheAddressBook();
    ASSERT_TRUE(pumpUntil([] {
        QApplication::processEvents();
        return gLink.gNetLinkUp == 1;
    }));

    EXPECT_TRUE(handled);
    EXPECT_EQ(gLogin.gLoginUser, "OPERADOR");
    const auto identity = server.next(Received::StationIdentity);
    ASSERT_TRUE(identity);
    EXPECT_NE(
        std::string(identity->data.begin(), identity->data.end()).find(" [OPERADOR]"), std::string::npos);
    // The entry connected to takes the server's name.
    EXPECT_EQ(loadAddressBook(addressBookPath()).records.at(0).name, "CENTRAL");
    EXPECT_NE(readFile(eventLogPath(gStationConfig.logIndex))
                  .find("Sincronizou o cat\xe1logo de endere\xe7os com o computador:\"CENTRAL\""),
        std::string::npos);
}

// The server drops the connection while the logon window waits for the operator: the window
// closes as refused and the sequence stops without logging a refusal.
TEST_F(ConnectWindowsTest, LogonWindowClosesWhenItsLinkDrops)
{
    atLogon = [this](FrmLoginWindow& login) {
        server.closeConnections();
        pumpUntil([&] { return !login.isVisible(); });
    };
    connectFromTheAddressBook();
    ASSERT_TRUE(pumpUntil([this] {
        QApplication::processEvents();
        return handled && QApplication::activeModalWidget() == nullptr && gLink.gNetConnection == 0
            && server.next(Received::Disconnected, 0).has_value();
    }));
    EXPECT_EQ(gLogin.gLoginOk, 0);
    EXPECT_EQ(gLink.gNetLinkUp, 0);
    EXPECT_FALSE(server.next(Received::StationIdentity, 200));
    EXPECT_EQ(readFile(eventLogPath(gStationConfig.logIndex)).find("Acesso negado"), std::string::npos);
    EXPECT_EQ(loadAddressBook(addressBookPath()).records.at(0).name, "OLD NAME");
}

} // namespace
} // namespace qz::test
