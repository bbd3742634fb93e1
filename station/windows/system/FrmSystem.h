// FrmSystem: the station's two system options, the DVR function (the station as the session's
// shell, Ctrl+Alt+Del and the system keys locked) and the sound alert. OK applies the options
// whose check boxes changed, logs and saves them, and restarts the computer when the DVR
// function changed. SystemOptionsView is the window; SystemShell the system-utility routines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qz::inline station {

constexpr int16_t kSystemDialogFlag = 1792; // added to gCtlPanelDialog while open

enum SystemOptionRow : int { RowDvr = 0, RowSound = 1 };

class SystemOptionsView {
public:
    virtual ~SystemOptionsView() = default;
    // Adds the two rows, checked or not.
    virtual void addRows(bool dvr, bool sound) = 0;
    virtual void setRowChecked(int row, bool checked) = 0;
    virtual void closeWindow() = 0;
};

// The qzMSC32 routines of the options.
class SystemShell {
public:
    virtual ~SystemShell() = default;
    virtual std::string appWin() = 0; // _qzGetAppWin_Msc
    virtual void putAppWin(const std::string& program) = 0; // _qzPutAppWin_Msc
    virtual void ctrlAltDel(int32_t lock) = 0; // _qzCtrlAltDel_Msc
    virtual void keys(int32_t lock) = 0; // _qzKeys_Msc
    virtual int16_t isSoundCard() = 0; // _qzIsSoundCard_Msc
    virtual void exitWindows(int32_t how) = 0; // _qzExitWindows_Msc
};

struct SystemOptionsPorts {
    SystemShell* shell = nullptr;
    std::function<void()> stopApplication; // FrmMaster.qzStopApplication
};

class FrmSystem {
public:
    FrmSystem(SystemOptionsView& view, SystemOptionsPorts ports);
    ~FrmSystem();
    FrmSystem(const FrmSystem&) = delete;
    FrmSystem& operator=(const FrmSystem&) = delete;

    void Form_Load();
    // The user checked or cleared a row's box.
    void ListSystem_ItemCheck(int row, bool checked);
    void CmdOK_Click();
    void CmdCancel_Click();
    void Form_Unload();

    bool checked(int row) const { return row == RowDvr ? dvr_ : sound_; }

private:
    SystemOptionsView& view_;
    SystemOptionsPorts ports_;
    bool dvr_ = false, sound_ = false; // the boxes now
    bool dvrAtOpen_ = false, soundAtOpen_ = false;
    bool soundCard_ = true;
    bool loaded_ = false;
};

// Whether the session's shell program names the station (its short name, upper-cased).
bool shellIsStation(const std::string& shellProgram);

} // namespace qz::station
