// The command numbers of the frame: the kinds of message that go between a station and a server.
// The one list of them: the transports frame by it and the station names its messages by it.
#pragma once

#include <cstdint>

namespace qz {

enum FrameCommand : uint16_t {
    CmdAck = 1,
    CmdNack = 2,
    CmdEnq = 3,
    CmdImageRequest = 4,
    CmdImage = 5,
    CmdImageStop = 7,
    CmdImageQuality = 8,
    CmdAppIdent = 32,
    CmdPeerIdent = 33,
    CmdErrorMessage = 34,
    CmdChat = 35,
    CmdConfigRequest = 48,
    CmdConfigData = 49,
    CmdDeviceCommand = 64,
    CmdKeepAlive = 80,
};

} // namespace qz
