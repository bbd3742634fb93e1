/*
 * Binds the network and modem transports to routines of a dynamic library, looked up by name
 * through LazyProc, and routes the link engine's sends and fetches to the right one.
 * NetworkLibrary and ModemLibrary implement the two ports. ModemLinesLibrary uses the same
 * communication library's initiate and finish to list and configure devices. networkPort() and
 * modemPort() return an installed override when one is set, and otherwise a library object made on
 * their first call. TransportLinks chooses between them by StationLink and reads the link-up flags
 * from gLink.
 */
#include "station/core/link/TransportPorts.h"

#include "platform/dynlib/DynLib.h"
#include "station/core/LinkState.h"

#include <array>

namespace qz::inline station {

namespace {

std::string textOf(const std::array<char, kEventTextCapacity>& buffer)
{
    // Stops at the first NUL or at the end of the buffer, so an unterminated text cannot run past
    // it.
    std::size_t n = 0;
    while (n < buffer.size() && buffer[n] != '\0')
        ++n;
    return std::string(buffer.data(), n);
}

const void* dataOf(const LinkMessage& m)
{
    // Empty data is passed as a null pointer rather than whatever data() gives for empty storage.
    return m.data.empty() ? nullptr : m.data.data();
}

// Routines missing from the library fail; a missing finish has nothing to finish.
template <class Proc, class... Args> int16_t call(Proc& proc, int16_t missing, Args... args)
{
    // proc gives an empty result when the routine is missing, and the missing value is returned
    // instead: 0 where callers read 0 as failure, 1 for finish.
    const auto result = proc(args...);
    return result ? *result : missing;
}

class NetworkLibrary final : public NetworkPort {
public:
    explicit NetworkLibrary(const std::string& file)
        : initiate_(file, "_qzInitiate_Network")
        , finish_(file, "_qzFinish_Network")
        , getMessage_(file, "_qzGetMessage_Network")
        , sendData_(file, "_qzSendData_Network")
        , getData_(file, "_qzGetData_Network")
    {
    }

    int16_t initiate(
        QZ_HWND window, const std::string& host, int32_t port, int32_t mode, int32_t notify) override
    {
        // The second argument is always 0, and the host goes as a C string valid for the length of
        // this call.
        return call(initiate_, 0, window, uintptr_t { 0 }, host.c_str(), port, mode, notify);
    }
    int16_t finish() override { return call(finish_, 1); }
    std::string message(int32_t code) override
    {
        std::array<char, kEventTextCapacity> text {};
        // A failed or missing routine gives an empty text. The last byte is forced to NUL in case
        // the routine filled the whole buffer.
        if (call(getMessage_, 0, code, text.data()) == 0) return {};
        text.back() = '\0';
        return textOf(text);
    }
    int16_t send(const LinkMessage& m, uint32_t socket) override
    {
        // The third pointer is always null and the data pointer comes from dataOf; only the
        // network call takes a socket, as its last argument.
        return call(sendData_, 0, int32_t { m.command }, int32_t { m.slot },
            static_cast<const void*>(nullptr), dataOf(m), m.length, int32_t { m.quality },
            int32_t { m.width }, int32_t { m.value }, socket);
    }
    int16_t getData(uint16_t command, uint16_t slot, uint32_t socket, std::span<uint8_t> buffer,
        uint32_t& length) override
    {
        // length goes in as the buffer's capacity and is passed by address, so the routine can
        // update it.
        length = static_cast<uint32_t>(buffer.size());
        return call(getData_, 0, int32_t { command }, int32_t { slot }, socket,
            static_cast<void*>(buffer.data()), &length);
    }

private:
    LazyProc<int16_t(QZ_HWND, uintptr_t, const char*, int32_t, int32_t, int32_t)> initiate_;
    LazyProc<int16_t()> finish_;
    LazyProc<int16_t(int32_t, char*)> getMessage_;
    LazyProc<int16_t(
        int32_t, int32_t, const void*, const void*, uint32_t, int32_t, int32_t, int32_t, uint32_t)>
        sendData_;
    LazyProc<int16_t(int32_t, int32_t, uint32_t, void*, uint32_t*)> getData_;
};

class ModemLibrary final : public ModemPort {
public:
    explicit ModemLibrary(const std::string& file)
        : initiate_(file, "_qzInitiate_Communication")
        , finish_(file, "_qzFinish_Communication")
        , dialCall_(file, "_qzDialCall_Communication")
        , hangupCall_(file, "_qzHangupCall_Communication")
        , getMessage_(file, "_qzGetMessage_Communication")
        , sendData_(file, "_qzSendData_Communication")
        , getData_(file, "_qzGetData_Communication")
    {
    }

