// The two transport libraries as the station calls them. The program binds their exports by name
// beside itself at the first call; tests put an engine or a fake library in their place. A
// routine that cannot be bound fails as the transport would (0), except finishing, which has
// nothing to finish then (1).
#pragma once

#include "platform/messaging/qzmsg.h"
#include "station/core/messages/LinkPort.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace qz::inline station {

constexpr std::size_t kEventTextCapacity = 80;

class NetworkPort {
public:
    virtual ~NetworkPort() = default;
    // _qzInitiate_Network: mode 2 client; notify 1 posts the transmit events.
    virtual int16_t initiate(
        QZ_HWND window, const std::string& host, int32_t port, int32_t mode, int32_t notify)
        = 0;
    virtual int16_t finish() = 0;
    // The event's text (Windows-1252), empty when the transport has none.
    virtual std::string message(int32_t code) = 0;
    virtual int16_t send(const LinkMessage& m, uint32_t socket) = 0;
    // The buffer's size is the capacity offered; length receives the message's length.
    virtual int16_t getData(
        uint16_t command, uint16_t slot, uint32_t socket, std::span<uint8_t> buffer, uint32_t& length)
        = 0;
};

class ModemPort {
public:
    virtual ~ModemPort() = default;
    virtual int16_t initiate(QZ_HWND window, int32_t device, int32_t rings, int32_t mode, int32_t notify) = 0;
    virtual int16_t finish() = 0;
    virtual int16_t dialCall(int32_t device, char dialMode, const std::string& number) = 0;
    virtual int16_t hangupCall(int32_t device) = 0;
    virtual std::string message(int32_t code) = 0;
    virtual int16_t send(const LinkMessage& m) = 0;
    virtual int16_t getData(uint16_t command, uint16_t slot, std::span<uint8_t> buffer, uint32_t& length) = 0;
};

// The modem transport started in its telephony-only mode (9) by the communication settings, to
// list the telephony lines and open their property dialogs.
class ModemLineList {
public:
    virtual ~ModemLineList() = default;
    // _qzInitiate_Communication(window, 0, 0, 9, 0): nonzero when telephony is ready.
    virtual int16_t initiate(QZ_HWND window) = 0;
    // _qzGetNameDevice_Communication: the line's name (Windows-1252) when the line exists.
    virtual std::optional<std::string> deviceName(int32_t device) = 0;
    virtual int16_t configureDevice(QZ_HWND owner, int32_t device) = 0;
    // _qzConfigureDial_Communication with an empty address; the dial-mode letter comes back in
    // dialMode, which holds the current one going in.
    virtual int16_t configureDial(QZ_HWND owner, int32_t device, char& dialMode) = 0;
    virtual int16_t finish() = 0;
};

// libqzNTW32.so and libqzCNX32.so (or a library of the same exports under another name).
std::unique_ptr<NetworkPort> networkLibrary(const std::string& fileName = "libqzNTW32.so");
std::unique_ptr<ModemPort> modemLibrary(const std::string& fileName = "libqzCNX32.so");
std::unique_ptr<ModemLineList> modemLinesLibrary(const std::string& fileName = "libqzCNX32.so");

// The transports in use; the two libraries unless others are installed. Installing nullptr
// brings the library back.
NetworkPort& networkPort();
ModemPort& modemPort();
void setNetworkPort(NetworkPort* port);
void setModemPort(ModemPort* port);

// The station's sends and fetches over the transports in use: a link counts as up as the link
// state says (gModemConnected, gNetLinkUp).
class TransportLinks final : public LinkSender, public LinkReceiver {
public:
    bool modemLinkUp() const override;
    bool networkLinkUp() const override;
    int16_t send(StationLink link, const LinkMessage& message, int32_t socket) override;
    bool fetch(StationLink link, uint16_t command, uint16_t slot, int32_t socket, std::span<uint8_t> buffer,
        uint32_t& length) override;
};

TransportLinks& transportLinks();

} // namespace qz::station
