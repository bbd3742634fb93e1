/*
 * Drives the demo server's own traffic from a monotonic millisecond clock and answers the
 * stations' output switches. due() keeps three deadlines: the next input toggle, the next event
 * burst (only when events_ is set) and a pending signal return. Its first call only arms the first
 * two. step() first drains every unread command record through answer(), writing the changed setup
 * back, and only then sends what due() returns. answer() and due() share no state.
 */
#include "peers/DemoActivity.h"

namespace qz::peers {

namespace {

constexpr int16_t kModule = 1;
constexpr int kPoints = 4;
constexpr int16_t kAlarmCamera = 2; // the input, the motion and the video loss show on cameras 2 and 3
constexpr int16_t kSignalCamera = 3;

// Reads a little-endian 16-bit value at byte offset at; answer() checks the record's size first,
// so at + 1 is in range.
int16_t field(const Bytes& record, size_t at)
{
    return static_cast<int16_t>(record[at] | (record[at + 1] << 8));
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// Fills values in order and leaves the rest at their defaults; callers pass two values, which must
// not exceed f.values' size.
CommandRecordFields record(int16_t kind, int16_t type, std::initializer_list<int16_t> values)
{
    CommandRecordFields f;
    f.kind = kind;
    f.type = type;
    size_t i = 0;
    for (int16_t v : values)
        f.values[i++] = v;
    f.text = "0";
    return f;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

void DemoActivity::addIoModule(ServerSetup& setup)
{
    setup.ioModulesInUse = true;
    // modules[0] is module 1, the number kModule puts in each input record.
    IoModule& m = setup.modules[0];
    m.present = true;
    m.enabled = true;
    m.kind = 5;
    m.shortName = "ES-1";
    m.name = "Portaria";
    m.inputNames = { "Porta da frente", "Portao da garagem", "Janela dos fundos", "Sensor do patio" };
    m.outputNames = { "Sirene", "Luz do patio", "Trava do portao", "Luz da fachada" };
    // 0x0F sets the low four bits, one per point of kPoints.
    m.inputsEnabled = 0x0F;
    m.outputsEnabled = 0x0F;
    m.armMask = 0x0F;
    // Index 3 is output 4.
    m.outputState[3] = 2; // the server's schedule lights the front
}

std::vector<CommandRecordFields> DemoActivity::due(uint64_t nowMs)
{
    std::vector<CommandRecordFields> out;
    // The first call only arms both timers one period ahead: due(1000) sets the first input change
    // at 8000 and returns nothing.
    if (!started_) {
        started_ = true;
        nextInput_ = nowMs + kInputPeriodMs;
        nextEvent_ = nowMs + kEventPeriodMs;
        return out;
    }
    // At most one input changes per call; the deadline advances by a period, not from nowMs, so a
    // late call leaves later calls due sooner.
    if (nowMs >= nextInput_) {
        nextInput_ += kInputPeriodMs;
        const int16_t input = static_cast<int16_t>(input_ + 1);
        // Toggles the point's bit and reports its new state; traced in the test, inputs 1 to 4 go
        // on at 8000 to 29000, then input 1 goes off at 36000 and input 2 at 43000.
        inputsActive_ ^= static_cast<uint8_t>(1u << input_);
        out.push_back(record(12, input, { static_cast<int16_t>((inputsActive_ >> input_) & 1), kModule }));
        input_ = (input_ + 1) % kPoints;
    }
    if (events_ && nowMs >= nextEvent_) {
        nextEvent_ += kEventPeriodMs;
        // The return of camera 3's signal is due kSignalReturnMs after the burst, at 35000 for a
        // burst at 30000.
        signalReturn_ = nowMs + kSignalReturnMs;
        out.push_back(record(7, 1, { 1, kModule }));
        out.push_back(record(10, 9, { 1, kAlarmCamera }));
        out.push_back(record(10, 10, { 0, kSignalCamera }));
    }
    // Zero means no return is pending; it is cleared so the return is sent once.
    if (signalReturn_ != 0 && nowMs >= signalReturn_) {
        signalReturn_ = 0;
        out.push_back(record(10, 10, { 1, kSignalCamera }));
    }
    return out;
}

std::optional<CommandRecordFields> DemoActivity::answer(const Bytes& r, ServerSetup& setup) const
{
    // Only records of exactly kCommandRecordSize bytes with kind 1 are answered; anything else
    // gets no reply and leaves the setup as it was.
    if (r.size() != kCommandRecordSize || field(r, 0) != 1) return std::nullopt;
    const int16_t output = field(r, 2);
    const int16_t state = field(r, 4);
    const int16_t module = field(r, 6);
    if (module < 1 || module > static_cast<int16_t>(kIoModules) || output < 1 || output > 8)
        return std::nullopt;
    // State 2 and any other value are refused.
    if (state != 0 && state != 1 && state != 3) return std::nullopt;
    // Switched off from the schedule (3) or by hand (0), the output is off.
    const uint8_t held = state == 1 ? 1 : 0;
    setup.modules[static_cast<size_t>(module - 1)].outputState[static_cast<size_t>(output - 1)] = held;
    // The reply repeats the request's output, state and module, so a schedule switch (3) is passed
    // on as 3 while the setup keeps 0.
    return record(1, output, { state, module });
}

void DemoActivity::step(RecordingServer& server, uint64_t nowMs)
{
    // A timeout of 0 checks the history once; each record is taken only once, even when answer()
    // refuses it.
    while (const auto r = server.next(Received::CommandRecord, 0)) {
        // The setup is read and written again for each record, so every switch of a batch is kept.
        ServerSetup setup = server.setup();
        if (const auto reply = answer(r->data, setup)) {
            server.setSetup(setup);
            server.sendCommandRecord(*reply);
        }
    }
    for (const CommandRecordFields& f : due(nowMs))
        server.sendCommandRecord(f);
}

} // namespace qz::peers
