// The mosaic joined to the link engine against the test recording server over loopback: after the
// logon the mosaic shows the server's cameras in the default style, their streams are asked for,
// a picture the server pushes lands in its tile (drawn by the image library into a memory tile),
// and the server's command records change what the tiles show.
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "platform/draw/DrawTarget.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/wiring/StationWiring.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "tests/station/core/mosaic/MosaicFixture.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

constexpr uint32_t kBackground = 0x00FF00; // green, 0x00BBGGRR

// Tiles that are memory draw targets taking the size the layout gives them.
class MemoryTilesView : public FakeMosaicView {
public:
    MemoryTilesView()
    {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            targets[t] = std::make_unique<MemoryDrawTarget>(0, 0, kBackground);
            handles[t] = targets[t]->handle();
        }
    }
    void placeTile(int tile, const TwipsRect& r) override
    {
        FakeMosaicView::placeTile(tile, r);
        target(tile).resize(r.width / 15, r.height / 15);
    }
    void clearTile(int tile) override
    {
        FakeMosaicView::clearTile(tile);
        target(tile).fill();
    }
    DrawTarget& target(int tile) { return targets[static_cast<std::size_t>(tile)]->target(); }

    // The red, green and blue of a pixel.
    std::array<int, 3> pixel(int tile, int x, int y)
    {
        const RgbImage image = target(tile).snapshot();
        const uint8_t* p = image.row(y) + 3 * x;
        return { p[0], p[1], p[2] };
    }

    std::array<std::unique_ptr<MemoryDrawTarget>, 32> targets;
};

bool isRed(const std::array<int, 3>& p)
{
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}
bool isBlue(const std::array<int, 3>& p)
{
    return p[0] < 60 && p[1] < 60 && p[2] > 200;
}
bool isBackground(const std::array<int, 3>& p)
{
    return p == std::array<int, 3> { 0, 255, 0 };
}

class MosaicServerTest : public LinkTest {
protected:
    MosaicServerTest()
        : server(setup())
    {
        typeAtLogin("OPERADOR", "NORV2000");
        gStationConfig.mosaicStyle = 1;
        gStationConfig.selectedCamera = 1;
        gStationConfig.largeCell = { 8, 16, 24, 32 };
        gMosaic.gMosaicTiles.fill(MosaicTile {});
        gMosaic.gCameraSignalOk.fill(-1);
        attachMosaicView(&view);
        resetMosaicMouse();
        installMosaic();
        installServerCommands();
    }
    ~MosaicServerTest() override
    {
        qzDisconnectNetwork();
        pumpWaiting();
        uninstallServerCommands();
        uninstallMosaic();
        attachMosaicView(nullptr);
    }

    static ServerSetup setup()
    {
        ServerSetup s = ServerSetup::withCameras(4);
        s.computerName = "CENTRAL";
        s.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return s;
    }

    void connect()
    {
        ASSERT_TRUE(connectFromAddressBook(server));
    }

    // The 60-byte header and a JPEG whose left half is red and right half blue.
    static peers::Bytes picture()
    {
        peers::Bytes payload(kImageHeaderBytes, ' ');
        const std::vector<uint8_t> jpeg = twoColourJpeg(352, 240);
        payload.insert(payload.end(), jpeg.begin(), jpeg.end());
        return payload;
    }

    MemoryTilesView view;
    RecordingServer server;
};

TEST_F(MosaicServerTest, ServerPicturesReachTheirTiles)
{
    setNetworkPort(nullptr); // libqzNTW32.so, bound by name
    connect();

    // Four cameras: the quad of cameras 1..4, each asked for at quality 50.
    EXPECT_EQ(gMosaic.gDefaultStyle, 2);
    EXPECT_EQ(gStationConfig.mosaicStyle, 2);
    EXPECT_EQ(view.shownTiles(), (std::vector<int> { 0, 1, 2, 3 }));
    for (int camera = 1; camera <= 4; ++camera) {
        const auto request = server.next(Received::ImageRequest);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->camera, camera);
        EXPECT_EQ(request->value, 50);
        EXPECT_EQ(gLink.gCameraOnNet[static_cast<std::size_t>(camera)], (NetCameraState { -1, 1 }));
        EXPECT_TRUE(view.enabled[static_cast<std::size_t>(camera - 1)]);
    }

    ASSERT_EQ(server.pushImagePayload(2, picture()).result, 1);
    ASSERT_TRUE(pumpUntil([&] { return called("repaintTile 1"); }));
    EXPECT_TRUE(isRed(view.pixel(1, 100, 185)));
    EXPECT_TRUE(isBlue(view.pixel(1, 400, 185)));
    EXPECT_TRUE(isBackground(view.pixel(0, 100, 185))); // camera 1 sent nothing

    // The server reports camera 2's video lost: its tile is cleared and its pictures are no
    // longer drawn.
    peers::CommandRecordFields lost;
    lost.kind = 10;
    lost.type = 10;
    lost.values = { 0, 2 };
    lost.text = "0";
    ASSERT_TRUE(server.sendCommandRecord(lost));
    ASSERT_TRUE(pumpUntil([&] { return gMosaic.gCameraSignalOk[2] == 0; }));
    EXPECT_TRUE(isBackground(view.pixel(1, 100, 185)));

    // The server closes: the tiles are reset.
    ASSERT_TRUE(server.closeConnections());
    ASSERT_TRUE(pumpUntil([&] { return gLink.gNetConnection == 0; }));
    EXPECT_FALSE(view.enabled[1]);
    EXPECT_EQ(gLink.gCameraOnNet[2], NetCameraState {});
}

} // namespace
} // namespace qz::test
