/*
 * Edits a working copy of the stored disk settings against the drives present now. Form_Activate
 * builds one row per usable drive, up to kDiskRows, and pairs each row with the unit of the same
 * index. Later row events act on current_, the row last selected or checked, whose unit the slider
 * and alert controls edit. Checking a row claims its unit through qzSelectDrive, and configured =
 * 1 blocks any second check until that unit is unchecked. CmdOK_Click validates the current unit's
 * alert, copies the working units into gStationConfig, saves, logs the units that changed and
 * updates the disk panel.
 */
#include "station/windows/disk/FrmCfgDisk.h"

#include "platform/paths/Cp1252.h"
#include "shared/Cp1252.h"
#include "shared/Format.h"
#include "shared/TextField.h"
#include "station/core/EventLog.h"
#include "station/core/StationFile.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"

#include <algorithm>

namespace qz::inline station {

namespace {

// Only these drive kinds get a row; any other kind is skipped.
bool recordsOn(DriveKind kind)
{
    return kind == DriveKind::Removable || kind == DriveKind::Fixed || kind == DriveKind::Remote
        || kind == DriveKind::RamDisk;
}

std::string upperUtf8(const std::string& text)
{
    // Upper-casing runs on the Cp1252 form of the text, and the result goes back to UTF-8.
    return cp1252ToUtf8(cp1252::toUpper(utf8ToCp1252(text)));
}

std::string letterOf(const std::string& drive)
{
    // Takes the first byte only: "D:" gives "D", and an empty drive gives an empty letter.
    return drive.empty() ? std::string {} : cp1252ToUtf8(drive.substr(0, 1));
}

} // namespace

std::string usagePercentText(double percent)
{
    // Appends "%" to the text from oneDecimalText, as in "20,0%" for 20.0.
    return oneDecimalText(percent) + "%";
}

FrmCfgDisk::FrmCfgDisk(DiskView& view, DiskPorts ports)
    : view_(view)
    , ports_(std::move(ports))
{
}

std::string FrmCfgDisk::usageText(int row, uint8_t reserve) const
{
    const auto percent
        = ports_.usage ? ports_.usage(rows_[static_cast<std::size_t>(row - 1)].drive, reserve) : std::nullopt;
    return percent ? usagePercentText(*percent) : std::string(" ");
}

void FrmCfgDisk::Form_Activate()
{
    if (activated_) return;
    activated_ = true;
    view_.setBusy(true);
    // Edits go to this copy; gStationConfig changes only in CmdOK_Click.
    work_ = gStationConfig.disk;

    std::vector<DriveEntry> drives = ports_.drives ? ports_.drives() : std::vector<DriveEntry> {};
    for (const DriveEntry& d : drives) {
        if (static_cast<int>(rows_.size()) >= kDiskRows) break;
        // Skipped drives take no row, so row positions, and the units paired with them, count only
        // listed drives.
        if (!recordsOn(d.kind) || d.letter == 'A' || d.letter == 'B') continue;
        const std::string drive = std::string(1, d.letter) + ":";
        const int n = static_cast<int>(rows_.size()) + 1;
        const std::size_t u = static_cast<std::size_t>(n - 1);
        rows_.push_back({ drive, ports_.capacity ? ports_.capacity(drive) : 0, false });

        // A unit whose drive is no longer at this position loses its settings.
        if (work_.selected[u] == -1 && trimField(work_.drive[u]) != drive) {
            // For example, unit 2 saved for "E:" while the second row is now "F:" is unselected
            // here; configured is recomputed after the loop.
            work_.selected[u] = 0;
            work_.configured = 0;
        }
        const bool checked = work_.selected[u] == -1;
        rows_.back().checked = checked;
        DiskRowTexts texts { upperUtf8(d.label.empty() ? drive : drive + " [" + d.label + "]"),
            qzFormatBytes(static_cast<double>(rows_.back().capacity)), " ", " " };
        view_.addRow(texts, checked);
        // A checked row becomes current and loads the slider and alert controls; if several units
        // are checked, the last one becomes current.
        if (checked) {
            view_.selectRow(n);
            qzSelectDrive(true, n);
        }
        if (work_.selected[u] == -1)
            view_.setRowUse(
                n, std::to_string(work_.reservePercent[u]) + "%", usageText(n, work_.reservePercent[u]));
        else
            view_.setRowUse(n, " ", " ");
    }
    // A unit beyond today's rows cannot be shown or unchecked: it is taken out of use, and
    // "configured" says whether any unit is left in use, so that no stale mark refuses every check.
    bool inUse = false;
    for (std::size_t u = 0; u < static_cast<std::size_t>(DiskUnitConfig::kUnits); ++u) {
        if (u >= rows_.size() && work_.selected[u] == -1) work_.selected[u] = 0;
        inUse = inUse || work_.selected[u] == -1;
    }
    // Recomputed from every unit, whatever the loop above set it to.
    work_.configured = inUse ? 1 : 0;
    view_.setBusy(false);
}

void FrmCfgDisk::qzSelectDrive(bool checked, int row)
{
    // Out-of-range rows change nothing, not even current_.
    if (row < 1 || row > rowCount()) return;
    current_ = row;
    const std::size_t u = static_cast<std::size_t>(row - 1);
    if (checked) {
        if (work_.selected[u] != -1) {
            work_.configured = 1;
            work_.drive[u] = rows_[u].drive;
            work_.selected[u] = -1;
        }
        slider_ = work_.reservePercent[u];
        view_.setSlider(slider_, kMinReservePercent, true);
        // Scroll clamps the value, so a stored reserve below 10, such as 0, becomes 10 and is
        // written back to the unit.
        SliderReserve_Scroll(slider_);
        SliderReserve_Release();
        // Writes the unit's own alert flag back and enables the percent box only when the flag is
        // on.
        ChkAlert_Click(work_.alertEnabled[u] == 1);
        view_.setAlertText(std::to_string(work_.alertPercent[u]));
    } else {
        view_.setRowUse(row, " ", " ");
        view_.setFrameCaption({});
        slider_ = 0;
        view_.setSlider(0, 0, false);
        view_.setAlert(work_.alertEnabled[u] == 1, false, false);
        // Only a unit that was in use releases the block: configured goes back to 0 and another
        // row can be checked.
        if (work_.selected[u] == -1) {
            work_.configured = 0;
            work_.drive[u].clear();
            work_.selected[u] = 0;
        }
    }
}

void FrmCfgDisk::ListDisk_ItemCheck(int row, bool checked)
{
    if (row < 1 || row > rowCount()) return;
    Row& r = rows_[static_cast<std::size_t>(row - 1)];
    // One drive at a time.
    if (work_.configured == 1 && checked) {
        r.checked = false;
        view_.setRowChecked(row, false);
        return;
    }
    view_.selectRow(row);
    // A drive measured at 0 bytes cannot be checked; the row still becomes current, in the
    // unchecked state.
    if (checked && r.capacity == 0) {
        checked = false;
        view_.setRowChecked(row, false);
    }
    r.checked = checked;
    qzSelectDrive(checked, row);
}

void FrmCfgDisk::ListDisk_ItemClick(int row)
{
    if (row < 1 || row > rowCount()) return;
    qzSelectDrive(rows_[static_cast<std::size_t>(row - 1)].checked, row);
}

void FrmCfgDisk::SliderReserve_Scroll(int value)
{
    if (current_ == 0) return;
    // For example, 5 becomes 10 and 120 becomes 100.
    value = std::clamp(value, kMinReservePercent, 100);
    slider_ = value;
    const std::size_t u = static_cast<std::size_t>(current_ - 1);
    view_.setSlider(value, value, true);
    view_.setFrameCaption(
        stationText(44, { { "|1", qzFormatBytes(static_cast<double>(rows_[u].capacity) * value / 100.0) } }));
    work_.reservePercent[u] = static_cast<uint8_t>(value);
}

void FrmCfgDisk::SliderReserve_Release()
{
    if (current_ == 0) return;
    // The usage cell is refreshed only on release, so a drag does not measure the drive at every
    // step.
    view_.setRowUse(
        current_, std::to_string(slider_) + "%", usageText(current_, static_cast<uint8_t>(slider_)));
}

void FrmCfgDisk::ChkAlert_Click(bool checked)
{
    if (current_ == 0) return;
    work_.alertEnabled[static_cast<std::size_t>(current_ - 1)] = checked ? 1 : 0;
    view_.setAlert(checked, true, checked);
}

void FrmCfgDisk::TxtAlert_Change(const std::string& text)
{
    if (current_ == 0) return;
    int value = 0;
    for (char c : text) {
        // Reads leading digits only and caps the value at 255 so the uint8_t cannot wrap: "9x"
        // gives 9, "" or "x" gives 0, and "999" gives 255.
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), 255);
    }
    work_.alertPercent[static_cast<std::size_t>(current_ - 1)] = static_cast<uint8_t>(value);
}

