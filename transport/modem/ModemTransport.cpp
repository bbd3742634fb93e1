// The exports of the modem transport: where each call of libqzCNX32.so enters the telephony, the
// serial worker and the slots.
#include "transport/modem/ModemTransport.h"

#include "platform/messaging/qzmsg.h"

#include <chrono>
#include <cstring>

namespace qz {

namespace {

// The modem's transport parameters: the constructor takes the event message's name and the slot
// table's layout from them.
const TransportParams& P = kModemParams;

} // namespace

ModemTransport::ModemTransport()
    : ModemTransport(Options {})
{
}

// Members are built in declaration order, so slots_ exists before link_ is handed a reference to
// it.
ModemTransport::ModemTransport(Options options)
    : options_(std::move(options))
    , eventMessage_(qzRegisterWindowMessage(P.eventMessageName))
    , slots_(P)
    , link_(slots_, *this)
{
}

ModemTransport::~ModemTransport()
{
    // finish may refuse while another thread holds the exports' lock, so the worker is stopped and
    // joined here in any case.
    finish();
    serial_.running.store(false);
    if (serial_.thread.joinable()) serial_.thread.join();
}

void ModemTransport::PostTransportEvent(uint16_t code, intptr_t detail)
{
    // Events go to the window given to initiate; until then window_ is 0.
    qzPostMessage(window_, eventMessage_, code, detail);
}

void ModemTransport::pumpCaller()
{
    // Waits on the caller's thread call this in loops; without a pump, the 1 ms pause keeps them
    // from spinning.
    if (options_.pump)
        options_.pump();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// ---- Exports -----------------------------------------------------------------------------------

int16_t ModemTransport::initiate(QZ_HWND window, int32_t line, int32_t rings, int32_t mode, int32_t txEvents)
{
    // try_to_lock makes an export from a second thread return 0 instead of blocking, and the
    // recursive mutex lets the owning thread enter again from a message it dispatches.
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    if (!loaded()) return 0;
    // A call the worker already ended is released before any state is read.
    reapWorker();
    window_ = window;
    // Only the low byte counts: 0x101 gives true, 2 gives false.
    txEvents_ = (txEvents & 0xFF) == 1;
    mode_ = mode;
    // The auto-answer command holds one or two digits: a count outside 1..10 would cut off its CR.
    if (mode == ModeAnswer && (rings < 1 || rings > 10)) return 0;
    rings_ = static_cast<uint8_t>(rings);
    if (!StartTapi()) return 0;
    // Telephony-only mode stops once lines are found, without loading a line's configuration.
    if (mode == ModeTelephonyOnly) return 1;
    if (!LoadDeviceConfig(line)) return 0;
    if (mode == ModeAnswer) {
        // In answer mode OpenLineAndCall dials nothing (it dials only for ModeDial); it marks the
        // call in progress and loads the configuration, and OpenDataPort then starts the worker in
        // the data phase.
        if (!OpenLineAndCall(line, 'T', "00", ModeAnswer)) return 0;
        if (!OpenDataPort(ModeAnswer)) return 0;
    }
    return 1;
}

int16_t ModemTransport::finish()
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    return CloseTapi();
}

int16_t ModemTransport::dialCall(int32_t line, int32_t dialMode, const char* number)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    if (!loaded() || number == nullptr) return 0;
    reapWorker();
    // At most 256 characters are read, even from an unterminated buffer.
    const std::string written(number, strnlen(number, 256));
    if (!validDialNumber(written)) return 0;
    const std::string n = dialString(written);
    if (n.empty()) return 0;
    // Any low byte other than 'P' selects tone dialling.
    const char mode = (dialMode & 0xFF) == 'P' ? 'P' : 'T';
    return OpenLineAndCall(line, mode, n, ModeDial) ? 1 : 0;
}

int16_t ModemTransport::hangupCall(int32_t line)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    // ReleaseCall refuses only while a release is already under way; the release clears the loaded
    // configuration, so it is reloaded for the line.
    if (!ReleaseCall()) return 0;
    return LoadDeviceConfig(line) ? 1 : 0;
}

int16_t ModemTransport::getNameDevice(int32_t line, char* name)
{
    if (name == nullptr) return 0;
    // The buffer is zeroed before the lock is tried, so a refusal still leaves an empty name; the
    // copy below keeps the last byte as its terminator.
    std::memset(name, 0, kLineNameSize);
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    if (!tapi_.started || line < 0 || line >= static_cast<int32_t>(tapi_.lines.size())) return 0;
    const std::string& n = tapi_.lines[line].name;
    if (n.empty()) return 0;
    std::memcpy(name, n.data(), std::min(n.size(), kLineNameSize - 1));
    return 1;
}

int16_t ModemTransport::configureDevice(QZ_HWND owner, int32_t line)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    LineConfig config;
    if (options_.dialogs == nullptr || !lineConfigOf(line, config)) return 0;
    // The name is put back after the dialog, so the edit is saved under the line's own key.
    const std::string name = config.name;
    if (!options_.dialogs->editLine(owner, config)) return 0;
    config.name = name;
    if (!saveConfig(config)) return 0;
    // OpenLineAndCall keeps a loaded configuration whose name matches, so the next call on this
    // line uses the edit.
    tapi_.config = config;
    tapi_.configLoaded = true;
    return 1;
}

int16_t ModemTransport::configureDial(QZ_HWND owner, int32_t line, const char* address, char* dialMode)
{
    std::unique_lock<std::recursive_mutex> one(exports_, std::try_to_lock);
    if (!one.owns_lock()) return 0;
    reapWorker();
    LineConfig config;
    if (options_.dialogs == nullptr || dialMode == nullptr || !lineConfigOf(line, config)) return 0;
    char mode = config.dialMode;
    const std::string a = address ? std::string(address, strnlen(address, 256)) : std::string();
    if (!options_.dialogs->dialProperties(owner, config, a, mode)) return 0;
    config.dialMode = mode == 'P' ? 'P' : 'T';
    // The chosen mode is returned even when saving it fails.
    saveConfig(config);
    *dialMode = config.dialMode;
    return 1;
}

int16_t ModemTransport::sendData(const OutgoingMessage& m)
{
    // A call known to be over takes nothing more: what it held is dropped at its release.
    if (!loaded() || serial_.callGone.load()) return 0;
    // Unlike the line exports, sendData and getData do not take the exports' lock.
    return slots_.place(m, options_.codec);
}

int16_t ModemTransport::getData(uint16_t command, uint16_t slot, uint8_t* out, uint32_t* length)
{
    if (!loaded()) return 0;
    return slots_.fetch(command, slot, out, length);
}

} // namespace qz
