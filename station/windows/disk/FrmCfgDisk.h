// FrmCfgDisk: the disk settings. One row per recording drive; the unit at a row's position holds
// that drive's settings: whether it records, the reserve (10 % to 100 % of the drive) and the
// space alert. One drive records at a time. OK checks the alert threshold, logs each unit that
// changed, saves and refreshes the "Disk" panel. DiskView is the window.
#pragma once

#include "platform/sysutil/DriveList.h"
#include "station/core/StationConfig.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::inline station {

constexpr int kDiskRows = 10;
constexpr int kMinReservePercent = 10;

struct DiskRowTexts {
    std::string drive; // "C: [LABEL]"
    std::string capacity;
    std::string reserved; // "50%" or " "
    std::string used; // "20,0%" or " "
};

class DiskView {
public:
    virtual ~DiskView() = default;
    virtual void setBusy(bool busy) = 0; // the hourglass
    virtual void addRow(const DiskRowTexts& texts, bool checked) = 0; // rows count from 1
    virtual void setRowChecked(int row, bool checked) = 0;
    virtual void setRowUse(int row, const std::string& reserved, const std::string& used) = 0;
    virtual void selectRow(int row) = 0;
    virtual void setFrameCaption(const std::string& text) = 0;
    // Value, selected range 0..selection, enabled.
    virtual void setSlider(int value, int selection, bool enabled) = 0;
    virtual void setAlert(bool checked, bool checkEnabled, bool boxEnabled) = 0;
    virtual void setAlertText(const std::string& text) = 0;
    virtual void focusAlertBox() = 0;
    virtual void closeWindow() = 0;
};

struct DiskPorts {
    std::function<std::vector<DriveEntry>()> drives; // the system's drives in order
    std::function<int64_t(const std::string& drive)> capacity; // bytes of "C:"; 0 unmeasurable
    // qzGetDiskUsagePercent; nothing when it cannot be measured.
    std::function<std::optional<double>(const std::string& drive, uint8_t reservePercent)> usage;
    std::function<void(const std::string& text)> setDiskPanel; // the main window's "Disk" panel
};

class FrmCfgDisk {
public:
    FrmCfgDisk(DiskView& view, DiskPorts ports);

    // The first show: the list and the working copy.
    void Form_Activate();
    void qzSelectDrive(bool checked, int row);
    // The user clicked a row's check box (its state is now `checked`), or the row itself.
    void ListDisk_ItemCheck(int row, bool checked);
    void ListDisk_ItemClick(int row);
    void SliderReserve_Scroll(int value);
    void SliderReserve_Release();
    void ChkAlert_Click(bool checked);
    void TxtAlert_Change(const std::string& text);
    void CmdOK_Click();
    void CmdCancel_Click();

    const DiskUnitConfig& working() const { return work_; }
    int currentRow() const { return current_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

private:
    struct Row {
        std::string drive; // "C:"
        int64_t capacity = 0;
        bool checked = false;
    };
    std::string usageText(int row, uint8_t reserve) const;

    DiskView& view_;
    DiskPorts ports_;
    DiskUnitConfig work_;
    std::vector<Row> rows_;
    int current_ = 0;
    int slider_ = 0;
    bool activated_ = false;
};

// Use of a reserve in percent with one decimal, and "%": "20,0%".
std::string usagePercentText(double percent);

} // namespace qz::station
