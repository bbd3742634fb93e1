// The real norvmon program, started as a user would start it, for what its command line decides.
#include "platform/TempDir.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/telephony/LineConfig.h"
#include "peers/SimulatedModems.h"
#include "station/StationFakes.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/SystemFiles.h"
#include "support/TestDisplay.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sys/types.h>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// How many times the text stands in the log.
std::size_t count(const std::string& log, const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

class NorvmonProcess : public StationTest {
protected:
    QProcessEnvironment environment(bool display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORV_HOME", QString::fromStdString(programDir().string()));
        env.insert("NORV_WINDIR", QString::fromStdString((root / "win").string()));
        env.insert("NORV_DRIVES", QString::fromStdString("C=" + (root / "C").string()));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        if (display) {
            // A screen of the station's size: on a smaller one it would not start.
            const fs::path screens = root / "screen.json";
            writeFile(screens,
                R"({ "screens": [ { "name": "tela", "x": 0, "y": 0, "width": 1024, "height": 768, )"
                R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
            env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + screens.string()));
        } else
            env.remove("QT_QPA_PLATFORM");
        return env;
    }
    // The station on an X display of its own.
    QProcessEnvironment displayEnvironment(const QString& display) const
    {
        QProcessEnvironment env = environment(true);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display);
        // The X keyboard library copies its unterminated replies with strndup, which the strict
        // string check of a sanitized build reports at every connection to a display.
        env.insert("ASAN_OPTIONS",
            env.value("ASAN_OPTIONS").replace("strict_string_checks=1", "strict_string_checks=0"));
        return env;
    }
    void start(QProcess& process, const QStringList& args, bool display = true)
    {
        process.setProcessEnvironment(environment(display));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromStdString((executableDir() / "norvmon").string()), args);
        ASSERT_TRUE(process.waitForStarted(60000));
    }
    // The demo server on a free port, added to the address book as "DEMO"; its account
    // ("usuario", "senha") as it tells it, none when it told nothing.
    std::map<QString, QString> startDemoServer(QProcess& server) const
    {
        server.start(QString::fromStdString((executableDir() / "norv-demo-server").string()),
            { "--port", "0", "--book", QString::fromStdString((systemDir() / "RUDAV_CT.SYS").string()) });
        std::map<QString, QString> account;
        if (!server.waitForStarted(60000)) return account;
        waitUntil([&] {
            while (server.canReadLine() || server.waitForReadyRead(50)) {
                if (!server.canReadLine()) continue;
                const QStringList field = QString::fromUtf8(server.readLine()).trimmed().split(": ");
                if (field.size() == 2) account[field[0]] = field[1];
            }
            return account.count("senha") == 1 || server.state() != QProcess::Running;
        });
        return account;
    }
    // The first visible window of the title's pattern on the X screen, waited for while the
    // station runs, with its geometry.
    struct Found {
        QString window; // empty when none came
        std::string geometry; // "X=.. Y=.. WIDTH=.. HEIGHT=..", the screen left out
    };
    static Found find(QProcess& station, TestDisplay& screen, int xScreen, const QString& title)
    {
        Found found;
        const QStringList search { "search", "--screen", QString::number(xScreen), "--onlyvisible", "--name", title };
        if (title == ".") { // whatever shows now: nothing is waited for
            found.window = screen.xdotool(search).section('\n', 0, 0);
        } else {
            waitUntil([&] {
                found.window = screen.xdotool(search).section('\n', 0, 0);
                return !found.window.isEmpty() || station.state() != QProcess::Running;
            });
        }
        if (found.window.isEmpty()) return found;
        QStringList lines = screen.xdotool({ "getwindowgeometry", "--shell", found.window }).split('\n');
        lines.removeIf([](const QString& line) { return line.startsWith("SCREEN=") || line.startsWith("WINDOW="); });
        found.geometry = lines.join(' ').toStdString();
        return found;
    }
    // Whether the process has its own handler for SIGTERM, as the kernel reports it.
    static bool catchesTermination(qint64 pid)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigCgt:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }
    // A program folder as "createsys" leaves it, with its sounds, the record marked used.
    void prepareFolder()
    {
        makeProgramFolder();
        writeFile(eventLogPath(5), "[04/03/2010 09:00:00] Desligou o sistema\r\n");
    }
};

