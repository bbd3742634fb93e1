// The camera windows against the test recording server over loopback: the records their buttons
// send arrive byte for byte, and the server's answer to this station's adjustment ask opens the
// adjustment.
#include "peers/CameraControls.h"
#include "peers/RecordingServer.h"
#include "tests/station/core/link/LinkFixture.h"

#include "station/core/commands/CameraStream.h"
#include "station/core/commands/CommandRecordHandler.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/keys/KeyboardPtz.h"
#include "station/windows/ptz/FrmPTZOper.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

using peers::CommandRecordFields;
using peers::Received;
using peers::RecordingServer;
using peers::ServerSetup;

class NoPtzView : public PtzView {
public:
    void showControls(const PtzControls& c) override { controls = c; }
    void focusSlider() override { }
    bool bringForward() override { return true; }
    void unloadWindow() override { }
    PtzControls controls;
};

class CameraWindowsServerTest : public LinkTest {
protected:
    // The server starts from setup() with camera controls on, so it answers this station's
    // adjustment ask as the second test expects.
    CameraWindowsServerTest()
        : server(setup(), { .cameraControls = true })
    {
        // Logs in with the account that setup() adds to the server, so the connection in connect()
        // is accepted.
        typeAtLogin("OPERADOR", "NORV2000");
        // Each incoming command record goes through qzHandleCommandRecord, which is what sets
        // gCommandRecord and calls the showPictureAdjust port in the adjustment test.
        gLinkHooks.handleCommandRecord = [] { qzHandleCommandRecord(); };
    }
    ~CameraWindowsServerTest() override
    {

        // Disconnects first and then pumps, so the teardown's network work runs before the server
        // and port are gone.
        qzDisconnectNetwork();
        pumpWaiting();
        // The adjustment test's port captures a local vector by reference, so it is cleared before
        // that vector goes out of scope.
        remotePorts().showPictureAdjust = nullptr;
    }

    static ServerSetup setup()
    {
        // Two cameras plus the demo PTZ camera, and the operator account the constructor logs in
        // with.
        ServerSetup s = ServerSetup::withCameras(2);
        s.computerName = "CENTRAL";
        peers::addDemoPtzCamera(s);
        s.accounts.push_back(peers::fullAccount("OPERADOR", "NORV2000"));
        return s;
    }
    void connect()
    {
        // Everything after this expects a live link, so the test stops here if the address-book
        // connection fails.
        ASSERT_TRUE(connectFromAddressBook(server));
        // The operator's two cameras.
        for (int16_t camera = 1; camera <= 2; ++camera) {
            // Asks for each camera's stream and waits for the server to see the request, so later
            // next() calls find only what the window sends.
            qzSetCameraStream(camera, -1, 0, 0);
            ASSERT_TRUE(server.next(Received::ImageRequest)) << camera;
        }
        // Selects camera 1, the one the PTZ window and the adjustment ask work on.
        gMosaic.gCurrentCamera = 1;
    }
    // The next command record the server received.
    peers::Bytes nextRecord()
    {
        const auto r = server.next(Received::CommandRecord);
        // An empty result when no record arrives makes the comparison fail instead of reading a
        // missing record.
        return r ? r->data : peers::Bytes {};
    }
    static peers::Bytes record(int16_t kind, int16_t type, std::array<int16_t, 8> values)
    {
        // Builds the expected bytes with the same encoder the server peer uses, with "0" as the
        // trailing text field, so the check is byte for byte.
        return peers::commandRecord(CommandRecordFields { kind, type, values, "0" });
    }

    RecordingServer server;
};

TEST_F(CameraWindowsServerTest, PtzButtonsArriveAsRecords)
{
    connect();
    NoPtzView view;
    FrmPTZOper window(view, nullptr, timers);
    window.Form_Load();
    window.Form_Activate();
    // The window must have enabled movement for camera 1; otherwise the button records below would
    // never be sent.
    ASSERT_TRUE(view.controls.moveEnabled);
    // Camera 2 stopped and camera 1 asked for again (its stop and new request share its slot).
    const auto stopped = server.next(Received::ImageStop);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->camera, 2);
    const auto alone = server.next(Received::ImageRequest);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->camera, 1);

    // A press sends type 12 with first value 1 and the release sends the same record with 0, so a
    // held button moves until it is released.
    window.CmdPTZ_MouseDown(9);
    EXPECT_EQ(nextRecord(), record(2, 12, { 1, 1, 2, 0, 0, 0, 0, 0 }));
    window.CmdPTZ_MouseUp(9);
    EXPECT_EQ(nextRecord(), record(2, 12, { 0, 1, 2, 0, 0, 0, 0, 0 }));
    // Preset index 4 goes out as preset number 5 in the fourth value: the record numbers presets
    // from 1.
    window.CmdPreset_Click(4);
    EXPECT_EQ(nextRecord(), record(2, 21, { 1, 1, 2, 5, 0, 0, 0, 0 }));

    window.ChkPan_Click(true);
    // Ticking automatic pan sends type 2 with value 1, and the view shows the box ticked.
    EXPECT_EQ(nextRecord(), record(2, 2, { 1, 1, 2, 0, 0, 0, 0, 0 }));
    EXPECT_TRUE(view.controls.panTicked);

    window.Form_Unload();
    // Closing the window asks again for camera 2, the stream it stopped on opening.
    const auto again = server.next(Received::ImageRequest);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->camera, 2);
}

TEST_F(CameraWindowsServerTest, TheAnswerToThisStationsAskOpensTheAdjustment)
{
    connect();
    std::vector<int> opened;
    remotePorts().showPictureAdjust = [&](int camera) {
        // Only an answer that takePictureAdjustAnswer accepts for this camera is counted as an
        // opened adjustment.
        if (takePictureAdjustAnswer(camera)) opened.push_back(camera);
    };
    // An answer this station did not ask for opens nothing.
    server.sendCommandRecord({ 3, 2, { 1, 5000, 5000, 5000, 5000, 0, 0, 0 }, "0" });
    // Waits until the unasked record has been handled, so an empty list really means it opened
    // nothing rather than that it had not arrived yet.
    ASSERT_TRUE(pumpUntil([] { return gCommandRecord.kind == 3; }));
    EXPECT_TRUE(opened.empty());
    // Clears the stored record, so the value2 of 5000 checked at the end can only come from the
    // answer to this ask.
    gCommandRecord = CommandRecord {};
    qzAskPictureAdjust(1);
    // The ask is kind 3, type 2, with 0 first and the camera in the second value.
    EXPECT_EQ(nextRecord(), record(3, 2, { 0, 1, 0, 0, 0, 0, 0, 0 }));
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<int> { 1 });
    // The answer's value 5000 is what the handler stored for the opened adjustment.
    EXPECT_EQ(gCommandRecord.value2, 5000);
}

} // namespace
} // namespace qz::test
