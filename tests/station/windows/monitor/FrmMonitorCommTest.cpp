// The connection monitor's logic with a recording view: what it shows at load, its clock, the
// status list qzLogComm writes while it is loaded, and Disconnect on each link.
#include "station/windows/monitor/FrmMonitorComm.h"
#include "station/StationFakes.h"
#include "station/core/LinkState.h"
#include "station/core/link/ConnectionSlots.h"
#include "station/core/link/LinkGlobals.h"
#include "station/core/snapshot/ServerTables.h"

namespace qz::test {
namespace {

class RecordingMonitorView : public MonitorView {
public:
    int count() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    void add(const std::string& line) override { lines.push_back(line); }
    // Replacing on an empty list adds the line instead.
    void replaceLast(const std::string& line) override
    {
        if (lines.empty())
            lines.push_back(line);
        else
            lines.back() = line;
    }
    void selectLast() override { }
    void showWindow() override { }
    void setComputerName(const std::string& name) override { computer = name; }
    void setLinkType(const std::string& text) override { type = text; }
    void setConnectedTime(const std::string& text) override { time = text; }
    void focusClose() override { closeFocused = true; }
    void closeWindow() override { closed = true; }

    std::vector<std::string> lines;
    std::string computer, type, time;
    bool closeFocused = false;
    bool closed = false;
};

class RecordingLinks : public MonitorLinks {
public:
    // Records gModemConnected as it is when the monitor calls, so a test sees what the monitor set
    // before hanging up.
    void hangupModem() override { calls.push_back("hangup modem=" + std::to_string(gLink.gModemConnected)); }
    void disconnectNetwork() override { calls.push_back("disconnect network"); }
    std::vector<std::string> calls;
};

class MonitorTest : public StationTest {
protected:
    // The slots and link globals outlive a test, so they are cleared and set here and reset in the
    // destructor.
    MonitorTest()
    {
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        gServer.gServerConfig.comm.computerName = "SERVIDOR\xC7";
        gLink.gLinkKind = 2;
        gLink.gModemConnected = 0;
        gLink.gNetStatusText = "Conectado";
        gLink.gModemStatusText = "Discando";
    }
    ~MonitorTest() override
    {
        qzAccessConnectionSlot(ConnectionClearAll, {}, 0);
        gServer.gServerConfig = ServerConfig {};
    }
    // The fake timer created last, which is the monitor's clock created at load.
    FakeTimer& clockTimer() { return *timers.created.back(); }

    RecordingMonitorView view;
    RecordingLinks links;
};

TEST(ConnectedTimeText, HoursMinutesSecondsWithoutWrappingHours)
{
    // 360000 s is 100 hours: hours are not wrapped at 24.
    const std::pair<int64_t, const char*> cases[] = {
        { 0, "00:00:00" },
        { 59, "00:00:59" },
        { 3725, "01:02:05" },
        { 86399, "23:59:59" },
        { 360000, "100:00:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(connectedTimeText(seconds), text) << seconds;
}

TEST_F(MonitorTest, LoadShowsTheServerAndLinkAndPutsTheLinksStatusInTheList)
{
    // Link kind 2 shows "Rede" with the network status and kind 1 shows "Discado" with the modem
    // status.
    for (const auto& [kind, type, status] : { std::tuple { uint8_t { 2 }, "Rede", "Conectado" },
             std::tuple { uint8_t { 1 }, "Discado", "Discando" } }) {
        RecordingMonitorView v;
        gLink.gLinkKind = kind;
        FrmMonitorComm monitor(v, links);
        monitor.Form_Load();
        EXPECT_EQ(v.computer, "SERVIDOR\u00C7");
        EXPECT_EQ(v.type, type);
        EXPECT_EQ(v.time, "00:00:00");
        EXPECT_EQ(v.lines, std::vector<std::string> { status });
        EXPECT_TRUE(v.closeFocused);
        // -1 marks the monitor as open while loaded and 0 after unloading, when the clock also
        // stops.
        EXPECT_EQ(gMaster.gMonitorCommOpen, -1);
        EXPECT_TRUE(clockTimer().active());
        EXPECT_EQ(clockTimer().interval(), 1000u);
        monitor.Form_Unload();
        EXPECT_EQ(gMaster.gMonitorCommOpen, 0);
        EXPECT_FALSE(clockTimer().active());
    }
}

TEST_F(MonitorTest, StatusLinesReachTheListOnlyWhileItIsLoaded)
{
    {
        FrmMonitorComm monitor(view, links);
        monitor.Form_Load();
        std::string line = "Aguardando";
        // A second argument of 0 adds the line; -1 replaces the last one, so "Aguardando" gives
        // way to "Recebendo".
        qzLogComm(line, 0, 0);
        line = "Recebendo";
        qzLogComm(line, -1, 0);
        EXPECT_EQ(view.lines, (std::vector<std::string> { "Conectado", "Recebendo" }));
    } // unloaded by its end
    // Destroying the monitor unloads it and removes the list, so the later line does not reach the
    // view.
    EXPECT_EQ(stationServices().monitorList, nullptr);
    std::string line = "Depois";
    qzLogComm(line, 0, 0);
    EXPECT_EQ(view.lines.size(), 2u);
}

TEST_F(MonitorTest, ClockShowsTheLastConnectionInTheTable)
{
    FrmMonitorComm monitor(view, links);
    monitor.Form_Load();
    clockTimer().fire();
    EXPECT_EQ(view.time, "00:00:00"); // nothing connected: unchanged

    // Two slots are taken; the clock shows the seconds of the last one in the table.
    const int first = qzAccessConnectionSlot(ConnectionTake, "A", 10);
    const int second = qzAccessConnectionSlot(ConnectionTake, "B", 11);
    gLink.gConnectionSlots[first].seconds = 5;
    gLink.gConnectionSlots[second].seconds = 3725;
    clockTimer().fire();
    EXPECT_EQ(view.time, "01:02:05");
    // After slot 11 is freed, the first slot's 5 seconds are shown.
    qzAccessConnectionSlot(ConnectionFree, {}, 11);
    clockTimer().fire();
    EXPECT_EQ(view.time, "00:00:05");
}

TEST_F(MonitorTest, DisconnectEndsTheLinkOfItsKind)
{
    FrmMonitorComm monitor(view, links);
    monitor.Form_Load();
    // With link kind 2 the network is disconnected.
    monitor.CmdDisconnect_Click();
    gLink.gLinkKind = 1;
    // The modem's hang-up needs the link marked up to hang the line up and log its duration.
    monitor.CmdDisconnect_Click();
    // The modem hang-up sees gModemConnected at -1, although the fixture set it to 0.
    EXPECT_EQ(links.calls, (std::vector<std::string> { "disconnect network", "hangup modem=-1" }));
    monitor.CmdClose_Click();
    EXPECT_TRUE(view.closed);
}

} // namespace
} // namespace qz::test