// "createsys" needs no display: it prepares a fresh program folder and ends.
TEST_F(NorvmonProcess, CreatesysPreparesAFreshProgramFolder)
{
    fs::remove_all(programDir());
    QProcess process;
    start(process, { "createsys" }, false);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    std::array<uint8_t, StationConfig::kSize> defaults {};
    encodeStationConfig(defaultStationConfig(), defaults);
    EXPECT_EQ(readFile(systemDir() / "RUDAV.SYS"), std::string(defaults.begin(), defaults.end()));
    EXPECT_EQ(fs::file_size(systemDir() / "RUDAV_CT.SYS"), 10u);
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(fs::is_regular_file(eventLogPath(i))) << i;
}

// A record of version 5.xx is for the converter: the station starts it and ends without a
// window, leaving the files as they were.
TEST_F(NorvmonProcess, OldRecordEndsForTheConverter)
{
    prepareFolder();
    gStationConfig.version = 550;
    saveStationConfig();
    const std::string record = readFile(systemDir() / "RUDAV.SYS");

    QProcess process;
    start(process, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(readFile(systemDir() / "RUDAV.SYS"), record);
    EXPECT_EQ(readFile(eventLogPath(1)), "");
    EXPECT_EQ(readFile(eventLogPath(5)), "[04/03/2010 09:00:00] Desligou o sistema\r\n");
}

// " createsys" is not the switch: the station starts as usual and touches no file "createsys"
// would have made anew.
TEST_F(NorvmonProcess, AnyOtherCommandLineStartsTheStation)
{
    prepareFolder();
    const std::string book = readFile(systemDir() / "RUDAV_CT.SYS");
    QProcess process;
    start(process, { " createsys" });

    std::string log;
    waitUntil([&] {
        return (log = readFile(eventLogPath(1))).find("Carregou o sistema") != std::string::npos
            || process.state() != QProcess::Running;
    });
    process.kill();
    process.waitForFinished(60000);

    EXPECT_NE(log.find("] Carregou o sistema\r\n"), std::string::npos);
    EXPECT_EQ(readFile(eventLogPath(5)), "[04/03/2010 09:00:00] Desligou o sistema\r\n");
    EXPECT_EQ(readFile(systemDir() / "RUDAV_CT.SYS"), book);
    loadStationConfig();
    EXPECT_EQ(gStationConfig.runningFlag, -1);
}

// Without a display the station says so in one line and ends with a failure code, touching no
// file.
TEST_F(NorvmonProcess, WithoutADisplayItSaysSoAndFails)
{
    prepareFolder();
    QProcess process;
    process.setProcessEnvironment(environment(false));
    process.start(QString::fromStdString((executableDir() / "norvmon").string()), QStringList {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains("no display")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_EQ(readFile(eventLogPath(1)), "");
}

// A station that cannot reach a display ends at once, and a wait on it sees that end as it
// happens rather than when its time is up.
TEST_F(NorvmonProcess, AWaitSeesTheEndOfAStationThatCouldNotStart)
{
    prepareFolder();
    QProcess process;
    start(process, {}, false);
    EXPECT_TRUE(waitUntil([&] { return process.state() != QProcess::Running; }, 30000));
}

// Ended by SIGTERM (kill, a desktop logout), the station ends the way its own exit does: the
// closing line logged and the running mark cleared, so that the next start is not told of a
// crash.
TEST_F(NorvmonProcess, TerminationIsAnOrderlyEnd)
{
    prepareFolder();
    // Waits until the log holds the line `times` times.
    auto waitForLog = [&](QProcess& process, const std::string& text, std::size_t times) {
        waitUntil([&] {
            return count(readFile(eventLogPath(1)), text) >= times || process.state() != QProcess::Running;
        });
        return count(readFile(eventLogPath(1)), text) >= times;
    };
    for (int run = 0; run < 2; ++run) {
        QProcess process;
        start(process, {});
        ASSERT_TRUE(waitForLog(process, "] Carregou o sistema", run + 1)) << run;
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(60000)) << run;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << run;
        EXPECT_EQ(process.exitCode(), 0) << run;
        loadStationConfig();
        EXPECT_EQ(gStationConfig.runningFlag, 0) << run;
    }
    const std::string log = readFile(eventLogPath(1));
    EXPECT_EQ(log.find("foi desligado corretamente"), std::string::npos) << log;
    EXPECT_EQ(count(log, "] Desligou o sistema"), 2u) << log; // two starts, two orderly ends
}

// Stop signals that keep coming after the first, as from an impatient operator or a session that
// ends, change nothing: the station ends in order once and exits with 0, also when one comes
// while the ended program tears down.
TEST_F(NorvmonProcess, FurtherStopSignalsChangeNoExitStatus)
{
    prepareFolder();
    for (int run = 1; run <= 3; ++run) {
        QProcess process;
        start(process, {});
        ASSERT_TRUE(waitUntil([&] {
            return count(readFile(eventLogPath(1)), "] Carregou o sistema") == static_cast<std::size_t>(run)
                || process.state() != QProcess::Running;
        })) << run;
        const auto pid = static_cast<pid_t>(process.processId());
        ASSERT_GT(pid, 0);
        // Signals until the process has ended; none once it is reaped, when its number may be another's.
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(1))
            ::kill(pid, SIGTERM);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << run;
        EXPECT_EQ(process.exitCode(), 0) << run;
    }
    const std::string log = readFile(eventLogPath(1));
    EXPECT_EQ(count(log, "] Desligou o sistema"), 3u) << log;
    loadStationConfig();
    EXPECT_EQ(gStationConfig.runningFlag, 0);
}

// Connected to the demo server on a display of its own, the station ended by SIGTERM (kill, a
// desktop logout), by the end of its X server (a desktop session that ends its display, a crash
// of the server) or by both, the signal first (the order of a desktop logout), ends in order with
// status 0: the link's disconnection line, then the closing line, the last of the log, the files
// backed up with that line in them, the running mark cleared and TEMP removed, so that the next
// start logs no crash. Also with a modem line waiting for calls, whose shut-down waits for the
// modem while the display goes. The address book and the logon are driven with the keyboard, as
// an operator would.
TEST_F(NorvmonProcess, AnEndWhileConnectedIsAnOrderlyEnd)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    prepareFolder();
    // A modem of the modem peer, configured by hand, after the lines the machine has.
    SimulatedModems modems;
    ASSERT_TRUE(modems.ready());
    LineConfig line;
    line.name = "Modem de teste";
    line.device = modems.device(0);
    ASSERT_TRUE(Registry(programDir() / "settings").write(kLineConfigKey, line.name, encodeLineConfig(line)));
    const auto modemLine = static_cast<uint8_t>(systemLineDirectory().lines().size() + 1);

    QProcess server;
    const std::map<QString, QString> account = startDemoServer(server);
    ASSERT_EQ(account.count("senha"), 1u);

    struct Ending {
        const char* name;
        bool modem;
        std::function<void(QProcess& station, TestDisplay& screen)> end;
    };
    const auto signal = [](QProcess& station, TestDisplay&) { station.terminate(); };
    const auto displayEnd = [](QProcess&, TestDisplay& screen) { screen.end(); };
    const auto signalThenDisplayEnd = [](QProcess& station, TestDisplay& screen) {
        station.terminate();
        screen.end();
    };
    const Ending endings[] = {
        { "SIGTERM", false, signal },
        { "the end of the X server", false, displayEnd },
        { "the end of the X server, a modem waiting for calls", true, displayEnd },
        { "SIGTERM, then the end of the X server, a modem waiting for calls", true, signalThenDisplayEnd },
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        loadStationConfig();
        gStationConfig.comm.modem = ending.modem ? modemLine : 0;
        saveStationConfig();
        const std::size_t logged = readFile(eventLogPath(1)).size();
        TestDisplay screen;
        ASSERT_TRUE(screen.start("1024x768x24"));
        auto xdotool = [&](const QStringList& args) { return screen.xdotool(args); };

        QProcess station;
        station.setProcessEnvironment(displayEnvironment(screen.name()));
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QString::fromStdString((executableDir() / "norvmon").string()), QStringList {});
        ASSERT_TRUE(station.waitForStarted(60000));
        auto focusedWindow = [&](const QString& title) {
            return waitUntil([&] {
                return xdotool({ "getwindowfocus", "getwindowname" }) == title
                    || station.state() != QProcess::Running;
            }) && station.state() == QProcess::Running;
        };
        // The address book offers DEMO, selected; "Conectar por IP" follows the list.
        ASSERT_TRUE(focusedWindow(QString::fromUtf8("Catálogo de endereços")));
        if (ending.modem) { // the modem answers calls by then
            EXPECT_TRUE(waitUntil([&] {
                const auto typed = modems.commands(0);
                return std::find(typed.begin(), typed.end(), "ATE0S0=2") != typed.end();
            }));
        }
        // With a modem the two buttons that dial come first.
        xdotool(ending.modem ? QStringList { "key", "Tab", "Tab", "Tab", "space" }
                             : QStringList { "key", "Tab", "space" });
        ASSERT_TRUE(focusedWindow("Logon"));
        xdotool({ "type", account.at("usuario") });
        xdotool({ "key", "Tab" });
        xdotool({ "type", account.at("senha") });
        xdotool({ "key", "Return" });
        ASSERT_TRUE(waitUntil([&] {
            return readFile(eventLogPath(1)).find("Conectou com computador:\"DEMO\"", logged)
                != std::string::npos
                || station.state() != QProcess::Running;
        })) << readFile(eventLogPath(1));
        // A link is logged as ended only once the station's 1 s link tick has counted it; the real
        // program's clock cannot be driven from here.
        QThread::msleep(3000);

        ending.end(station, screen);
        ASSERT_TRUE(station.waitForFinished(60000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0);
        const std::string whole = readFile(eventLogPath(1));
        const std::string log = whole.substr(logged);
        const std::size_t disconnected = log.find("Desconectou do computador:\"DEMO\"");
        EXPECT_NE(disconnected, std::string::npos) << log;
        EXPECT_LT(disconnected, log.find("] Desligou o sistema")) << log;
        EXPECT_TRUE(log.ends_with("] Desligou o sistema\r\n")) << log;
        EXPECT_EQ(readFile(backupDir() / eventLogPath(1).filename()), whole); // backed up after the line
        loadStationConfig();
        EXPECT_EQ(gStationConfig.runningFlag, 0);
        EXPECT_FALSE(fs::exists(programDir() / "TEMP"));
    }

    loadStationConfig();
    gStationConfig.comm.modem = 0;
    saveStationConfig();
    const std::size_t logged = readFile(eventLogPath(1)).size();
    QProcess again;
    start(again, {});
    EXPECT_TRUE(waitUntil([&] {
        return readFile(eventLogPath(1)).find("] Carregou o sistema", logged) != std::string::npos
            || again.state() != QProcess::Running;
    }));
    again.terminate();
    again.waitForFinished(60000);
    const std::string log = readFile(eventLogPath(1));
    EXPECT_EQ(log.find("foi desligado corretamente"), std::string::npos) << log;

    server.terminate();
    server.waitForFinished(60000);
}

