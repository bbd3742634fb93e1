// The message kinds the station exchanges with a server, the payloads it sends, and the limits
// of what it takes in.
#pragma once

#include "station/core/messages/CommandRecord.h"
#include "station/core/messages/LinkPort.h"
#include "transport/common/FrameCommand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qz::inline station {

// The message kinds are the frame's commands, as the transports number them.
using MessageKind = FrameCommand;

constexpr uint16_t commandOf(MessageKind kind)
{
    return static_cast<uint16_t>(kind);
}

// Received messages are fetched from this slot (the transport picks the peer's own on the network).
constexpr uint16_t kReceiveSlot = 33;
constexpr int32_t kModemSocket = 99999;

constexpr std::string_view kAppIdentText = "<Vespra 7.40.0110>";
static_assert(kAppIdentText.size() == 18);
constexpr std::size_t kStationIdentitySize = 128;
constexpr std::size_t kStationIdentityNameChars = 93;
constexpr std::size_t kChatSendLimit = 128;

constexpr std::size_t kImageHeaderBytes = 60;
constexpr std::size_t kCameraFrameCapacity = 102400;
constexpr std::size_t kSnapshotCapacity = 20480;
constexpr std::size_t kChatReceiveCapacity = 256;
constexpr std::size_t kPeerIdentCapacity = 128;

constexpr bool isCameraSlot(int camera)
{
    return camera >= 1 && camera <= 32;
}

// Camera messages: nothing for a camera outside 1..32. The transport sends the quality as the
// one payload byte.
std::optional<LinkMessage> imageRequestMessage(int camera, uint8_t quality);
std::optional<LinkMessage> imageStopMessage(int camera);
std::optional<LinkMessage> imageQualityMessage(int camera, uint8_t quality);

// The station's identification: the 18 bytes of kAppIdentText, no terminating zero.
LinkMessage appIdentMessage();

// The station's identity: the computer name cut to its first 93 characters and trimmed, " [",
// the trimmed user name, "]", blank-padded (or cut) to 128 bytes. Windows-1252 texts.
std::array<uint8_t, kStationIdentitySize> stationIdentity(
    std::string_view computerName, std::string_view userName);
LinkMessage peerIdentMessage(std::string_view computerName, std::string_view userName);

// The trimmed chat text, at most 128 characters, no blanks added.
LinkMessage chatMessage(std::string_view text1252);

// A configuration item (a multiple of 256), sent as the leading 16-bit value with no data.
LinkMessage configRequestMessage(uint16_t item);

LinkMessage deviceCommandMessage(const CommandRecord& record);

// The sizes a received message of a kind may have; what lies outside is refused unread.
struct ReceiveLimits {
    std::size_t min;
    std::size_t max;
};
// Images (header and JPEG) 61 to 102,400 bytes; the snapshot 1 to 20,480; a command record
// exactly 80; a chat text up to 256; the server's identification up to 128. Nothing for the
// kinds the station does not fetch.
std::optional<ReceiveLimits> receiveLimits(MessageKind kind);

enum class FetchStatus {
    Ok,
    Failed, // nothing to fetch, or the transport refused it (also when it would not fit)
    TooLarge, // the transport reported more than the buffer holds
    TooSmall, // shorter than the kind's least size
    NoBuffer, // the caller's buffer is smaller than the kind's least size
};

struct FetchResult {
    FetchStatus status = FetchStatus::Failed;
    uint32_t length = 0;
};

// Fetches a received message of a kind into the caller's buffer, offering the transport no more
// room than the kind may take, and checks the length it reports against the kind's limits.
// Only an Ok result leaves a message to use.
FetchResult fetchMessage(LinkReceiver& receiver, StationLink link, MessageKind kind, uint16_t slot,
    int32_t socket, std::span<uint8_t> buffer);

} // namespace qz::station
