// Keyboard camera control on the mosaic: with a tile focused the operator steers the selected
// movable camera (arrows; zoom, focus and iris while held; automatic pan, preset tour and speed),
// goes to a preset with M and digits, puts a camera on the server's video output with Ctrl and
// digits, and toggles the server's analog sequencer with A. qzKeyDownPTZ is also the engine of
// the camera-control window, which calls it with the same key codes.
//
// Key codes are Windows virtual-key codes; the shift state is 1 Shift, 2 Ctrl, 4 Alt.
#pragma once

#include "station/core/messages/CommandKinds.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qz::inline station {

enum VirtualKey : int16_t {
    VkControl = 17,
    VkPageUp = 33,
    VkPageDown = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkInsert = 45,
    VkDelete = 46,
    Vk0 = 48,
    Vk9 = 57,
    VkA = 65,
    VkM = 77,
    VkP = 80,
    VkT = 84,
    VkNumpad0 = 96,
    VkNumpad9 = 105,
    VkAdd = 107, // numeric-pad +
    VkSubtract = 109, // numeric-pad -
};

enum ShiftState : int16_t { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

// The keyboard camera control's state.
struct KeyboardState {
    // -1 from the first key-down of a PTZ key until any key is released.
    int16_t gPtzKeyHeld = 0;
    // -1 while M is held; gPresetDigits is "0" followed by up to two typed digits.
    int16_t gPresetEntry = 0;
    std::string gPresetDigits = "0";
    // -1 while Ctrl is held; gCameraDigits likewise.
    int16_t gCameraEntry = 0;
    std::string gCameraDigits = "0";
};

extern KeyboardState gKeyboard;

// The camera-control window FrmPTZOper while it is open (gPtzWindowOpen): takes the camera's
// automatic pan, preset tour and speed after a key changed them (ticks its boxes, sets its
// speed slider and runs the slider's scroll handler). Installed by that window.
struct KeyboardPtzPorts {
    std::function<void(uint8_t camera)> showPtzState;
};
KeyboardPtzPorts& keyboardPtzPorts();

// The state of the window's load: no key held, no entry running.
void resetKeyboardControl();

// The movement or lens code of a key held to move (33..40, 45, 46); 0 for any other key.
uint8_t ptzHoldCode(int16_t keyCode);

// Key events of a tile 0..31. Auto-repeated key events are not new presses and are not passed
// here: one press sends one start and its release one stop.
void PctImagem_KeyDown(int tile, int16_t keyCode, int16_t shift);
void PctImagem_KeyUp(int tile, int16_t keyCode, int16_t shift);

// FrmMaster.qzKeyDownPTZ: the key's command for camera bIndex, and the station's copy of the
// camera's PTZ state changed with it. bIsValue: the speed was already set by the caller (the
// camera-control window's slider); only the command is sent.
void qzKeyDownPTZ(uint8_t bIndex, int16_t iKeyCode, int16_t iPreset, int16_t bIsValue);

} // namespace qz::station
