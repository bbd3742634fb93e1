/*
 * Turns key presses over the image into PTZ commands, camera selections and preset moves. Holding
 * Ctrl starts a camera entry and releasing it selects the typed camera. M starts a preset entry
 * whose release moves the current camera to that preset. Digits join whichever entry runs, the
 * preset entry first. Lens and direction keys send a start on the first key down and a stop on key
 * up. gKeyboard keeps the entries and the held-key flag between calls, and resetKeyboardControl
 * clears them.
 */
#include "station/core/keys/KeyboardPtz.h"

#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/accounts/AccountCheck.h"
#include "station/core/commands/RemoteState.h"
#include "station/core/commands/ServerRequests.h"
#include "station/core/messages/StationCommands.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/snapshot/ServerTables.h"

#include <algorithm>

namespace qz::inline station {

KeyboardState gKeyboard;

namespace {

// The leading "0" plus two digits, so an entry ranges over 0..99. For example, "0" then 1 and 2
// gives "012", which is 12, and a third digit is dropped.
constexpr std::size_t kMaxEntryChars = 3; // "0" and two digits
// serviceFlags is indexed from 0, so this is one less than the flag's number.
constexpr int kAnalogSequenceFlag = ServiceAnalogSequence - 1; // serviceFlags index

bool isPtzKey(int16_t key)
{
    // The range VkPageUp..VkDown covers Page Up, Page Down, End, Home and the arrows; insert,
    // delete, P, T and the keypad's plus and minus are added.
    return (key >= VkPageUp && key <= VkDown) || key == VkInsert || key == VkDelete || key == VkP
        || key == VkT || key == VkAdd || key == VkSubtract;
}

int digitOf(int16_t key)
{
    // Digits from the top row and the numpad both count; any other key gives -1.
    if (key >= Vk0 && key <= Vk9) return key - Vk0;
    if (key >= VkNumpad0 && key <= VkNumpad9) return key - VkNumpad0;
    return -1;
}

bool userHolds(int16_t right)
{
    return qzCheckUserAccount(AccountRightMode, AccountMessageNone, right, {}, {}) == AccountAllowed;
}

bool isOn(int16_t flag)
{
    return flag != 0;
}

bool sixteenPresets(std::size_t i)
{
    return gServer.gServerConfig.ptz.kind[i] == PtzConfig::kKindSixteenPresets;
}

// The camera's stream is wanted and the server has it and can move it.
bool movableCamera(int camera)
{
    if (!isCameraNumber(camera) || !cameraStreamWanted(camera)) return false;
    const auto i = static_cast<std::size_t>(camera - 1);
    return gServer.gServerState.cameraEnabled[i] != 0 && gServer.gServerConfig.camera.cameraMovable[i] != 0;
}

int entryNumber(const std::string& digits)
{
    int n = 0;
    // Only '0'..'9' ever enter these strings, so no check is needed; "012" gives 12.
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

void focusSelectedTile()
{
    const int tile = gStationConfig.selectedCamera - 1;
    if (tile < 0 || tile >= kMosaicTiles) return;
    const MosaicTile& state = gMosaic.gMosaicTiles[static_cast<std::size_t>(tile)];
    // Focus moves only to a tile that is enabled and visible, and only when a view is installed.
    if (state.enabled && state.visible)
        if (MosaicView* view = mosaicPorts().view) view->focusTile(tile);
}

} // namespace

KeyboardPtzPorts& keyboardPtzPorts()
{
    static KeyboardPtzPorts ports;
    return ports;
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
void resetKeyboardControl()
{
    gKeyboard.gPtzKeyHeld = 0;
    gKeyboard.gPresetEntry = 0;
    gKeyboard.gPresetDigits = "0";
    gKeyboard.gCameraEntry = 0;
    gKeyboard.gCameraDigits = "0";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

uint8_t ptzHoldCode(int16_t keyCode)
{
    // Only the ten hold keys have a code. P, T, M, plus, minus and the rest give 0, so their
    // release sends no stop.
    switch (keyCode) {
    case VkPageUp:
        return PtzIrisClose;
    case VkPageDown:
        return PtzIrisOpen;
    case VkEnd:
        return PtzFocusFar;
    case VkHome:
        return PtzFocusNear;
    case VkLeft:
        return PtzLeft;
    case VkUp:
        return PtzUp;
    case VkRight:
        return PtzRight;
    case VkDown:
        return PtzDown;
    case VkInsert:
        return PtzZoomIn;
    case VkDelete:
        return PtzZoomOut;
    default:
        return 0;
    }
}

// GCC 12 at -O3 reports std::string's inlined copies here as overlapping (-Wrestrict) with
// impossible sizes: a known false positive of its string code (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
void PctImagem_KeyDown(int, int16_t keyCode, int16_t shift)
{
    const int digit = digitOf(keyCode);
    // The tests run in this order, and Ctrl needs CtrlMask in shift as well as its key code.
    if (keyCode == VkControl && (shift & CtrlMask) != 0) {
        // Starting only when no entry runs keeps key auto-repeat from wiping the typed digits.
        if (gKeyboard.gCameraEntry == 0) {
            gKeyboard.gCameraEntry = -1;
            gKeyboard.gCameraDigits = "0";
        }
    } else if (keyCode == VkM) {
        if (gKeyboard.gPresetEntry == 0) {
            gKeyboard.gPresetEntry = -1;
            gKeyboard.gPresetDigits = "0";
        }
    } else if (digit >= 0) {
        if (gKeyboard.gPresetEntry != 0 && gKeyboard.gPresetDigits.size() < kMaxEntryChars)
            gKeyboard.gPresetDigits += static_cast<char>('0' + digit);
        else if (gKeyboard.gCameraEntry != 0 && gKeyboard.gCameraDigits.size() < kMaxEntryChars)
            gKeyboard.gCameraDigits += static_cast<char>('0' + digit);
    } else if (isPtzKey(keyCode)) {
        // gPtzKeyHeld lets one hold send a single start despite auto-repeat; any key up clears it.
        if (gKeyboard.gPtzKeyHeld == 0) {
            gKeyboard.gPtzKeyHeld = -1;
            if (userHolds(RightPtz)) qzKeyDownPTZ(gMosaic.gCurrentCamera, keyCode, 0, 0);
        }
    } else if (keyCode == VkA) {
        if (userHolds(RightCameraSelection)) {
            // Toggles the analog sequence: sends true unless its flag is 1.
            sendAnalogSequence(gServer.gServerState.serviceFlags[kAnalogSequenceFlag] != 1);
        }
    }
    focusSelectedTile();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void PctImagem_KeyUp(int, int16_t keyCode, int16_t)
{
    // Cleared on any release, so the next PTZ key can start.
    gKeyboard.gPtzKeyHeld = 0;
    if (keyCode == VkControl) {
        // Only the release that ends an entry acts: a stray release does not send the last number
        // again.
        const bool running = gKeyboard.gCameraEntry != 0;
        gKeyboard.gCameraEntry = 0;
        // For example, hold Ctrl, type 1 and 2, then release: "012" selects camera 12. A bare "0"
        // gives 0, which is no camera, so nothing is sent.
        const int camera = entryNumber(gKeyboard.gCameraDigits);
        if (running && isCameraNumber(camera) && userHolds(RightCameraSelection))
            sendCameraSelection(static_cast<int16_t>(camera));
    } else if (const uint8_t code = ptzHoldCode(keyCode); code != 0) {
        // A stop: state 0 for the same code that the key down started.
        if (userHolds(RightPtz)) qzSendPTZCommand(gMosaic.gCurrentCamera, code, 0, 0);
    } else if (keyCode == VkM) {
        const bool running = gKeyboard.gPresetEntry != 0;
        gKeyboard.gPresetEntry = 0;
        const int preset = entryNumber(gKeyboard.gPresetDigits);
        const int camera = gMosaic.gCurrentCamera;
        if (running && preset > 0 && isCameraNumber(camera)) {
            const auto i = static_cast<std::size_t>(camera - 1);
            // A camera of the sixteen-preset kind accepts presets 1..16, others 1..32, and the
            // preset must be marked -1 as defined. For example, preset 20 on a sixteen-preset
            // camera sends nothing.
            const int limit = sixteenPresets(i) ? 17 : 33;
            const int16_t* defined = element(gServer.gPtzPresets[i].defined, preset);
            if (preset < limit && defined && *defined == -1 && userHolds(RightPtz))
                qzKeyDownPTZ(gMosaic.gCurrentCamera, VkM, static_cast<int16_t>(preset), 0);
        }
    }
    focusSelectedTile();
}

void qzKeyDownPTZ(uint8_t bIndex, int16_t iKeyCode, int16_t iPreset, int16_t bIsValue)
{
    // A camera that is not movable also ends any preset entry.
    if (!movableCamera(bIndex)) {
        gKeyboard.gPresetEntry = 0;
        return;
    }
    const auto i = static_cast<std::size_t>(bIndex - 1);
    PtzConfig& ptz = gServer.gServerConfig.ptz;
    const bool sixteen = sixteenPresets(i);
    auto send = [bIndex](uint8_t code, int32_t preset, uint8_t state) {
        qzSendPTZCommand(bIndex, code, preset, state);
    };

    switch (iKeyCode) {
    case VkPageUp:
    case VkPageDown:
    case VkEnd:
    case VkHome:
    case VkInsert:
    case VkDelete:
        // Lens keys stop a preset tour; the direction keys below stop auto-pan as well.
        send(ptzHoldCode(iKeyCode), 0, 1);
        ptz.presetTour[i] = 0;
        break;
    case VkLeft:
    case VkUp:
    case VkRight:
    case VkDown:
        send(ptzHoldCode(iKeyCode), 0, 1);
        ptz.autoPan[i] = 0;
        ptz.presetTour[i] = 0;
        break;
    case VkM:
        // Ignored during auto-pan; going to a preset ends a tour.
        if (isOn(ptz.autoPan[i])) break;
        ptz.presetTour[i] = 0;
        send(PtzGoToPreset, iPreset, 1);
        break;
    case VkP:
        if (isOn(ptz.presetTour[i])) break;
        // Refused during a tour; otherwise toggles auto-pan and sends 1 when it turns on, 0 when
        // it turns off.
        ptz.autoPan[i] = isOn(ptz.autoPan[i]) ? 0 : -1;
        send(PtzAutoPan, 0, isOn(ptz.autoPan[i]) ? 1 : 0);
        break;
    case VkT:
        if (isOn(ptz.autoPan[i])) break;
        if (isOn(ptz.presetTour[i])) {
            ptz.presetTour[i] = 0;
            send(PtzPresetTour, 0, 0);
        } else {
            const auto& defined = gServer.gPtzPresets[i].defined;
            const auto first = defined.begin() + (sixteen ? 16 : 32);
            // A tour needs at least two defined presets among the first 16 or 32. Returning here
            // also skips the PTZ window refresh.
            if (std::count(defined.begin(), first, int16_t(-1)) < 2) return;
            ptz.presetTour[i] = -1;
            send(PtzPresetTour, 0, 1);
        }
        break;
    case VkAdd:
        // The speed rises to at most 3 on a sixteen-preset camera, otherwise 4. With bIsValue set,
        // the stored speed is sent unchanged. qzSendPTZCommand carries ptz.speed, so a camera
        // already at 4 still receives 4.
        if (bIsValue == 0) ptz.speed[i] = static_cast<uint8_t>(std::min(ptz.speed[i] + 1, sixteen ? 3 : 4));
        send(PtzSpeed, 0, 1);
        break;
    case VkSubtract:
        // The speed never drops below 1.
        if (bIsValue == 0) ptz.speed[i] = static_cast<uint8_t>(std::max(ptz.speed[i] - 1, 1));
        send(PtzSpeed, 0, 1);
        break;
    default:
        break;
    }

    // The PTZ window refreshes only when open and showing the current camera.
    if (gMaster.gPtzWindowOpen == -1 && bIndex == gMosaic.gCurrentCamera && keyboardPtzPorts().showPtzState)
        keyboardPtzPorts().showPtzState(bIndex);
}

} // namespace qz::station
