// The exports of libqzCNX32.so over the one modem transport of the process.
#include "transport/modem/qzCNX32.h"

#include "platform/messaging/QtWindow.h"
#include "platform/telephony/LineDialogs.h"
#include "transport/common/WdmImageCodec.h"
#include "transport/modem/ModemTransport.h"

#include <chrono>
#include <thread>

// Gives each export C linkage and default visibility, so it keeps its plain name in the library's
// dynamic symbol table, where the station looks it up by name.
#define QZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Defined above gModem in the same file, so it is constructed before gModem takes its address
// through options() and destroyed after it.
qz::WdmImageCodec gImageCodec;

// An export that waits keeps the caller's window alive: on the program's UI thread its events
// are handled meanwhile.
void pumpCallerMessages()
{
    qz::pumpCallerEvents(5);
    // The 1 ms sleep hands the processor back between rounds of event handling.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Fills the transport's options with objects that outlive gModem: the codec above, the object
// qtLineDialogs() returns and the pump function.
qz::ModemTransport::Options options()
{
    qz::ModemTransport::Options o;
    o.codec = &gImageCodec;
    o.dialogs = &qz::qtLineDialogs();
    o.pump = pumpCallerMessages;
    return o;
}

// Allocated when the library is loaded, freed when it is unloaded.
qz::ModemTransport gModem(options());

} // namespace

QZ_EXPORT int16_t _qzInitiate_Communication(
    QZ_HWND window, int32_t device, int32_t rings, int32_t mode, int32_t txEvents)
{
    return gModem.initiate(window, device, rings, mode, txEvents);
}

QZ_EXPORT int16_t _qzFinish_Communication(void)
{
    return gModem.finish();
}

QZ_EXPORT int16_t _qzDialCall_Communication(int32_t device, int32_t dialMode, const char* number)
{
    return gModem.dialCall(device, dialMode, number);
}

QZ_EXPORT int16_t _qzHangupCall_Communication(int32_t device)
{
    return gModem.hangupCall(device);
}

QZ_EXPORT int16_t _qzGetNameDevice_Communication(int32_t device, char* name)
{
    return gModem.getNameDevice(device, name);
}

QZ_EXPORT int16_t _qzConfigureDevice_Communication(QZ_HWND owner, int32_t device)
{
    return gModem.configureDevice(owner, device);
}

QZ_EXPORT int16_t _qzConfigureDial_Communication(QZ_HWND owner, int32_t device, const char* address, char* dialMode)
{
    return gModem.configureDial(owner, device, address, dialMode);
}

QZ_EXPORT int16_t _qzGetMessage_Communication(int32_t code, char* text)
{
    // Reads only the fixed text table, so it works without gModem and before
    // _qzInitiate_Communication.
    return qz::copyEventText(qz::kModemEventTexts, code, text);
}

QZ_EXPORT int16_t _qzSendData_Communication(int32_t command, int32_t slot, const void* header, const void* data,
    uint32_t length, int32_t quality, int32_t width, int32_t heightOrValue)
{
    return gModem.sendData(qz::outgoingMessage(command, slot, header, data, length, quality, width, heightOrValue));
}

QZ_EXPORT int16_t _qzGetData_Communication(int32_t command, int32_t slot, void* buffer, uint32_t* length)
{
    // Command and slot are cut to 16 bits, so a command of 65537 reaches getData as 1.
    return gModem.getData(
        static_cast<uint16_t>(command), static_cast<uint16_t>(slot), static_cast<uint8_t*>(buffer), length);
}

QZ_EXPORT int16_t _qzExecMacro_Communication(int32_t op, int32_t value)
{
    // Like the message text, it does not use gModem.
    return qz::execMacro(op, value);
}
