// The top bar's viewer start against a stand-in viewer program that owns the viewer's socket:
// started once, brought to the front the second time, started again after it ended.
#include "station/windows/toolbars/QtViewerProcess.h"

#include "platform/paths/Paths.h"
#include "station/windows/toolbars/ToolBarFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace qz::test {
namespace {

// Bound, in milliseconds, on each wait for what the viewer process does: twenty seconds, polled
// every 20 ms.
constexpr int kWaitMs = 20000;

// The real process and socket, with the stand-in in place of norvplay.
class StandInViewer : public ViewerProcess {
public:
    explicit StandInViewer(const QString& socket)
        : real_(socket)
    {
    }
    bool bringToFront() override { return real_.bringToFront(); }
    // Records the program openViewer asked for, then starts norv_viewer_standin from the test
    // executable's directory with the same arguments.
    int64_t start(const std::filesystem::path& program, const std::vector<std::string>& args) override
    {
        started.push_back(program.filename().string());
        return real_.start(executableDir() / "norv_viewer_standin", args);
    }
    std::vector<std::string> started;

private:
    QtViewerProcess real_;
};

class ViewerProcessTest : public ToolBarTest {
public:
    // The socket name carries this process's id, so two test runs at once listen on different
    // sockets; the environment variables tell the started program its socket and log file.
    ViewerProcessTest()
        : socket_(QStringLiteral("norv-test-viewer-%1").arg(::getpid()))
        , log_((root.path() / "viewer.log").string())
    {
        ::setenv("NORV_TEST_VIEWER_SOCKET", socket_.toLocal8Bit().constData(), 1);
        ::setenv("NORV_TEST_VIEWER_LOG", log_.c_str(), 1);
        // Starts at 0, so the destructor kills only a process this test started.
        gViewerTaskId = 0;
    }
    ~ViewerProcessTest() override
    {
        // Ends a viewer left running by a failed assertion, so it does not keep holding the
        // socket.
        if (gViewerTaskId > 0) ::kill(static_cast<pid_t>(gViewerTaskId), SIGTERM);
        ::unsetenv("NORV_TEST_VIEWER_SOCKET");
        ::unsetenv("NORV_TEST_VIEWER_LOG");
    }

    bool answering() const
    {
        QLocalSocket probe;
        probe.connectToServer(socket_);
        // True only when something listens on the socket within 200 ms.
        return probe.waitForConnected(200);
    }
    // Waits, up to a bound, for what another process does.
    template <typename Condition> static bool eventually(Condition done)
    {
        QDeadlineTimer deadline(kWaitMs);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    }
    std::string log() const
    {
        QFile f(QString::fromStdString(log_));
        // Empty until the started program has written its first line.
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    QString socket_;
    std::string log_;
};

TEST_F(ViewerProcessTest, StartedOnceBroughtToTheFrontThenStartedAgainAfterItEnded)
{
    StandInViewer viewer(socket_);
    openViewer(viewer);
    const int64_t first = gViewerTaskId;
    ASSERT_GT(first, 0);
    ASSERT_TRUE(eventually([&] { return answering(); }));

    openViewer(viewer);
    // The second call finds the socket answering and asks for a raise instead of starting a
    // program.
    ASSERT_TRUE(eventually([&] { return log().find("raise") != std::string::npos; }));
    EXPECT_EQ(viewer.started, std::vector<std::string> { "norvplay" });
    EXPECT_EQ(gViewerTaskId, first);

    ::kill(static_cast<pid_t>(first), SIGTERM);
    // Waits until the killed process has stopped answering, so the third call starts a new one.
    ASSERT_TRUE(eventually([&] { return !answering(); }));
    openViewer(viewer);
    EXPECT_NE(gViewerTaskId, first);
    ASSERT_TRUE(eventually([&] { return answering(); }));
    // Two starts with the same arguments around one raise, in the order they happened.
    EXPECT_EQ(log(), "start Hjcr_dl_O\nraise\nstart Hjcr_dl_O\n");
    EXPECT_EQ(viewer.started.size(), 2u);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace qz::test
