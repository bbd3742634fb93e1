// The fake modem library: every export of libqzCNX32.so over FakeModemState.
#include "tests/station/core/link/FakeModem.h"
#include "transport/modem/qzCNX32.h"

#include <cstring>
#include <string>
#include <utility>

// C linkage and default visibility keep the exported names unmangled and visible, so the station
// can look them up by name.
#define QZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace qz::test {

namespace {

// One state shared by every export and reached by tests through `fakeModem()`; `resetFakeModem`
// replaces it whole.
FakeModemState gState;

// Pops the routine's queued result; an empty or never-seen queue gives 1. For example, the queue {
// 0, 0, 1 } answers 0, 0, 1 and then 1 for ever.
int16_t next(const std::string& routine)
{
    auto& queue = gState.results[routine];
    if (queue.empty()) return 1;
    const int16_t r = queue.front();
    queue.pop_front();
    return r;
}

int16_t record(const std::string& routine, const std::string& call)
{
    // The call is logged before its result is taken, so `calls` holds refused calls too.
    gState.calls.push_back(call);
    return next(routine);
}

} // namespace

int FakeModemState::count(const std::string& routine) const
{
    int n = 0;
    // A call counts only when the routine is its whole first word: "finish" matches "finish" but
    // not "finishing".
    for (const auto& c : calls)
        n += c.compare(0, routine.size(), routine) == 0
            && (c.size() == routine.size() || c[routine.size()] == ' ');
    return n;
}

FakeModemState& fakeModem()
{
    return gState;
}

void resetFakeModem()
{
    gState = FakeModemState {};
}

} // namespace qz::test

using qz::test::gState;
using qz::test::record;

QZ_EXPORT int16_t _qzInitiate_Communication(
    QZ_HWND window, int32_t device, int32_t rings, int32_t mode, int32_t txEvents)
{
    gState.window = window;
    return record("initiate",
        "initiate " + std::to_string(device) + " " + std::to_string(rings) + " " + std::to_string(mode) + " "
            + std::to_string(txEvents));
}

QZ_EXPORT int16_t _qzFinish_Communication(void)
{
    // During a hang-up the finish bypasses `record`, so queued finish results are left untouched.
    // The 101st refusal in a row sets `spun`, which stays set and answers 1 from then on.
    if (gState.hangingUp) {
        gState.calls.push_back("finish");
        gState.spun = gState.spun || ++gState.refusedInARow > 100;
        return gState.spun ? 1 : 0;
    }
    return record("finish", "finish");
}

QZ_EXPORT int16_t _qzDialCall_Communication(int32_t device, int32_t dialMode, const char* number)
{
    return record("dial",
        "dial " + std::to_string(device) + " " + std::string(1, static_cast<char>(dialMode)) + " " + number);
}

QZ_EXPORT int16_t _qzHangupCall_Communication(int32_t device)
{
    const int16_t result = record("hangup", "hangup " + std::to_string(device));
    // `exchange` empties the hook before it runs, so it runs once. The hang-up's own result was
    // already taken before the callback.
    if (auto during = std::exchange(gState.duringHangup, {})) {
        gState.hangingUp = true;
        gState.refusedInARow = 0;
        during();
        gState.hangingUp = false;
    }
    return result;
}

QZ_EXPORT int16_t _qzGetNameDevice_Communication(int32_t, char* name)
{
    // Assumes the caller's buffer holds at least 128 bytes.
    std::memset(name, 0, 128);
    return 0;
}

QZ_EXPORT int16_t _qzConfigureDevice_Communication(QZ_HWND, int32_t)
{
    return 0;
}

QZ_EXPORT int16_t _qzConfigureDial_Communication(QZ_HWND, int32_t, const char*, char*)
{
    return 0;
}

// Texts in the table's form, Windows-1252: the code's own for a few, a plain one for the rest.
QZ_EXPORT int16_t _qzGetMessage_Communication(int32_t code, char* text)
{
    // Codes outside 7000..7106 answer 0 and leave `text` unwritten.
    if (code < 7000 || code > 7106) return 0;
    std::string t;
    switch (code) {
    case 7018:
        t = "Desconectado.";
        break;
    case 7019:
        t = "Desconectado (normal).";
        break;
    case 7021:
        t = "Desconectado (ocupado).";
        break;
    case 7014:
        t = "Discando...";
        break;
    case 7104:
        t = "Vers\xe3o incompat\xedvel.";
        break;
    default:
        t = "Evento " + std::to_string(code) + ".";
        break;
    }
    std::memcpy(text, t.c_str(), t.size() + 1);
    return 1;
}

QZ_EXPORT int16_t _qzSendData_Communication(int32_t command, int32_t slot, const void*, const void* data,
    uint32_t length, int32_t quality, int32_t, int32_t)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    gState.sent.push_back({ command, slot,
        bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t> {}, length, quality });
    return record("send", "send " + std::to_string(command) + " " + std::to_string(slot));
}

QZ_EXPORT int16_t _qzGetData_Communication(int32_t command, int32_t slot, void* buffer, uint32_t* length)
{
    const auto it = gState.received.find({ command, slot });
    // An entry is not removed by a fetch, so the same bytes answer every later fetch. Bytes longer
    // than `*length` fail with 0 and nothing is copied.
    if (it == gState.received.end() || it->second.size() > *length) return 0;
    std::memcpy(buffer, it->second.data(), it->second.size());
    *length = static_cast<uint32_t>(it->second.size());
    return 1;
}

QZ_EXPORT int16_t _qzExecMacro_Communication(int32_t op, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    // op 0 gives the high 16 bits and op 1 the low 16; 0x00050003 gives 5 and 3.
    return static_cast<int16_t>(op == 0 ? v >> 16 : op == 1 ? v & 0xFFFF : 0);
}
