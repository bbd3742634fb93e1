/*
 * Builds the LinkMessage for each kind the station sends and checks the kinds it fetches. A camera
 * message carries only the slot and the quality, with length 1. A data message carries a byte
 * payload whose length field equals its size. The configuration request carries only its 16-bit
 * value. When a message is received, receiveLimits gives each fetchable kind its smallest and
 * largest size, and fetchMessage uses these both to cap the room offered to the transport and to
 * judge the length it reports.
 */
#include "station/core/messages/StationMessages.h"

#include "shared/TextField.h"

#include <algorithm>
#include <string>

namespace qz::inline station {

namespace {

std::optional<LinkMessage> cameraMessage(MessageKind kind, int camera, uint8_t quality)
{
    // A camera outside 1..32 produces no message, so no camera message is built for slot 0 or for
    // the receive slot 33.
    if (!isCameraSlot(camera)) return std::nullopt;
    LinkMessage m;
    m.command = commandOf(kind);
    m.slot = static_cast<uint16_t>(camera);
    // Length 1 with no data: the quality travels as the single payload byte.
    m.length = 1;
    m.quality = quality;
    return m;
}

LinkMessage dataMessage(MessageKind kind, std::vector<uint8_t> data)
{
    LinkMessage m;
    m.command = commandOf(kind);
    // The length is taken before the move, because data is empty afterwards.
    m.length = static_cast<uint32_t>(data.size());
    m.data = std::move(data);
    return m;
}

std::vector<uint8_t> bytesOf(std::string_view text)
{
    return { text.begin(), text.end() };
}

} // namespace

std::optional<LinkMessage> imageRequestMessage(int camera, uint8_t quality)
{
    return cameraMessage(MessageKind::CmdImageRequest, camera, quality);
}

std::optional<LinkMessage> imageStopMessage(int camera)
{
    return cameraMessage(MessageKind::CmdImageStop, camera, 0);
}

std::optional<LinkMessage> imageQualityMessage(int camera, uint8_t quality)
{
    return cameraMessage(MessageKind::CmdImageQuality, camera, quality);
}

LinkMessage appIdentMessage()
{
    return dataMessage(MessageKind::CmdAppIdent, bytesOf(kAppIdentText));
}

std::array<uint8_t, kStationIdentitySize> stationIdentity(
    std::string_view computerName, std::string_view userName)
{
    // The computer name is cut before it is trimmed: a 100-character name keeps 93 characters and
    // then loses its edge blanks. The user name is only trimmed, so a long one can run past 128
    // bytes and lose its closing bracket in the copy below.
    std::string text = trimField(computerName.substr(0, kStationIdentityNameChars));
    text += " [";
    text += trimField(userName);
    text += "]";
    std::array<uint8_t, kStationIdentitySize> out;
    out.fill(' ');
    // A text of 128 bytes or more is cut at 128; a shorter one keeps the blanks from fill.
    std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
    return out;
}

LinkMessage peerIdentMessage(std::string_view computerName, std::string_view userName)
{
    const auto identity = stationIdentity(computerName, userName);
    return dataMessage(MessageKind::CmdPeerIdent, { identity.begin(), identity.end() });
}

LinkMessage chatMessage(std::string_view text1252)
{
    std::string text = trimField(text1252);
    // The cut piece is trimmed again, so blanks that the cut leaves at the end are removed too.
    if (text.size() > kChatSendLimit) text = trimField(std::string_view(text).substr(0, kChatSendLimit));
    return dataMessage(MessageKind::CmdChat, bytesOf(text));
}

LinkMessage configRequestMessage(uint16_t item)
{
    LinkMessage m;
    m.command = commandOf(MessageKind::CmdConfigRequest);
    m.value = item;
    return m;
}

LinkMessage deviceCommandMessage(const CommandRecord& record)
{
    const auto bytes = record.encode();
    return dataMessage(MessageKind::CmdDeviceCommand, { bytes.begin(), bytes.end() });
}

std::optional<ReceiveLimits> receiveLimits(MessageKind kind)
{
    switch (kind) {
    case MessageKind::CmdImage:
        // An image must hold the 60-byte header and at least one JPEG byte, so its least size is
        // 61.
        return ReceiveLimits { kImageHeaderBytes + 1, kCameraFrameCapacity };
    case MessageKind::CmdPeerIdent:
        return ReceiveLimits { 1, kSnapshotCapacity };
    case MessageKind::CmdDeviceCommand:
        return ReceiveLimits { kCommandRecordSize, kCommandRecordSize };
    case MessageKind::CmdChat:
        // A least size of 0 accepts an empty chat text, and likewise an empty identification
        // below.
        return ReceiveLimits { 0, kChatReceiveCapacity };
    case MessageKind::CmdAppIdent:
        return ReceiveLimits { 0, kPeerIdentCapacity };
    default:
        return std::nullopt;
    }
}

FetchResult fetchMessage(LinkReceiver& receiver, StationLink link, MessageKind kind, uint16_t slot,
    int32_t socket, std::span<uint8_t> buffer)
{
    const auto limits = receiveLimits(kind);
    if (!limits) return { FetchStatus::Failed, 0 };
    // A buffer smaller than the kind's least size is refused without calling the transport.
    if (buffer.size() < limits->min) return { FetchStatus::NoBuffer, 0 };
    // Offers the smaller of the caller's buffer and the kind's maximum: a 200,000-byte buffer for
    // an image offers 102,400.
    const std::span<uint8_t> room = buffer.first(std::min(buffer.size(), limits->max));
    uint32_t length = 0;
    if (!receiver.fetch(link, commandOf(kind), slot, socket, room, length)) return { FetchStatus::Failed, 0 };
    // Catches a transport that reports more than it was offered; the reported length is passed
    // back with the status.
    if (length > room.size()) return { FetchStatus::TooLarge, length };
    // A device command reported at 40 bytes is TooSmall, since its least size and its largest size
    // are both 80.
    if (length < limits->min) return { FetchStatus::TooSmall, length };
    return { FetchStatus::Ok, length };
}

} // namespace qz::station
