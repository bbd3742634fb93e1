// The inputs of the maker's capture boards as the capture devices name them: a friendly name
// (the model, " Captura de Vídeo #" and the input's number on the board) and the input number
// that the board table must give a device of that board type.
#pragma once

#include <string>
#include <vector>

namespace qz {

struct BoardInput {
    int boardType;
    std::string name; // Windows-1252
    int inputNumber;
};

const std::vector<BoardInput>& boardInputs();
// Every friendly name of boardInputs(), once each.
std::vector<std::string> boardInputNames();

// Whether a device of that name is the board type's input of that number; board type 0 takes
// any device as input 1.
bool acceptsBoardInput(int boardType, int inputNumber, const std::string& name);
// Whether the name is input `inputNumber` of any board.
bool isBoardInput(int inputNumber, const std::string& name);

} // namespace qz