    int16_t initiate(QZ_HWND window, int32_t device, int32_t rings, int32_t mode, int32_t notify) override
    {
        return call(initiate_, 0, window, device, rings, mode, notify);
    }
    int16_t finish() override { return call(finish_, 1); }
    int16_t dialCall(int32_t device, char dialMode, const std::string& number) override
    {
        // dialMode goes through uint8_t, so a character above 127 is passed as a positive number:
        // 0xE0 gives 224, not -32.
        return call(dialCall_, 0, device, int32_t { static_cast<uint8_t>(dialMode) }, number.c_str());
    }
    int16_t hangupCall(int32_t device) override { return call(hangupCall_, 0, device); }
    std::string message(int32_t code) override
    {
        std::array<char, kEventTextCapacity> text {};
        if (call(getMessage_, 0, code, text.data()) == 0) return {};
        text.back() = '\0';
        return textOf(text);
    }
    int16_t send(const LinkMessage& m) override
    {
        return call(sendData_, 0, int32_t { m.command }, int32_t { m.slot },
            static_cast<const void*>(nullptr), dataOf(m), m.length, int32_t { m.quality },
            int32_t { m.width }, int32_t { m.value });
    }
    int16_t getData(uint16_t command, uint16_t slot, std::span<uint8_t> buffer, uint32_t& length) override
    {
        length = static_cast<uint32_t>(buffer.size());
        return call(
            getData_, 0, int32_t { command }, int32_t { slot }, static_cast<void*>(buffer.data()), &length);
    }

private:
    LazyProc<int16_t(QZ_HWND, int32_t, int32_t, int32_t, int32_t)> initiate_;
    LazyProc<int16_t()> finish_;
    LazyProc<int16_t(int32_t, int32_t, const char*)> dialCall_;
    LazyProc<int16_t(int32_t)> hangupCall_;
    LazyProc<int16_t(int32_t, char*)> getMessage_;
    LazyProc<int16_t(int32_t, int32_t, const void*, const void*, uint32_t, int32_t, int32_t, int32_t)>
        sendData_;
    LazyProc<int16_t(int32_t, int32_t, void*, uint32_t*)> getData_;
};

class ModemLinesLibrary final : public ModemLineList {
public:
    explicit ModemLinesLibrary(const std::string& file)
        : initiate_(file, "_qzInitiate_Communication")
        , finish_(file, "_qzFinish_Communication")
        , getNameDevice_(file, "_qzGetNameDevice_Communication")
        , configureDevice_(file, "_qzConfigureDevice_Communication")
        , configureDial_(file, "_qzConfigureDial_Communication")
    {
    }

    int16_t initiate(QZ_HWND window) override
    {
        // This is the same initiate routine as the modem port's, given only the window and fixed
        // values for the other arguments.
        return call(initiate_, 0, window, int32_t { 0 }, int32_t { 0 }, int32_t { 9 }, int32_t { 0 });
    }
    std::optional<std::string> deviceName(int32_t device) override
    {
        std::array<char, kDeviceNameCapacity> name {};
        // Only a result of exactly 1 counts as a name; any other value, including the 0 of a
        // missing routine, gives no name.
        if (call(getNameDevice_, 0, device, name.data()) != 1) return std::nullopt;
        name.back() = '\0';
        return std::string(name.data());
    }
    int16_t configureDevice(QZ_HWND owner, int32_t device) override
    {
        return call(configureDevice_, 0, owner, device);
    }
    int16_t configureDial(QZ_HWND owner, int32_t device, char& dialMode) override
    {
        // An empty string goes as the third argument, and dialMode is passed by address, so the
        // routine can change it in place.
        return call(configureDial_, 0, owner, device, "", &dialMode);
    }
    int16_t finish() override { return call(finish_, 1); }

private:
    static constexpr std::size_t kDeviceNameCapacity = 128;
    LazyProc<int16_t(QZ_HWND, int32_t, int32_t, int32_t, int32_t)> initiate_;
    LazyProc<int16_t()> finish_;
    LazyProc<int16_t(int32_t, char*)> getNameDevice_;
    LazyProc<int16_t(QZ_HWND, int32_t)> configureDevice_;
    LazyProc<int16_t(QZ_HWND, int32_t, const char*, char*)> configureDial_;
};

// Optional overrides that this file does not own; an installed port must stay alive while it is
// installed.
NetworkPort* gNetworkPort = nullptr;
ModemPort* gModemPort = nullptr;

} // namespace

std::unique_ptr<NetworkPort> networkLibrary(const std::string& fileName)
{
    return std::make_unique<NetworkLibrary>(fileName);
}

std::unique_ptr<ModemPort> modemLibrary(const std::string& fileName)
{
    return std::make_unique<ModemLibrary>(fileName);
}

std::unique_ptr<ModemLineList> modemLinesLibrary(const std::string& fileName)
{
    return std::make_unique<ModemLinesLibrary>(fileName);
}

NetworkPort& networkPort()
{
    // Made on the first call with networkLibrary()'s default argument, even when an override is
    // set, then kept for the rest of the program. Clearing the override with nullptr returns to
    // this object.
    static const std::unique_ptr<NetworkPort> library = networkLibrary();
    return gNetworkPort ? *gNetworkPort : *library;
}

ModemPort& modemPort()
{
    static const std::unique_ptr<ModemPort> library = modemLibrary();
    return gModemPort ? *gModemPort : *library;
}

void setNetworkPort(NetworkPort* port)
{
    gNetworkPort = port;
}

void setModemPort(ModemPort* port)
{
    gModemPort = port;
}

bool TransportLinks::modemLinkUp() const
{
    // -1 is the modem's connected flag, while networkLinkUp accepts any non-zero value.
    return gLink.gModemConnected == -1;
}

bool TransportLinks::networkLinkUp() const
{
    return gLink.gNetLinkUp != 0;
}

int16_t TransportLinks::send(StationLink link, const LinkMessage& message, int32_t socket)
{
    // The modem send takes no socket, so socket is ignored there.
    if (link == StationLink::Modem) return modemPort().send(message);
    return networkPort().send(message, static_cast<uint32_t>(socket));
}

bool TransportLinks::fetch(StationLink link, uint16_t command, uint16_t slot, int32_t socket,
    std::span<uint8_t> buffer, uint32_t& length)
{
    // True when the routine returns non-zero; a missing routine returns 0 through call, so fetch
    // reports false.
    if (link == StationLink::Modem) return modemPort().getData(command, slot, buffer, length) != 0;
    return networkPort().getData(command, slot, static_cast<uint32_t>(socket), buffer, length) != 0;
}

TransportLinks& transportLinks()
{
    // One shared instance, made on first use.
    static TransportLinks links;
    return links;
}

} // namespace qz::station
