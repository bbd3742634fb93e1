/*
 * Holds the system options between load and OK. Form_Load reads the shell and the stored sound
 * option into the boxes, and ListSystem_ItemCheck tracks the operator's ticks. CmdOK_Click saves
 * the changed options, then applies and logs them. Form_Load adds kSystemDialogFlag to
 * gCtlPanelDialog, and Form_Unload removes it once, guarded by loaded_.
 */
#include "station/windows/system/FrmSystem.h"

#include "platform/paths/Paths.h"
#include "station/core/LinkState.h"
#include "station/core/MasterState.h"
#include "station/core/MosaicState.h"
#include "station/core/StationConfig.h"
#include "station/core/StationFile.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/commands/ServerStatusPanels.h"

#include <algorithm>

namespace qz::inline station {

namespace {

constexpr const char* kStationShortName = "NORVMON";
constexpr const char* kDefaultShell = "Explorer.exe";

std::string upper(std::string text)
{
    // Only ASCII a to z change; all other bytes pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return text;
}

} // namespace

bool shellIsStation(const std::string& shellProgram)
{
    // The name may appear anywhere in the text, so a full path to the station's program matches as
    // well as the bare name.
    return upper(shellProgram).find(kStationShortName) != std::string::npos;
}

FrmSystem::FrmSystem(SystemOptionsView& view, SystemOptionsPorts ports)
    : view_(view)
    , ports_(std::move(ports))
{
}

FrmSystem::~FrmSystem()
{
    Form_Unload();
}

void FrmSystem::Form_Load()
{
    // Rows are added only when gModemConnected is not -1, gNetConnection is zero or less, and a
    // shell is given. Otherwise no row is added and both boxes stay false.
    const bool offline = gLink.gModemConnected != -1 && gLink.gNetConnection <= 0;
    if (offline && ports_.shell) {
        dvr_ = dvrAtOpen_ = shellIsStation(ports_.shell->appWin());
        sound_ = soundAtOpen_ = gStationConfig.soundEnabled == -1;
        // With no sound card the box starts clear while soundAtOpen_ keeps the stored option. A
        // stored -1 thus gives sound_ false against true, so OK stores 0.
        if (ports_.shell->isSoundCard() == 0) {
            sound_ = false; // the stored option stays what OK compares with
            soundCard_ = false;
        }
        view_.addRows(dvr_, sound_);
    }
    gMaster.gCtlPanelDialog = static_cast<int16_t>(gMaster.gCtlPanelDialog + kSystemDialogFlag);
    loaded_ = true;
}

void FrmSystem::ListSystem_ItemCheck(int row, bool checked)
{
    if (row == RowSound) {
        // A tick made without a sound card is undone at once and not recorded.
        if (checked && !soundCard_) {
            view_.setRowChecked(RowSound, false);
            return;
        }
        sound_ = checked;
    } else if (row == RowDvr) {
        dvr_ = checked;
    }
}

void FrmSystem::CmdOK_Click()
{
    if (stationMsgBoxTitled(stationText(536), MsgYesNo | MsgQuestion | MsgDefaultButton2, stationText(92))
        != MsgAnswerYes)
        return;
    // The options are stored first: nothing is applied or logged that the file does not hold.
    const StationConfig previous = gStationConfig;
    // Without a shell, the DVR box never counts as changed.
    const bool dvrChanged = dvr_ != dvrAtOpen_ && ports_.shell;
    const bool soundChanged = sound_ != soundAtOpen_;
    if (dvrChanged) gStationConfig.dvrMode = dvr_ ? -1 : 0;
    if (soundChanged) gStationConfig.soundEnabled = sound_ ? -1 : 0;
    if (!saveSettingsRecord(previous)) {
        stationMsgBoxText(547, MsgExclamation, { { "|1", "RUDAV.SYS" } });
        return;
    }
    if (dvrChanged) {
        // Ticking DVR locks the keys with 1 and makes the station's program the shell. Clearing it
        // unlocks with 0 and puts back kDefaultShell.
        const int32_t lock = dvr_ ? 1 : 0;
        const std::string shell
            = dvr_ ? processPaths()->programDir().string() + "\\NORVMON.EXE" : kDefaultShell;
        ports_.shell->ctrlAltDel(lock);
        ports_.shell->keys(lock);
        // Text 1667 is logged when an option is turned on and 1668 when it is turned off, with the
        // option's name in place of |1.
        logStationEvent(dvr_ ? 1667 : 1668, {}, { { "|1", stationText(90) } });
        ports_.shell->putAppWin(shell);
    }
    if (soundChanged) {
        logStationEvent(sound_ ? 1667 : 1668, {}, { { "|1", stationText(277) } });
        // The speaker panel is shown only when sound is now on and gMotionSoundOn is -1.
        showSpeakerPanel(sound_ && gMosaic.gMotionSoundOn == -1);
    }
    // A DVR change ends with the message, the application stop and exitWindows, instead of closing
    // the window.
    if (dvrChanged) {
        stationMsgBoxText(540, MsgCritical);
        if (ports_.stopApplication) ports_.stopApplication();
        ports_.shell->exitWindows(2);
        return;
    }
    view_.closeWindow();
}

void FrmSystem::CmdCancel_Click()
{
    view_.closeWindow();
}

void FrmSystem::Form_Unload()
{
    // loaded_ stops a second unload, such as the destructor's after a close, from subtracting the
    // flag twice.
    if (!loaded_) return;
    loaded_ = false;
    gMaster.gCtlPanelDialog = static_cast<int16_t>(gMaster.gCtlPanelDialog - kSystemDialogFlag);
}

} // namespace qz::station