// On a screen that cannot hold the station's 1024 x 768, the station says so (text 585) and ends
// when that is answered, having begun nothing; it changes no display mode.
TEST_F(NorvmonProcess, AScreenSmallerThanTheStationIsRefused)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    prepareFolder();
    for (const char* size : { "1280x720x24", "800x600x24", "1000x1024x24" }) {
        SCOPED_TRACE(size);
        TestDisplay screen;
        ASSERT_TRUE(screen.start(size));
        QProcess station;
        station.setProcessEnvironment(displayEnvironment(screen.name()));
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QString::fromStdString((executableDir() / "norvmon").string()), QStringList {});
        ASSERT_TRUE(station.waitForStarted(60000));
        QString box;
        ASSERT_TRUE(waitUntil([&] {
            box = screen.xdotool({ "search", "--onlyvisible", "--name", "^Norv$" });
            return !box.isEmpty() || station.state() != QProcess::Running;
        }));
        ASSERT_FALSE(box.isEmpty());
        screen.xdotool({ "windowactivate", "--sync", box.section('\n', 0, 0) });
        screen.xdotool({ "key", "Return" });
        ASSERT_TRUE(station.waitForFinished(60000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0);
        EXPECT_EQ(readFile(eventLogPath(1)), "");
        loadStationConfig();
        EXPECT_EQ(gStationConfig.runningFlag, 0);
    }
}

