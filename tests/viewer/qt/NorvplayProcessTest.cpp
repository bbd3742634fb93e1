// The program itself: any command line but the station's word ends it before a window opens;
// with the word it becomes the one running viewer, and of two started together one opens its
// window while the other says that a viewer runs already.
#include "shared/qt/ViewerChannel.h"

#include "support/TestDisplay.h"
#include "viewer/RecordingFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>

namespace qz::viewer {
namespace {

using test::waitUntil;

// A program folder of its own, the viewer's channel name for it, and viewers started on it.
struct ViewerHome {
    test::TempDir home;
    QString socketName;
    std::vector<std::unique_ptr<QProcess>> viewers;

    ViewerHome()
    {
        const Paths paths(PathSettings { home.path(), home.path() / "WINDOWS", {} });
        socketName = QString::fromStdString(viewerSocketName(paths));
    }
    ~ViewerHome()
    {
        for (auto& p : viewers)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORV_HOME", QString::fromStdString(home.path().string()));
        env.insert("NORV_WINDIR", QString::fromStdString((home.path() / "WINDOWS").string()));
        env.insert("NORV_DRIVES", "C=" + QString::fromStdString(home.path().string()));
        // A screen that holds the viewer's 1024 x 768: on a smaller one it would not start.
        const auto screens = home.path() / "screen.json";
        std::ofstream(screens) << R"({ "screens": [ { "name": "tela", "x": 0, "y": 0, "width": 1024, )"
                               << R"("height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
        env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + screens.string()));
        return env;
    }
    // The viewer on an X display of its own.
    QProcessEnvironment displayEnvironment(const QString& display) const
    {
        QProcessEnvironment env = environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        // The X keyboard library copies its unterminated replies with strndup, which the strict
        // string check of a sanitized build reports at every connection to a display.
        env.insert("ASAN_OPTIONS",
            env.value("ASAN_OPTIONS").replace("strict_string_checks=1", "strict_string_checks=0"));
        return env;
    }
    // The lock that makes a viewer the one, beside the channel's socket: a viewer that ended in
    // order leaves neither.
    bool leftBehind() const
    {
        const QString socket = QDir(QDir::tempPath()).filePath(socketName);
        return QFile::exists(socket + ".lock") || QFile::exists(socket);
    }
    QProcess& start(const QStringList& arguments, const QProcessEnvironment& env)
    {
        viewers.push_back(std::make_unique<QProcess>());
        QProcess& p = *viewers.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(NORVPLAY_PATH, arguments);
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
};

TEST(NorvplayProcess, OtherCommandLinesEndWithoutAWindow)
{
    const QStringList cases[]
        = { {}, { "hjcr_dl_o" }, { "Hjcr_dl_O", "mais" }, { "Hjcr_dl_O2" }, { "-platform", "offscreen" } };
    for (const auto& arguments : cases) {
        ViewerHome run;
        // stands for a viewer that runs already: a viewer that went on would have taken it over
        QLocalServer running;
        QLocalServer::removeServer(run.socketName);
        ASSERT_TRUE(running.listen(run.socketName));
        QProcess& p = run.start(arguments, run.environment());
        ASSERT_TRUE(p.waitForFinished(30000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_TRUE(running.isListening());
        EXPECT_FALSE(running.hasPendingConnections()) << arguments.join(' ').toStdString();
    }
}

TEST(NorvplayProcess, TheStationsWordStartsTheViewerThatTheStationReaches)
{
    const QStringList cases[] = { { "Hjcr_dl_O" }, { "  Hjcr_dl_O  " }, { "", "Hjcr_dl_O" } };
    for (const auto& arguments : cases) {
        ViewerHome run;
        QProcess& p = run.start(arguments, run.environment());
        EXPECT_TRUE(
            waitUntil([&] { return requestViewerRaise(run.socketName) || p.state() != QProcess::Running; }));
        EXPECT_EQ(p.state(), QProcess::Running) << arguments.join('|').toStdString();
    }
}

// A viewer killed outright leaves its lock and its socket file behind; the next one opens all the
// same, and the station reaches it.
TEST(NorvplayProcess, AKilledViewerDoesNotKeepTheNextOneOut)
{
    ViewerHome run;
    QProcess& killed = run.start({ "Hjcr_dl_O" }, run.environment());
    ASSERT_TRUE(
        waitUntil([&] { return requestViewerRaise(run.socketName) || killed.state() != QProcess::Running; }));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));

    QProcess& next = run.start({ "Hjcr_dl_O" }, run.environment());
    EXPECT_TRUE(
        waitUntil([&] { return requestViewerRaise(run.socketName) || next.state() != QProcess::Running; }));
    EXPECT_EQ(next.state(), QProcess::Running);
}

// A stop signal (kill, a desktop logout, Ctrl+C, a closed terminal) ends the viewer as closing
// its window does: status 0, its lock and socket gone.
TEST(NorvplayProcess, AStopSignalIsAnOrderlyEnd)
{
    for (const int signal : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(signal);
        ViewerHome run;
        QProcess& p = run.start({ "Hjcr_dl_O" }, run.environment());
        ASSERT_TRUE(
            waitUntil([&] { return requestViewerRaise(run.socketName) || p.state() != QProcess::Running; }));
        ASSERT_TRUE(run.leftBehind());
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(run.leftBehind());
    }
}

// The end of its X server (a desktop session that ends its display, a crash of the server) ends
// the viewer as a close does, with status 0 and its lock and socket gone: with its window open,
// and on a screen too small for it, while it says so.
TEST(NorvplayProcess, TheEndOfTheDisplayIsAnOrderlyEnd)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    for (const char* size : { "1024x768x24", "800x600x24" }) {
        SCOPED_TRACE(size);
        test::TestDisplay screen;
        ASSERT_TRUE(screen.start(size));
        ViewerHome run;
        QProcess& p = run.start({ "Hjcr_dl_O" }, run.displayEnvironment(screen.name()));
        ASSERT_TRUE(waitUntil([&] {
            return !screen.xdotool({ "search", "--onlyvisible", "--name", "^Vevazarozodi$" }).isEmpty()
                || p.state() != QProcess::Running;
        }));
        ASSERT_TRUE(run.leftBehind());
        screen.end();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_FALSE(run.leftBehind());
    }
}

