// What the server's cameras do with the stations' camera commands, and how that shows in their
// pictures: PTZ commands (kind 2) pan, tilt and zoom a movable camera's view, go to its presets
// and run its automatic pan and preset tour; the picture adjustment (kind 3) answers a station's
// ask with the camera's four values, tells every station when an adjustment begins and ends, and
// changes the camera's brightness, contrast, hue and saturation, kept only when the station keeps
// them.
//
// The logic only: the server feeds it the records it receives and a tick per stream period, and
// sends the replies it returns.
#pragma once

#include "peers/CameraPictures.h"
#include "peers/RecordingServer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qz::peers {

class CameraControls {
public:
    struct Reply {
        uint32_t socket = 0; // 0: every station
        CommandRecordFields record;
    };

    explicit CameraControls(const ServerSetup& setup);

    // A station's 80-byte command record; the replies to send.
    std::vector<Reply> onCommandRecord(const Bytes& record, uint32_t socket);
    // A station left: an adjustment it had begun ends.
    std::vector<Reply> onDisconnected(uint32_t socket);
    // One stream period: moving cameras move, tours go on.
    void tick();

    CameraLook look(uint8_t camera) const;

private:
    struct Ptz {
        int panStep = 0; // -1 left, 1 right
        int tiltStep = 0; // -1 up, 1 down
        int zoomStep = 0; // 1 in, -1 out
        bool autoPan = false;
        bool tour = false;
        int tourTicks = 0;
        int tourPreset = 0;
        uint8_t speed = 1;
    };
    std::vector<Reply> ptzCommand(const CommandRecordFields& r);
    std::vector<Reply> adjustCommand(const CommandRecordFields& r, uint32_t socket);
    void goToPreset(int camera, int preset);
    bool movable(int camera) const;

    ServerSetup setup_;
    std::array<CameraLook, 33> looks_ {};
    std::array<CameraLook, 33> kept_ {}; // the adjustment before the station began changing it
    std::array<Ptz, 33> ptz_ {};
    uint32_t adjustingStation_ = 0; // the socket of the station adjusting a picture, 0 none
};

// Camera 1 of the setup made a movable camera with 32 presets, six of them defined and named.
void addDemoPtzCamera(ServerSetup& setup);

} // namespace qz::peers
