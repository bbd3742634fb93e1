/*
 * Supplies board registers as an object that never opens, reads every register as 0 and drops
 * every write; each boardRegisters call makes a new one.
 */
#include "platform/registers/DecoderRegisters.h"

namespace qz {
namespace {

class UnreachableRegisters : public DecoderRegisters {
public:
    bool open() override { return false; }
    void close() override { }
    uint8_t read(int, uint32_t) override { return 0; }
    void write(int, uint32_t, uint8_t) override { }
};

} // namespace

std::shared_ptr<DecoderRegisters> boardRegisters()
{
    return std::make_shared<UnreachableRegisters>();
}

} // namespace qz
