/*
 * Tests the C-style _Msc routines, which forward to whatever DesktopSession setDesktopSession
 * installed, and the Linux session behind them. The SessionRoutines fixture installs a strict mock
 * and a reporter that records notes, then puts the previous session and reporter back afterwards.
 * The checks show each routine returning 1 when the session reports done and 0 otherwise, and
 * passing the notes of failed calls to the reporter. The LinuxSession tests cover the shell
 * program, kept as an autostart desktop entry under HOME or XDG_CONFIG_HOME, the refused key
 * locks, and sound-card detection from a card list file.
 */
#include "platform/sysutil/DesktopSession.h"
#include "platform/sysutil/qzMSC32.h"

#include "platform/TempDir.h"

#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

namespace qz {
namespace {

using test::TempDir;
using ::testing::Return;
using ::testing::StrictMock;

// Mocks every virtual of DesktopSession; wrapped in StrictMock, any call the test did not expect
// fails it.
class MockSession : public DesktopSession {
public:
    MOCK_METHOD(SessionResult, setScreenSaver, (bool), (override));
    MOCK_METHOD(SessionResult, lockCtrlAltDel, (bool), (override));
    MOCK_METHOD(SessionResult, lockSystemKeys, (bool), (override));
    MOCK_METHOD(std::string, shellProgram, (), (override));
    MOCK_METHOD(SessionResult, setShellProgram, (std::string_view), (override));
    MOCK_METHOD(SessionResult, exitSystem, (ExitKind), (override));
    MOCK_METHOD(bool, hasSoundCard, (), (override));
};

class SessionRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setDesktopSession returns the session it replaces, which TearDown puts back; without
        // that, later tests would still reach this mock.
        previousSession_ = setDesktopSession(session);
        // Each reported note is pushed onto notes, so a test can check which failures were
        // reported and in what order.
        previousReporter_ = setSessionReporter([this](std::string_view note) { notes.emplace_back(note); });
    }
    void TearDown() override
    {
        setDesktopSession(previousSession_);
        setSessionReporter(previousReporter_);
    }

    // Shared so the installed session and the fixture refer to the same mock, whose expectations
    // the tests set.
    std::shared_ptr<StrictMock<MockSession>> session = std::make_shared<StrictMock<MockSession>>();
    std::vector<std::string> notes;

private:
    std::shared_ptr<DesktopSession> previousSession_;
    SessionReporter previousReporter_;
};

TEST_F(SessionRoutines, ArgumentsReachTheSessionAndWhatItCouldNotDoIsReported)
{
    EXPECT_CALL(*session, setScreenSaver(false)).WillOnce(Return(SessionResult { true, {} }));
    EXPECT_CALL(*session, setScreenSaver(true)).WillOnce(Return(SessionResult { false, "no bus" }));
    EXPECT_CALL(*session, lockCtrlAltDel(true)).WillOnce(Return(SessionResult { false, "not allowed" }));
    EXPECT_CALL(*session, lockSystemKeys(false)).WillOnce(Return(SessionResult { true, {} }));
    EXPECT_CALL(*session, exitSystem(ExitKind::ShutDown)).WillOnce(Return(SessionResult { true, {} }));
    EXPECT_CALL(*session, exitSystem(ExitKind::Restart)).WillOnce(Return(SessionResult { true, {} }));
    EXPECT_CALL(*session, hasSoundCard()).WillOnce(Return(false));

    // Argument 0 maps to false and 1 to true; a done result gives 1 and a failed one 0.
    EXPECT_EQ(_qzScreenSaver_Msc(0), 1);
    EXPECT_EQ(_qzScreenSaver_Msc(1), 0);
    EXPECT_EQ(_qzCtrlAltDel_Msc(1), 0);
    EXPECT_EQ(_qzKeys_Msc(0), 1);
    // 1 asks for ExitKind::ShutDown and 2 for ExitKind::Restart; the strict mock would fail the
    // test had 3 reached exitSystem.
    EXPECT_EQ(_qzExitWindows_Msc(1), 1);
    EXPECT_EQ(_qzExitWindows_Msc(2), 1);
    EXPECT_EQ(_qzExitWindows_Msc(3), 0); // neither: the session is not asked
    EXPECT_EQ(_qzIsSoundCard_Msc(), 0);
    // Only the two failed calls' notes arrive, in call order; the successful calls add none.
    EXPECT_EQ(notes, (std::vector<std::string> { "no bus", "not allowed" }));
}

