// The figures that set the network and the modem transports apart. Both libraries run the same
// frame, slot and event model; each hands its own parameter set to it.
#pragma once

#include "transport/common/FrameCommand.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz {

struct TransportParams {
    const char* eventMessageName;
    uint16_t slotCount; // gSlotTable entries, 0 .. slotCount - 1
    uint16_t ringFirst; // the outgoing ring for non-camera messages
    uint16_t ringLast;
    uint16_t messageSlotFirst; // slots that receive non-camera messages (33 + client index)
    uint16_t messageSlotLast;
    uint32_t cameraSlotSize; // buffer of each camera slot 1..32
    uint32_t otherSlotSize; // buffer of every other slot
    uint32_t rxBufferSize; // receive buffer of one link
    uint32_t readLimit; // bytes taken from the link in one read
    uint32_t chunkLimit; // largest payload chunk in one frame
    bool checksum; // a 16-bit check sum precedes the end marker
    std::array<uint16_t, 4> valueCommands; // payload starts with a 16-bit value (0 = unused entry)
    std::array<uint16_t, 3> forcingCommands; // take a camera slot even when it is not free
    bool hasQualityCommand; // CmdImageQuality
    bool hasKeepAlive; // CmdKeepAlive
    bool hasLinkLayer; // CmdAck, CmdNack, CmdEnq
    bool keepCommandAfterSend; // a sent camera slot keeps its command (the modem's pull model)
    bool clearParameterOnStop; // a received stop also clears the slot's image quality
    uint16_t lastTextCode; // event codes 7000 .. lastTextCode have a text
    const char* libraryName; // as its messages on standard error name it

    constexpr uint32_t frameOverhead() const { return checksum ? 16u : 14u; }
    constexpr uint32_t trailerSize() const { return checksum ? 4u : 2u; }
    constexpr uint32_t maxFrameSize() const { return chunkLimit + frameOverhead(); }
    // One whole frame: the table's figure of one chunk would leave no room for its own header.
    constexpr uint32_t txBufferSize() const { return maxFrameSize(); }
    constexpr bool hasValue(uint16_t command) const
    {
        for (uint16_t c : valueCommands)
            if (c != 0 && c == command) return true;
        return false;
    }
    constexpr bool forcesCameraSlot(uint16_t command) const
    {
        for (uint16_t c : forcingCommands)
            if (c != 0 && c == command) return true;
        return false;
    }
    constexpr bool isMessageSlot(uint32_t slot) const
    {
        return slot >= messageSlotFirst && slot <= messageSlotLast;
    }
    constexpr bool isRingSlot(uint32_t slot) const { return slot >= ringFirst && slot <= ringLast; }
};

constexpr uint16_t kCameraCount = 32;
constexpr uint16_t kFirstMessageSlot = 33;

inline constexpr TransportParams kNetworkParams {
    .eventMessageName = "Message_qzNTW32",
    .slotCount = 129,
    .ringFirst = 65,
    .ringLast = 128,
    .messageSlotFirst = 33,
    .messageSlotLast = 64,
    .cameraSlotSize = 1337344,
    .otherSlotSize = 24576,
    .rxBufferSize = 1337344,
    .readLimit = 24576,
    .chunkLimit = 24576,
    .checksum = true,
    .valueCommands = { CmdErrorMessage, CmdConfigRequest, CmdConfigData, CmdKeepAlive },
    .forcingCommands = { CmdImageRequest, CmdImageStop, CmdImageQuality },
    .hasQualityCommand = true,
    .hasKeepAlive = true,
    .hasLinkLayer = false,
    .keepCommandAfterSend = false,
    .clearParameterOnStop = false,
    .lastTextCode = 7107,
    .libraryName = "libqzNTW32.so",
};

inline constexpr TransportParams kModemParams {
    .eventMessageName = "Message_qzCNX32",
    .slotCount = 98,
    .ringFirst = 34,
    .ringLast = 97,
    .messageSlotFirst = 33,
    .messageSlotLast = 33,
    .cameraSlotSize = 1333504,
    .otherSlotSize = 21000,
    .rxBufferSize = 1333504,
    .readLimit = 20494,
    .chunkLimit = 20480,
    .checksum = false,
    .valueCommands = { CmdErrorMessage, CmdConfigRequest, CmdConfigData, 0 },
    .forcingCommands = { CmdImageRequest, CmdImageStop, 0 },
    .hasQualityCommand = false,
    .hasKeepAlive = false,
    .hasLinkLayer = true,
    .keepCommandAfterSend = true,
    .clearParameterOnStop = true,
    .lastTextCode = 7106,
    .libraryName = "libqzCNX32.so",
};

} // namespace qz
