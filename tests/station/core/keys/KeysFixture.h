// A movable camera 3 received over the network, a user with every right, and key events to
// the tiles written as downs and ups.
#pragma once

#include "station/RemoteFakes.h"
#include "station/core/MasterState.h"
#include "station/core/keys/KeyboardPtz.h"

namespace qz::test {

// One key event for `press`. `down` picks KeyDown or KeyUp, and `shift` carries the modifier mask
// that is passed with the code.
struct Key {
    bool down;
    int16_t code;
    int16_t shift = 0;
};
inline Key down(int16_t code, int16_t shift = 0)
{
    return { true, code, shift };
}
// A release always carries shift 0, whatever modifier its matching down had.
inline Key up(int16_t code)
{
    return { false, code, 0 };
}
// `d` is added to Vk0, so digit(5) is a press of code Vk0 + 5 with no shift.
inline Key digit(int d)
{
    return down(static_cast<int16_t>(Vk0 + d));
}
// A press of VkControl that carries CtrlMask as its own shift.
inline const Key kCtrl = down(VkControl, CtrlMask);

class KeyboardPtzTest : public RemoteTest {
public:
    KeyboardPtzTest()
    {
        // Pins the account clock to one moment, so the account checks in `reset` and the tests do
        // not depend on when they run.
        setAccountClock([] { return DateTime { 2010, 3, 5, 12, 0, 0 }; });
        reset();
    }
    // Undoes the globals that this fixture changes: the clock, the keyboard PTZ ports and the PTZ
    // window flag.
    ~KeyboardPtzTest() override
    {
        setAccountClock(nullptr);
        keyboardPtzPorts() = KeyboardPtzPorts {};
        gMaster.gPtzWindowOpen = 0;
    }

    void reset()
    {
        // The server tables are cleared before the account and cameras are rebuilt, so the values
        // set below survive.
        resetServerTables();
        resetKeyboardControl();
        links.sent.clear();
        gUserAccount = UserAccount::cleared();
        gUserAccount.name = "ANA";
        gUserAccount.cameras.fill(1);
        gUserAccount.anyDay = 1;
        // Only period (1, 1) is enabled, and it spans 0.0 to 0.9999.
        gUserAccount.periodEnabled[UserAccount::periodIndex(1, 1)] = 1;
        gUserAccount.periodStart[UserAccount::periodIndex(1, 1)] = 0.0;
        gUserAccount.periodEnd[UserAccount::periodIndex(1, 1)] = 0.9999;
        gUserAccount.rights.fill(1);
        gMosaic.gCurrentCamera = 3;
        gLink.gCameraOnNet.fill(NetCameraState {});
        // Camera 3 sits at index 3 in the link's table but at index 2 in the server's state,
        // configuration, PTZ and preset tables.
        gLink.gCameraOnNet[3] = NetCameraState { -1, 1 };
        gServer.gServerState.cameraEnabled[2] = 1;
        gServer.gServerConfig.camera.cameraMovable[2] = 1;
        ptz().kind[2] = PtzConfig::kKindSixteenPresets;
        ptz().speed[2] = 2;
        definePresets({ 12 });
    }

    static PtzConfig& ptz() { return gServer.gServerConfig.ptz; }
    // Clears every preset, then marks each given number, counted from 1, with -1. For example,
    // definePresets({ 12 }) sets defined[11].
    static void definePresets(std::initializer_list<int> presets)
    {
        gServer.gPtzPresets[2].defined.fill(0);
        for (int p : presets)
            gServer.gPtzPresets[2].defined[static_cast<std::size_t>(p - 1)] = -1;
    }

    void press(const std::vector<Key>& keys)
    {
        // Keys go in list order, each with 2 as the first argument of the key handler.
        for (const Key& k : keys) {
            if (k.down)
                PctImagem_KeyDown(2, k.code, k.shift);
            else
                PctImagem_KeyUp(2, k.code, k.shift);
        }
    }

    // The command records sent, as "kind/type/value1/value2/value3/value4".
    std::vector<std::string> sent() const
    {
        std::vector<std::string> out;
        for (const CommandRecord& r : links.records())
            out.push_back(std::to_string(r.kind) + "/" + std::to_string(r.type) + "/"
                + std::to_string(r.value1) + "/" + std::to_string(r.value2) + "/" + std::to_string(r.value3)
                + "/" + std::to_string(r.value4));
        return out;
    }
};

} // namespace qz::test