// On a screen smaller than its 1024 x 768 window the viewer's foot would be out of reach: it
// says why it cannot start, and ends when that is answered.
TEST(NorvplayProcess, AScreenTooSmallIsToldAndTheViewerEnds)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    for (const char* size : { "1280x720x24", "800x600x24" }) {
        SCOPED_TRACE(size);
        test::TestDisplay screen;
        ASSERT_TRUE(screen.start(size));
        ViewerHome run;
        QProcess& p = run.start({ "Hjcr_dl_O" }, run.displayEnvironment(screen.name()));
        QString box;
        ASSERT_TRUE(waitUntil([&] {
            box = screen.xdotool({ "search", "--onlyvisible", "--name", "^Vevazarozodi$" });
            return !box.isEmpty() || p.state() != QProcess::Running;
        }));
        ASSERT_FALSE(box.isEmpty());
        const QString geometry = screen.xdotool({ "getwindowgeometry", "--shell", box });
        EXPECT_FALSE(geometry.contains("WIDTH=1024\n")) << "the main window opened"; // the box only
        ASSERT_TRUE(waitUntil([&] {
            screen.xdotool({ "windowfocus", "--sync", box });
            screen.xdotool({ "key", "Return" });
            return p.waitForFinished(200) || p.state() != QProcess::Running;
        }));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
}

// Two viewers started at once, as a double click on the station's viewer button does: one
// window opens, the other viewer shows message 504 and ends when it is answered. On a display
// of its own, so the windows can be counted.
TEST(NorvplayProcess, TwoStartedTogetherOpenOneWindowAndTheOtherSaysOneRuns)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    test::TestDisplay screen;
    ASSERT_TRUE(screen.start("1280x1024x24"));
    const QString display = screen.name();
    const auto xdotool = [&](const QStringList& args) { return screen.xdotool(args); };

    ViewerHome run;
    QProcessEnvironment env = run.environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display);
    // The X keyboard library copies its unterminated replies with strndup, which the strict
    // string check of a sanitized build reports at every connection to a display.
    env.insert("ASAN_OPTIONS",
        env.value("ASAN_OPTIONS").replace("strict_string_checks=1", "strict_string_checks=0"));
    QProcess& first = run.start({ "Hjcr_dl_O" }, env);
    QProcess& second = run.start({ "Hjcr_dl_O" }, env);

    // Every window either viewer shows bears the viewer's title.
    QStringList windows;
    ASSERT_TRUE(waitUntil([&] {
        windows = xdotool({ "search", "--onlyvisible", "--name", "^Vevazarozodi$" })
                      .split('\n', Qt::SkipEmptyParts);
        return windows.size() >= 2 || first.state() != QProcess::Running
            || second.state() != QProcess::Running;
    }));
    ASSERT_EQ(windows.size(), 2);
    QString mainWindow, messageBox;
    for (const QString& w : windows) {
        const QString geometry = xdotool({ "getwindowgeometry", "--shell", w });
        (geometry.contains("WIDTH=1024\n") && geometry.contains("HEIGHT=768") ? mainWindow : messageBox) = w;
    }
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_FALSE(messageBox.isEmpty()) << "two main windows";

    // Answering the box ends its viewer; the other goes on and the station reaches it. The box
    // takes the key once it has the focus, which it may not have yet.
    ASSERT_TRUE(waitUntil([&] {
        xdotool({ "windowfocus", "--sync", messageBox });
        xdotool({ "key", "Return" });
        first.waitForFinished(200) || second.waitForFinished(200);
        return first.state() != QProcess::Running || second.state() != QProcess::Running;
    }));
    QProcess& ended = first.state() != QProcess::Running ? first : second;
    QProcess& going = &ended == &first ? second : first;
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(going.state(), QProcess::Running);
    EXPECT_TRUE(requestViewerRaise(run.socketName));
    EXPECT_EQ(xdotool({ "search", "--onlyvisible", "--name", "^Vevazarozodi$" }), mainWindow);
}

} // namespace
} // namespace qz::viewer

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