TEST_F(SessionRoutines, ShellProgramTextsFitTheirBuffers)
{
    EXPECT_CALL(*session, shellProgram()).WillOnce(Return(std::string(300, 'P')));
    EXPECT_CALL(*session, setShellProgram(std::string_view("C:\\NORV\\NORVMON.EXE")))
        .WillOnce(Return(SessionResult { true, {} }));

    // 256 bytes for the routine plus one sentinel byte, which must still read '#' to show nothing
    // was written past 256.
    char buffer[257];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(_qzGetAppWin_Msc(buffer), 1);
    // The 300-character program name comes back as 255 characters and a terminating zero.
    EXPECT_EQ(std::strlen(buffer), 255u); // cut to the 256-character buffer with its zero
    EXPECT_EQ(buffer[256], '#');
    EXPECT_EQ(_qzPutAppWin_Msc("C:\\NORV\\NORVMON.EXE"), 1);
    // A null text gives 0 without reaching the session, for which the strict mock has no second
    // expectation.
    EXPECT_EQ(_qzPutAppWin_Msc(nullptr), 0);
}

class LinuxSession : public ::testing::Test {
protected:
    TempDir tmp;
    // HOME points into the temporary folder, so the autostart entry is written there and nowhere
    // else.
    std::map<std::string, std::string> vars { { "HOME", (tmp / "home").string() } };
    LinuxDesktopSession session { { [this](const char* n) -> const char* {
                                       auto it = vars.find(n);
                                       return it == vars.end() ? nullptr : it->second.c_str();
                                   },
        "/opt/norv $x/norvmon", tmp / "cards" } };
};

TEST_F(LinuxSession, TheStationAsShellIsAnAutostartEntryOfTheSession)
{
    // With no autostart entry, the shell program reads as "Explorer.exe".
    EXPECT_EQ(session.shellProgram(), "Explorer.exe");
    const fs::path entry = tmp / "home/.config/autostart/norvmon.desktop";
    EXPECT_EQ(session.autostartEntry(), entry);

    EXPECT_TRUE(session.setShellProgram("C:\\Norv\\NORVMON.EXE").done);
    EXPECT_EQ(session.shellProgram(), "C:\\Norv\\NORVMON.EXE");
    std::ifstream in(entry);
    const std::string text { std::istreambuf_iterator<char>(in), {} };
    // The Exec line holds the configured command, not the name passed in, quoted whole and with
    // its $ escaped.
    EXPECT_NE(text.find("Exec=\"/opt/norv \\$x/norvmon\"\n"), std::string::npos) << text;

    // Setting "Explorer.exe" deletes the entry instead of writing one.
    EXPECT_TRUE(session.setShellProgram("Explorer.exe").done);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(session.shellProgram(), "Explorer.exe");

    vars["XDG_CONFIG_HOME"] = (tmp / "xdg").string();
    // Once XDG_CONFIG_HOME is set, it replaces HOME/.config as the folder holding autostart.
    EXPECT_EQ(session.autostartEntry(), tmp / "xdg/autostart/norvmon.desktop");
}

TEST_F(LinuxSession, KeyLocksAreRefusedWithANoteAndASoundCardIsAListedCard)
{
    // Locking either key set is refused with a note that is not empty; unlocking reports done.
    const SessionResult lock = session.lockCtrlAltDel(true);
    EXPECT_FALSE(lock.done);
    EXPECT_FALSE(lock.note.empty());
    EXPECT_FALSE(session.lockSystemKeys(true).done);
    EXPECT_TRUE(session.lockCtrlAltDel(false).done);
    EXPECT_TRUE(session.lockSystemKeys(false).done);

    // A missing list and a list saying there are no soundcards both give false, while a numbered
    // card line gives true.
    EXPECT_FALSE(session.hasSoundCard()); // no list at all
    std::ofstream(tmp / "cards") << "--- no soundcards ---\n";
    EXPECT_FALSE(session.hasSoundCard());
    // Each ofstream truncates the file, so this list replaces the previous one rather than adding
    // to it.
    std::ofstream(tmp / "cards") << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                    "                      HDA Intel PCH at 0xf7f10000 irq 32\n";
    EXPECT_TRUE(session.hasSoundCard());
}

} // namespace
} // namespace qz
