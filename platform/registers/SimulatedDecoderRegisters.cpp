/*
 * Simulates one register file per slot behind a single mutex, which every public method takes
 * before touching the slots or the log. Writes through write() are logged even when the slot or
 * offset is out of range, while setValue() and value() reach the file without logging. A DSTATUS
 * read is computed: bit 7 comes from the slot's absent mask at the input that selectedLocked()
 * derives from IFORM and, in Gpio mode, from GPIO data byte 0.
 */
#include "platform/registers/SimulatedDecoderRegisters.h"

namespace qz {
namespace {

// Input of the multiplexer bits (IFORM bits 5-6) as the boards wire them.
int multiplexerInput(uint8_t iform)
{
    // Only bits 5-6 count: IFORM 0x4A masks to 0x40 and gives input 0; a masked value of 0x00
    // falls to input 3.
    switch (iform & 0x60) {
    case 0x40: return 0;
    case 0x60: return 1;
    case 0x20: return 2;
    default: return 3;
    }
}

} // namespace

bool SimulatedDecoderRegisters::open()
{
    std::lock_guard lock(m_);
    // A refused open leaves open_ and the open count as they were.
    if (openFails_) return false;
    open_ = true;
    ++opens_;
    return true;
}

void SimulatedDecoderRegisters::close()
{
    std::lock_guard lock(m_);
    open_ = false;
}

// Caller must hold m_. In Gpio mode, GPIO 0x50 with IFORM 0x60 (mux 1) gives 5 + 8 = 13, while
// with IFORM 0x40 it gives 5; results stay within 0-23, inside the 32-bit absent mask.
int SimulatedDecoderRegisters::selectedLocked(const Slot& s) const
{
    const int mux = multiplexerInput(s.file[reg::kIform]);
    if (s.selection == Selection::Multiplexer) return mux;
    return (s.file[reg::kGpioData0] >> 4) + (mux == 1 ? 8 : 0);
}

uint8_t SimulatedDecoderRegisters::read(int slot, uint32_t offset)
{
    std::lock_guard lock(m_);
    if (!valid(slot, offset)) return 0;
    const Slot& s = slots_[size_t(slot)];
    if (offset != reg::kDstatus) return s.file[offset];
    // An input is present when its bit in absent is clear, so a fresh slot (absent 0) reports a
    // signal on every input.
    const bool present = !(s.absent >> selectedLocked(s) & 1);
    // The stored low seven bits are kept and bit 7 is replaced by the computed present flag.
    return uint8_t((s.file[offset] & 0x7F) | (present ? 0x80 : 0));
}

void SimulatedDecoderRegisters::write(int slot, uint32_t offset, uint8_t value)
{
    std::lock_guard lock(m_);
    // Logged before the range check, so writes that hit no register still show up in writes().
    log_.push_back({ slot, offset, value });
    if (valid(slot, offset)) slots_[size_t(slot)].file[offset] = value;
}

void SimulatedDecoderRegisters::setOpenFails(bool fails)
{
    std::lock_guard lock(m_);
    openFails_ = fails;
}

bool SimulatedDecoderRegisters::isOpen() const
{
    std::lock_guard lock(m_);
    return open_;
}

int SimulatedDecoderRegisters::openCount() const
{
    std::lock_guard lock(m_);
    return opens_;
}

void SimulatedDecoderRegisters::setSelection(int slot, Selection s)
{
    std::lock_guard lock(m_);
    // valid(slot, 0) checks only the slot, since offset 0 is always in range.
    if (valid(slot, 0)) slots_[size_t(slot)].selection = s;
}

int SimulatedDecoderRegisters::selectedInput(int slot) const
{
    std::lock_guard lock(m_);
    return valid(slot, 0) ? selectedLocked(slots_[size_t(slot)]) : 0;
}

void SimulatedDecoderRegisters::setSignal(int slot, int input, bool present)
{
    std::lock_guard lock(m_);
    // Inputs are limited to 0-31 because the shift below works on a 32-bit mask.
    if (!valid(slot, 0) || input < 0 || input >= 32) return;
    uint32_t& absent = slots_[size_t(slot)].absent;
    absent = present ? absent & ~(1u << input) : absent | (1u << input);
}

uint8_t SimulatedDecoderRegisters::value(int slot, uint32_t offset) const
{
    std::lock_guard lock(m_);
    return valid(slot, offset) ? slots_[size_t(slot)].file[offset] : 0;
}

void SimulatedDecoderRegisters::setValue(int slot, uint32_t offset, uint8_t v)
{
    std::lock_guard lock(m_);
    if (valid(slot, offset)) slots_[size_t(slot)].file[offset] = v;
}

std::vector<SimulatedDecoderRegisters::Write> SimulatedDecoderRegisters::writes() const
{
    std::lock_guard lock(m_);
    // Returned by value, so the caller reads the log outside the lock.
    return log_;
}

std::vector<uint8_t> SimulatedDecoderRegisters::writesTo(int slot, uint32_t offset) const
{
    std::lock_guard lock(m_);
    std::vector<uint8_t> out;
    for (const Write& w : log_)
        if (w.slot == slot && w.offset == offset) out.push_back(w.value);
    return out;
}

void SimulatedDecoderRegisters::clearLog()
{
    std::lock_guard lock(m_);
    log_.clear();
}

} // namespace qz
