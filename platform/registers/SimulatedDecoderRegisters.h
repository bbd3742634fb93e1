// A simulated decoder register file per device slot, for tests and tools: every write is logged,
// and the video-present bit of DSTATUS follows the input that the board has selected, found from
// the multiplexer bits of IFORM or from the GPIO nibble that picks a camera.
#pragma once

#include "platform/registers/DecoderRegisters.h"

#include <array>
#include <mutex>
#include <vector>

namespace qz {

class SimulatedDecoderRegisters : public DecoderRegisters {
public:
    static constexpr int kSlots = 16;
    static constexpr uint32_t kFileSize = 0x400;

    // How a slot's board picks its camera: by the multiplexer bits of IFORM alone (0x40, 0x60,
    // 0x20, 0x00 are inputs 0 to 3), or by the high nibble of GPIO data byte 0 within the group
    // of 8 that the multiplexer bits pick (0x40 first group, 0x60 second).
    enum class Selection { Multiplexer, Gpio };

    struct Write {
        int slot;
        uint32_t offset;
        uint8_t value;
        bool operator==(const Write&) const = default;
    };

    bool open() override;
    void close() override;
    uint8_t read(int slot, uint32_t offset) override;
    void write(int slot, uint32_t offset, uint8_t value) override;

    void setOpenFails(bool fails);
    bool isOpen() const;
    int openCount() const;

    void setSelection(int slot, Selection s);
    int selectedInput(int slot) const;
    // Every input has a signal until told otherwise.
    void setSignal(int slot, int input, bool present);

    // The value as the board holds it, without logging.
    uint8_t value(int slot, uint32_t offset) const;
    void setValue(int slot, uint32_t offset, uint8_t v);

    std::vector<Write> writes() const;
    // The writes of one register of one slot, in order.
    std::vector<uint8_t> writesTo(int slot, uint32_t offset) const;
    void clearLog();

private:
    struct Slot {
        std::array<uint8_t, kFileSize> file {};
        Selection selection = Selection::Multiplexer;
        uint32_t absent = 0; // inputs without a signal, one bit each
    };
    static bool valid(int slot, uint32_t offset) { return slot >= 0 && slot < kSlots && offset < kFileSize; }
    int selectedLocked(const Slot& s) const;

    mutable std::mutex m_;
    std::array<Slot, kSlots> slots_ {};
    std::vector<Write> log_;
    bool open_ = false;
    bool openFails_ = false;
    int opens_ = 0;
};

} // namespace qz
