// The streams while a window works on one camera: every receiving camera stopped, the selected
// one started as the window's rules say, and the operator's cameras back when it closes.
#include "station/RemoteFakes.h"
#include "station/windows/solocamera/SoloCameraSession.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using Selected = SoloCameraRules::Selected;
// Three rule sets; kPanelRules, with both flags false, is the set under which the table expects no
// tile calls and no quality change.
constexpr SoloCameraRules kPtzRules { Selected::Started, true, true };
constexpr SoloCameraRules kAdjustRules { Selected::StartedCleared, true, true };
constexpr SoloCameraRules kPanelRules { Selected::Untouched, false, false };

// One link kind and set of receiving cameras, with what must go out, which tile calls happen and
// the quality, both on opening and on closing.
struct SessionCase {
    const char* name;
    SoloCameraRules rules;
    uint8_t linkKind;
    std::vector<int> receiving; // cameras receiving before; camera 3 is the selected one
    std::vector<std::string> sentOpen; // command/camera: 4 request, 7 stop
    // Tile calls are numbered one below the camera: camera 2 is "disable 1" and selected camera 3
    // is tile 2.
    std::vector<std::string> tilesOpen;
    int qualityOpen;
    std::vector<std::string> sentClose;
    std::vector<std::string> tilesClose;
    int qualityClose;
};

