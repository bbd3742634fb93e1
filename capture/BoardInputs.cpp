/*
 * Holds a fixed table of capture-board inputs, each a board type, a device friendly name and an
 * input number, built once on first use. The lookups scan it in order: one lists each distinct
 * name once in table order, one matches board type, input number and name together, with board
 * type 0 accepting any name as input 1, and one matches input number and name on any board type.
 */
#include "capture/BoardInputs.h"

#include <algorithm>

namespace qz {

const std::vector<BoardInput>& boardInputs()
{
    static const std::vector<BoardInput> inputs = [] {
        std::vector<BoardInput> v;
        auto name = [](const char* model, const std::string& number) {
            // The literal is split so that the hex escape ends where it should; the next letter is
            // a hex digit and would otherwise become part of the escape.
            return std::string(model) + " Captura de V\xED" "deo #" + number;
        };
        v.push_back({ 1, name("TRQ-508", "1"), 1 });
        // Board type 1's input 1 is accepted under either of two names.
        v.push_back({ 1, name("TRQ-508", "1?"), 1 });
        v.push_back({ 2, name("TRQ-508", "2"), 2 });
        v.push_back({ 3, name("TRQ-516", "1"), 1 });
        v.push_back({ 4, name("TRQ-504", "1"), 1 });
        v.push_back({ 9, name("TRQ-434", "1"), 1 });
        v.push_back({ 25, name("TRQ-404/H", "1"), 1 });
        v.push_back({ 26, name("TRQ-404/H", "2"), 2 });
        for (int k = 1; k <= 4; ++k) {
            const std::string n = std::to_string(k);
            v.push_back({ 4 + k, name("TRQ-504/L", n), k });
            v.push_back({ 12 + k, name("TRQ-434/L", n), k });
            // Types 17 and 21 to 24 take one entry per k; L2, L3 and L4 shift their input numbers
            // by 4, 8 and 12, so k = 2 of L3 is input 10.
            v.push_back({ 17, name("TRQ-524/F", n), k });
            v.push_back({ 21, name("TRQ-524/L", n), k });
            v.push_back({ 22, name("TRQ-524/L2", n), k + 4 });
            v.push_back({ 23, name("TRQ-524/L3", n), k + 8 });
            v.push_back({ 24, name("TRQ-524/L4", n), k + 12 });
        }
        return v;
    }();
    return inputs;
}

std::vector<std::string> boardInputNames()
{
    std::vector<std::string> names;
    for (const BoardInput& b : boardInputs())
        if (std::find(names.begin(), names.end(), b.name) == names.end()) names.push_back(b.name);
    return names;
}

bool acceptsBoardInput(int boardType, int inputNumber, const std::string& name)
{
    if (boardType == 0) return inputNumber == 1;
    return std::any_of(boardInputs().begin(), boardInputs().end(), [&](const BoardInput& b) {
        return b.boardType == boardType && b.inputNumber == inputNumber && b.name == name;
    });
}

bool isBoardInput(int inputNumber, const std::string& name)
{
    return std::any_of(boardInputs().begin(), boardInputs().end(),
        [&](const BoardInput& b) { return b.inputNumber == inputNumber && b.name == name; });
}

} // namespace qz