void FrmCfgDisk::CmdOK_Click()
{
    // Without a current row there is no threshold to check: the rest is saved as it stands.
    if (current_ > 0) {
        const uint8_t alert = work_.alertPercent[static_cast<std::size_t>(current_ - 1)];
        // Only 1 to 99 is accepted. 0, and 100 or more, show message 515 and focus the box, and
        // nothing is saved.
        if (alert == 0 || alert >= 100) {
            stationMsgBoxText(515, MsgExclamation);
            view_.focusAlertBox();
            return;
        }
    }
    // Copied before gStationConfig changes, so each unit is compared with what was stored; the
    // copy is also what saveSettingsRecord receives.
    const StationConfig previous = gStationConfig;
    const DiskUnitConfig& stored = previous.disk;
    std::vector<std::string> lines;
    for (std::size_t u = 0; u < static_cast<std::size_t>(DiskUnitConfig::kUnits); ++u) {
        const bool differs = work_.reservePercent[u] != stored.reservePercent[u]
            || work_.selected[u] != stored.selected[u] || work_.drive[u] != stored.drive[u]
            || work_.alertEnabled[u] != stored.alertEnabled[u]
            || work_.alertPercent[u] != stored.alertPercent[u];
        if (!differs) continue;
        // A unit in use logs message 1628 with its letter, reserve and alert; any other changed
        // unit logs 1629 with the letter it held before.
        if (work_.selected[u] == -1)
            lines.push_back(stationText(1628,
                { { "|1", letterOf(work_.drive[u]) }, { "|2", std::to_string(work_.reservePercent[u]) },
                    { "|3", std::to_string(work_.alertPercent[u]) } }));
        else
            lines.push_back(stationText(1629, { { "|1", letterOf(stored.drive[u]) } }));
    }
    gStationConfig.disk = work_;
    if (!saveSettingsRecord(previous)) {
        stationMsgBoxText(547, MsgExclamation, { { "|1", "RUDAV.SYS" } });
        return;
    }
    // The log is written only after the save succeeds. On failure, message 547 names RUDAV.SYS and
    // the dialog stays open.
    for (const std::string& line : lines)
        qzAccessEventLog(EventLogAppend, line, {});

    std::string panel;
    if (current_ > 0) {
        const std::size_t u = static_cast<std::size_t>(current_ - 1);
        if (work_.selected[u] == -1) {
            const auto percent
                = ports_.usage ? ports_.usage(work_.drive[u], work_.reservePercent[u]) : std::nullopt;
            // Usage that cannot be measured shows as 0. With no current row, or a current row not
            // in use, the panel gets an empty text.
            panel = diskPanelText(work_.drive[u], percent.value_or(0));
        }
    }
    if (ports_.setDiskPanel) ports_.setDiskPanel(panel);
    view_.closeWindow();
}

void FrmCfgDisk::CmdCancel_Click()
{
    view_.closeWindow();
}

} // namespace qz::station