// Prints only the case name, so gtest reports name the case rather than its raw contents.
void PrintTo(const SessionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SessionTable : public RemoteTest, public ::testing::WithParamInterface<SessionCase> {
protected:
    SessionTable() { remotePorts().mosaic = &tiles; }

    bool receiving(int camera) const
    {
        // Kind 1 is the modem link, with a flag per camera; other kinds use the network state's
        // requested flag, where -1 means receiving.
        return gLink.gLinkKind == 1 ? gLink.gCameraOnModem[static_cast<std::size_t>(camera)] == -1
                                    : gLink.gCameraOnNet[static_cast<std::size_t>(camera)].requested == -1;
    }
    // What went out since the last call, with the image quality of each request.
    std::vector<std::string> takeSent(std::vector<int>* qualities = nullptr)
    {
        // Read before the sent list is cleared below; quality is collected only from command 4,
        // the stream requests.
        std::vector<std::string> out = links.commands();
        if (qualities)
            for (const SentMessage& m : links.sent)
                if (m.message.command == 4) qualities->push_back(m.message.quality);
        links.sent.clear();
        return out;
    }

    TileLog tiles;
};

TEST_P(SessionTable, StopsStartsAndRestores)
{
    const SessionCase& c = GetParam();
    gLink.gLinkKind = c.linkKind;
    // A modem link must be connected and up, or nothing would be sent over it.
    if (c.linkKind == 1) {
        gLink.gModemConnected = -1;
        links.modemUp = true;
    }
    for (int camera : c.receiving) {
        if (c.linkKind == 1)
            gLink.gCameraOnModem[static_cast<std::size_t>(camera)] = -1;
        else
            gLink.gCameraOnNet[static_cast<std::size_t>(camera)] = NetCameraState { -1, 1 };
    }
    gRemote.gImageQuality = 75;
    gLink.gModemState = 0;

    // Opening means stopping every receiving camera first and then starting the selected one.
    SoloCameraSession session(c.rules, &tiles);
    session.stopCameras();
    session.startCamera(3);
    std::vector<int> qualities;
    EXPECT_EQ(takeSent(&qualities), c.sentOpen);
    EXPECT_EQ(tiles.calls, c.tilesOpen);
    EXPECT_EQ(gRemote.gImageQuality, c.qualityOpen);
    // Every request sent on opening must carry the quality the session left set.
    for (int q : qualities)
        EXPECT_EQ(q, c.qualityOpen);
    for (int camera = 1; camera <= kCameras; ++camera) {
        // Apart from a started camera 3, nothing may still be receiving; with Untouched rules
        // camera 3 must be off as well.
        if (camera != 3 || c.rules.selected == Selected::Untouched) {
            EXPECT_FALSE(receiving(camera)) << camera;
        }
    }

    tiles.calls.clear();
    qualities.clear();
    session.restoreCameras();
    EXPECT_EQ(takeSent(&qualities), c.sentClose);
    EXPECT_EQ(tiles.calls, c.tilesClose);
    EXPECT_EQ(gRemote.gImageQuality, c.qualityClose);
    for (int q : qualities)
        EXPECT_EQ(q, c.qualityClose);
    for (int camera = 1; camera <= kCameras; ++camera) {
        const bool before = std::find(c.receiving.begin(), c.receiving.end(), camera) != c.receiving.end();
        // After restoring, exactly the cameras that were receiving before are receiving again.
        EXPECT_EQ(receiving(camera), before) << camera;
    }
    // Closing twice restores nothing more.
    session.restoreCameras();
    EXPECT_TRUE(links.sent.empty());
}

// On the network the quality stays 75; on the modem it is 25 while open and 20 after closing. On
// the network the already running camera 3 is not asked for again on closing, while the modem case
// sends "4/3".
const SessionCase kSessionCases[] = {
    { "PtzNetworkSelectedReceiving", kPtzRules, 2, { 2, 3 }, { "7/2", "7/3", "4/3" },
        { "disable 1", "disable 2", "enable 2" }, 75, { "4/2" }, { "enable 1", "enable 2" }, 75 },
    // The selected camera goes on at the server: no stop is sent for it, only its flag is back.
    { "PtzNetworkSelectedNotReceiving", kPtzRules, 2, { 2 }, { "7/2", "4/3" }, { "disable 1", "enable 2" }, 75,
        { "4/2" }, { "enable 1" }, 75 },
    { "PtzNetworkNothingReceiving", kPtzRules, 2, {}, { "4/3" }, { "enable 2" }, 75, {}, {}, 75 },
    { "PtzModemSelectedReceiving", kPtzRules, 1, { 2, 3 }, { "7/2", "7/3", "4/3" },
        { "disable 1", "disable 2", "enable 2" }, 25, { "4/2", "4/3" }, { "enable 1", "enable 2" }, 20 },
    { "PtzModemSelectedNotReceiving", kPtzRules, 1, { 5 }, { "7/5", "4/3" }, { "disable 4", "enable 2" }, 25,
        { "4/5" }, { "enable 4" }, 20 },
    { "AdjustNetworkClearsTheSelectedTile", kAdjustRules, 2, { 2, 3 }, { "7/2", "7/3", "4/3" },
        { "disable 1", "disable 2", "enable 2", "clear 2" }, 75, { "4/2" }, { "enable 1", "enable 2" }, 75 },
    { "AdjustModem", kAdjustRules, 1, { 2 }, { "7/2", "4/3" }, { "disable 1", "enable 2", "clear 2" }, 25,
        { "4/2" }, { "enable 1" }, 20 },
    // The panel starts nothing, leaves the tiles and the quality alone.
    { "PanelNetwork", kPanelRules, 2, { 2, 3 }, { "7/2", "7/3" }, {}, 75, { "4/2", "4/3" },
        { "enable 1", "enable 2" }, 75 },
    { "PanelModem", kPanelRules, 1, { 3 }, { "7/3" }, {}, 75, { "4/3" }, { "enable 2" }, 75 },
};

INSTANTIATE_TEST_SUITE_P(Windows, SessionTable, ::testing::ValuesIn(kSessionCases),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

class Session : public RemoteTest {
protected:
    Session() { remotePorts().mosaic = &tiles; }
    TileLog tiles;
};

TEST_F(Session, AfterTheLinkEndedNothingIsRestartedOrSent)
{
    for (const uint8_t kind : { uint8_t(1), uint8_t(2) }) {
        SCOPED_TRACE(int(kind));
        gLink.gLinkKind = kind;
        // The modem counts as connected only on the modem link.
        gLink.gModemConnected = kind == 1 ? -1 : 0;
        gLink.gCameraOnModem.fill(0);
        gLink.gCameraOnNet.fill(NetCameraState {});
        (kind == 1 ? gLink.gCameraOnModem[2] : gLink.gCameraOnNet[2].requested) = -1;
        gRemote.gImageQuality = 50;
        SoloCameraSession session(kPtzRules, &tiles);
        session.stopCameras();
        session.startCamera(3);
        links.sent.clear();
        tiles.calls.clear();

        // Closing after this must change the flags and quality only, with nothing sent and no tile
        // calls.
        qzNoteLinkEnded();
        EXPECT_FALSE(session.linkUp());
        session.restoreCameras();
        EXPECT_TRUE(links.sent.empty());
        EXPECT_TRUE(tiles.calls.empty());
        // Camera 2's flag stays cleared, because it cannot be asked for again.
        EXPECT_EQ(kind == 1 ? gLink.gCameraOnModem[2] : gLink.gCameraOnNet[2].requested, 0);
        // The modem still drops the quality to 20 on closing; the network keeps 50.
        EXPECT_EQ(gRemote.gImageQuality, kind == 1 ? 20 : 50);
    }
}

TEST_F(Session, ARefusedStopLeavesTheOperatorsChoiceToRestore)
{
    gLink.gCameraOnNet[2] = NetCameraState { -1, 1 };
    // With a result of 0 the stop is refused, so camera 2 keeps receiving.
    links.result = 0;
    SoloCameraSession session(kPanelRules, &tiles);
    session.stopCameras();
    // The result is back to success before restoring, so any request would have gone out.
    links.result = 1;
    links.sent.clear();
    session.restoreCameras();
    EXPECT_EQ(gLink.gCameraOnNet[2].requested, -1);
    EXPECT_TRUE(links.sent.empty()); // still sent: nothing to ask again
}

} // namespace
} // namespace qz::test
