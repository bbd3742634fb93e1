// The exports of libqzNTW32.so over the one transport of the process.
#include "transport/network/qzNTW32.h"

#include "transport/common/WdmImageCodec.h"
#include "transport/network/NetTransport.h"

#define QZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Defined before gNetwork in this one file, so it is constructed before the transport that holds
// its address and destroyed after it.
qz::WdmImageCodec gImageCodec;

// Default options (40 ms tick, system resolver and the rest) with only the image codec set.
qz::NetTransport::Options options()
{
    qz::NetTransport::Options o;
    o.codec = &gImageCodec;
    return o;
}

// Allocated when the library is loaded, freed when it is unloaded.
qz::NetTransport gNetwork(options());

} // namespace

// The instance argument is dropped. The casts keep the bits: a mode of -1 arrives as 0xFFFFFFFF
// and means client, since only 1 means server.
QZ_EXPORT int16_t _qzInitiate_Network(
    QZ_HWND window, uintptr_t, const char* host, int32_t port, int32_t mode, int32_t txEvents)
{
    return gNetwork.initiate(window, host, static_cast<uint32_t>(port), static_cast<uint32_t>(mode),
        static_cast<uint32_t>(txEvents));
}

QZ_EXPORT int16_t _qzFinish_Network(void)
{
    return gNetwork.finish();
}

QZ_EXPORT int16_t _qzGetMessage_Network(int32_t code, char* text)
{
    // Reads only the fixed text table, so it answers even before any initiate.
    return qz::copyEventText(qz::kNetworkEventTexts, code, text);
}

QZ_EXPORT int16_t _qzSendData_Network(int32_t command, int32_t slot, const void* header, const void* data,
    uint32_t length, int32_t quality, int32_t width, int32_t heightOrValue, uint32_t socket)
{
    return gNetwork.sendData(
        qz::outgoingMessage(command, slot, header, data, length, quality, width, heightOrValue, socket));
}

QZ_EXPORT int16_t _qzGetData_Network(
    int32_t command, int32_t slot, uint32_t socket, void* buffer, uint32_t* length)
{
    // command and slot keep only their low 16 bits: a slot of 65569 arrives as 33.
    return gNetwork.getData(static_cast<uint16_t>(command), static_cast<uint16_t>(slot), socket,
        static_cast<uint8_t*>(buffer), length);
}

QZ_EXPORT int16_t _qzExecMacro_Network(int32_t op, int32_t value)
{
    return qz::execMacro(op, value);
}