// "Monitor_2" on a display of two X screens (each a desktop of its own, both at 0,0): the station
// opens on the second, with every window and box of its own there, where it takes the place it
// takes on a display of one screen, and what is typed into them arrives: the address book and the
// logon of a connection to the demo server; on a second screen of another size, the box that says
// so.
TEST_F(NorvmonProcess, Monitor2PutsEveryWindowOnTheSecondXScreen)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    prepareFolder();
    QProcess server;
    const std::map<QString, QString> account = startDemoServer(server);
    ASSERT_EQ(account.count("senha"), 1u);

    using Shown = Found;
    // The station started on the display; the first visible window so titled on the X screen.
    auto startAndFind = [&](QProcess& station, TestDisplay& screen, const QStringList& args, int xScreen,
                            const QString& title) {
        station.setProcessEnvironment(displayEnvironment(screen.name()));
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QString::fromStdString((executableDir() / "norvmon").string()), args);
        EXPECT_TRUE(station.waitForStarted(60000));
        return find(station, screen, xScreen, title);
    };
    auto end = [](QProcess& station) {
        station.terminate();
        EXPECT_TRUE(station.waitForFinished(60000));
        EXPECT_EQ(station.exitCode(), 0);
    };
    // Answers the box with its key; the box takes it once it has the focus, which it may not have yet.
    auto answer = [](QProcess& station, TestDisplay& screen, const QString& box) {
        return waitUntil([&] {
            screen.xdotool({ "windowfocus", "--sync", box });
            screen.xdotool({ "key", "Return" });
            return station.waitForFinished(200) || station.state() != QProcess::Running;
        });
    };
    const QString book = QString::fromUtf8("^Catálogo de endereços$");

    // Where the windows go on one screen of the station's size, and on one of another size.
    std::string bookAlone, boxAlone;
    {
        TestDisplay screen;
        ASSERT_TRUE(screen.start("1024x768x24"));
        QProcess station;
        bookAlone = startAndFind(station, screen, {}, 0, book).geometry;
        end(station);
    }
    {
        TestDisplay screen;
        ASSERT_TRUE(screen.start("1280x720x24"));
        QProcess station;
        const Shown box = startAndFind(station, screen, {}, 0, "^Norv$");
        boxAlone = box.geometry;
        ASSERT_TRUE(answer(station, screen, box.window));
    }
    ASSERT_FALSE(bookAlone.empty());
    ASSERT_FALSE(boxAlone.empty());

    {
        SCOPED_TRACE("the station's size on the second screen");
        TestDisplay screen;
        ASSERT_TRUE(screen.start("1280x1024x24", "1024x768x24"));
        QProcess station;
        const Shown shown = startAndFind(station, screen, { "Monitor_2" }, 1, book);
        EXPECT_EQ(shown.geometry, bookAlone);
        EXPECT_TRUE(find(station, screen, 0, ".").window.isEmpty()); // nothing of the station's
        EXPECT_FALSE(find(station, screen, 1, QString::fromUtf8("^Norv")).window.isEmpty()); // text 176
        // Typed into its windows, a logon arrives.
        const std::size_t logged = readFile(eventLogPath(1)).size();
        auto focused = [&](const QString& title) {
            return waitUntil([&] {
                return screen.xdotool({ "getwindowfocus", "getwindowname" }) == title
                    || station.state() != QProcess::Running;
            }) && station.state() == QProcess::Running;
        };
        ASSERT_TRUE(focused(QString::fromUtf8("Catálogo de endereços")));
        screen.xdotool({ "key", "Tab", "space" });
        ASSERT_TRUE(focused("Logon"));
        EXPECT_FALSE(find(station, screen, 1, "^Logon$").window.isEmpty());
        screen.xdotool({ "type", account.at("usuario") });
        screen.xdotool({ "key", "Tab" });
        screen.xdotool({ "type", account.at("senha") });
        screen.xdotool({ "key", "Return" });
        EXPECT_TRUE(waitUntil([&] {
            return readFile(eventLogPath(1)).find("Conectou com computador:\"DEMO\"", logged)
                != std::string::npos
                || station.state() != QProcess::Running;
        })) << readFile(eventLogPath(1));
        end(station);
    }
    {
        SCOPED_TRACE("a second screen of another size");
        TestDisplay screen;
        ASSERT_TRUE(screen.start("1024x768x24", "1280x720x24"));
        QProcess station;
        const Shown box = startAndFind(station, screen, { "Monitor_2" }, 1, "^Norv$");
        EXPECT_EQ(box.geometry, boxAlone);
        EXPECT_TRUE(find(station, screen, 0, ".").window.isEmpty());
        ASSERT_TRUE(answer(station, screen, box.window));
        EXPECT_EQ(station.exitCode(), 0);
    }
    EXPECT_EQ(readFile(eventLogPath(1)).find("Monitor_2"), std::string::npos); // nothing to tell

    server.terminate();
    server.waitForFinished(60000);
}

// A stop signal at any moment of the start, on a display of its own, ends the station once: its
// closing line the last of the log, its running mark cleared, so that the next start logs no
// crash. The moments are those the start shows from outside, in their order.
TEST_F(NorvmonProcess, TerminationAtAnyMomentOfTheStartEndsItOnce)
{
    for (const char* tool : { "Xvfb", "xdotool" })
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup)";
    prepareFolder();
    TestDisplay screen;
    ASSERT_TRUE(screen.start("1024x768x24"));
    const QProcessEnvironment env = displayEnvironment(screen.name());
    auto titled = [&](const QString& title) {
        return !screen.xdotool({ "search", "--onlyvisible", "--name", "^" + title + "$" }).isEmpty();
    };
    // The splash has no title: it is the station's window of its size (6,750 x 4,500 twips).
    auto splash = [&] {
        return screen
            .xdotool({ "search", "--onlyvisible", "--classname", "norvmon", "getwindowgeometry", "%@" })
            .contains("Geometry: 450x300");
    };

    struct Moment {
        const char* name;
        std::function<bool(qint64 pid)> reached;
    };
    const Moment moments[] = {
        { "signals taken", [](qint64 pid) { return catchesTermination(pid); } },
        { "main window loaded", [&](qint64) { return fs::exists(programDir() / "TEMP"); } },
        { "splash shown", [&](qint64) { return splash(); } },
        { "address book open", [&](qint64) { return titled(QString::fromUtf8("Catálogo de endereços")); } },
    };
    std::size_t runs = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        QProcess station;
        station.setProcessEnvironment(env);
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.start(QString::fromStdString((executableDir() / "norvmon").string()), QStringList {});
        ASSERT_TRUE(station.waitForStarted(60000));
        ++runs;
        ASSERT_TRUE(waitUntil(
            [&] { return m.reached(station.processId()) || station.state() != QProcess::Running; }));
        ASSERT_EQ(station.state(), QProcess::Running);
        station.terminate();
        ASSERT_TRUE(station.waitForFinished(60000));
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(station.exitCode(), 0);

        loadStationConfig();
        EXPECT_EQ(gStationConfig.runningFlag, 0);
        const std::string log = readFile(eventLogPath(1));
        EXPECT_EQ(count(log, "] Desligou o sistema"), runs) << log;
        EXPECT_TRUE(log.ends_with("] Desligou o sistema\r\n")) << log; // the last line
        EXPECT_EQ(log.find("foi desligado corretamente"), std::string::npos) << log;
    }

    // The next start is quiet.
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(QString::fromStdString((executableDir() / "norvmon").string()), QStringList {});
    ASSERT_TRUE(again.waitForStarted(60000));
    const std::size_t loaded = count(readFile(eventLogPath(1)), "] Carregou o sistema");
    EXPECT_TRUE(waitUntil([&] {
        return count(readFile(eventLogPath(1)), "] Carregou o sistema") > loaded
            || again.state() != QProcess::Running;
    }));
    again.terminate();
    again.waitForFinished(60000);
    const std::string log = readFile(eventLogPath(1));
    EXPECT_EQ(log.find("foi desligado corretamente"), std::string::npos) << log;
    loadStationConfig();
    EXPECT_EQ(gStationConfig.runningFlag, 0);
}

// A signal while a start-up question waits for its answer ends the station there, having begun
// nothing: no log line, the record untouched.
TEST_F(NorvmonProcess, TerminationDuringAStartUpQuestionEndsThere)
{
    ASSERT_TRUE(qzCreateSystemFiles(-1)); // an empty record...
    fs::create_directories(backupDir());
    writeFile(backupDir() / "RUDAV.SYS", readFile(systemDir() / "RUDAV.SYS")); // ...with a backup to offer
    const std::string record = readFile(systemDir() / "RUDAV.SYS");

    QProcess process;
    start(process, {});
    // Once the station catches the signal, the signal waits in its pipe until the question's own
    // event loop reads it; before that, it would end the process by the signal's default action.
    ASSERT_TRUE(waitUntil(
        [&] { return catchesTermination(process.processId()) || process.state() != QProcess::Running; }));
    ASSERT_EQ(process.state(), QProcess::Running);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(readFile(systemDir() / "RUDAV.SYS"), record);
    EXPECT_EQ(readFile(eventLogPath(1)), "");
}

} // namespace
} // namespace qz::test

// An application object, so that the waits see a child's end as it happens.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
