// The disk settings' logic over a fake drive table, on a real RUDAV.SYS in a temporary folder.
#include "station/windows/disk/FrmCfgDisk.h"
#include "station/StationFakes.h"
#include "station/core/StationFile.h"

#include <map>

namespace qz::test {
namespace {

// One binary gigabyte, 2^30 bytes; capacities and the fake folder size are in these units, so 100
// * kGB shows as "100 GB".
constexpr int64_t kGB = int64_t(1) << 30;

// Records the dialog's view calls so each test can read back what was shown last; busy keeps every
// call in order.
class RecordingDiskView : public DiskView {
public:
    struct RowState {
        DiskRowTexts texts;
        bool checked = false;
    };
    void setBusy(bool b) override { busy.push_back(b); }
    void addRow(const DiskRowTexts& texts, bool checked) override { rows.push_back({ texts, checked }); }
    // Row numbers from the dialog start at 1; at() throws std::out_of_range for a row never added,
    // and the test fails on the exception.
    void setRowChecked(int row, bool checked) override { rows.at(row - 1).checked = checked; }
    void setRowUse(int row, const std::string& reserved, const std::string& used) override
    {
        rows.at(row - 1).texts.reserved = reserved;
        rows.at(row - 1).texts.used = used;
    }
    void selectRow(int row) override { selected = row; }
    void setFrameCaption(const std::string& text) override { caption = text; }
    // The value, the selection and the enabled flag are kept as slider, selection and
    // sliderEnabled.
    void setSlider(int v, int s, bool e) override
    {
        slider = v;
        selection = s;
        sliderEnabled = e;
    }
    // The three flags are kept as alertChecked, alertEnabled and alertBoxEnabled.
    void setAlert(bool c, bool ce, bool be) override
    {
        alertChecked = c;
        alertEnabled = ce;
        alertBoxEnabled = be;
    }
    void setAlertText(const std::string& text) override { alertText = text; }
    // Counts focus requests: the threshold test expects exactly one for each refused OK.
    void focusAlertBox() override { ++alertFocus; }
    void closeWindow() override { closed = true; }

    std::vector<bool> busy;
    std::vector<RowState> rows;
    int selected = 0;
    std::string caption, alertText;
    // -1 tells that setSlider was never called.
    int slider = -1, selection = -1, alertFocus = 0;
    bool sliderEnabled = false, alertChecked = false, alertEnabled = false, alertBoxEnabled = false,
         closed = false;
};

class DiskSettingsTest : public StationTest {
protected:
    // Each test starts from the default configuration, both in gStationConfig and in the stored
    // file, so loadStationConfig afterwards reads only what the dialog saved.
    DiskSettingsTest()
    {
        gStationConfig = defaultStationConfig();
        saveStationConfig();
    }
    // The lambdas capture this, so a test that edits drives or capacity after calling ports() is
    // still seen by the dialog.
    DiskPorts ports()
    {
        return {
            .drives = [this] { return drives; },
            .capacity = [this](const std::string& d) { return capacity.count(d) ? capacity[d] : 0; },
            // An image folder of 10 GB on every drive.
            .usage = [this](const std::string& d, uint8_t reserve) -> std::optional<double> {
                // Usage is the 10 GB folder as a percentage of the reserved room: C: at 50% gives
                // 50 GB of room and 10 / 50 * 100 = 20.0; at 10% it gives 100.0; E: at 30% gives
                // 15 GB and 66.7. capacity[d] inserts a zero entry for an unknown drive.
                const double room = double(capacity[d]) * reserve / 100.0;
                // No capacity or no reserve leaves no room, which the dialog gets as no value.
                if (room <= 0) return std::nullopt;
                return 10.0 * kGB / room * 100.0;
            },
            .setDiskPanel = [this](const std::string& text) { panel = text; },
        };
    }
    // Units are numbered from 1; -1 in selected marks the unit as in use, which the tests also
    // expect after a save. The result is saved so the stored file matches gStationConfig.
    void configure(int unit, const std::string& drive, uint8_t reserve)
    {
        DiskUnitConfig& disk = gStationConfig.disk;
        disk.configured = 1;
        disk.selected[unit - 1] = -1;
        disk.drive[unit - 1] = drive;
        disk.reservePercent[unit - 1] = reserve;
        saveStationConfig();
    }
    // Reads the event log file numbered by the configuration's current logIndex.
    std::string log() const { return readFile(eventLogPath(gStationConfig.logIndex)); }

    // Six drives of each kind; only C: has a label, shown upper-cased as "C: [SISTEMA]". The
    // listed rows are C:, E: and F:, in that order.
    std::vector<DriveEntry> drives { { 'A', DriveKind::Removable, {} }, { 'C', DriveKind::Fixed, "sistema" },
        { 'D', DriveKind::CdRom, {} }, { 'E', DriveKind::Fixed, {} }, { 'F', DriveKind::Remote, {} },
        { 'G', DriveKind::NoRootDir, {} } };
    // Only C: and E: have a size; F: gets 0 and is shown as "0 bytes".
    std::map<std::string, int64_t> capacity { { "C:", 100 * kGB }, { "E:", 50 * kGB } };
    // A value the dialog never writes, so a test can tell setDiskPanel was not called.
    std::string panel = "unchanged";
    RecordingDiskView view;
};

TEST_F(DiskSettingsTest, RowsListTheRecordableDrivesWithTheStoredUnitsUse)
{
    configure(1, "C:", 50);
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    ASSERT_EQ(view.rows.size(), 3u); // A:, the CD-ROM and the missing folder are left out
    EXPECT_EQ(view.rows[0].texts.drive, "C: [SISTEMA]");
    EXPECT_EQ(view.rows[0].texts.capacity, "100 GB");
    EXPECT_EQ(view.rows[0].texts.reserved, "50%");
    EXPECT_EQ(view.rows[0].texts.used, "20,0%");
    EXPECT_TRUE(view.rows[0].checked);
    EXPECT_EQ(view.rows[1].texts.drive, "E:");
    // E: is not in use, so its reserve and use cells hold a single space.
    EXPECT_EQ(view.rows[1].texts.reserved, " ");
    EXPECT_EQ(view.rows[1].texts.used, " ");
    EXPECT_EQ(view.rows[2].texts.capacity, "0 bytes");
    // The checked row is current, its settings shown.
    EXPECT_EQ(dialog.currentRow(), 1);
    EXPECT_EQ(view.slider, 50);
    EXPECT_TRUE(view.sliderEnabled);
    // 100 GB at a 50% reserve gives 50 GB.
    EXPECT_EQ(view.caption, "O sistema poder\u00E1 usar at\u00E9 ( 50, GB )");
    EXPECT_EQ(view.alertText, "90");
    // The busy state is set on while the drives are read and off afterwards.
    EXPECT_EQ(view.busy, (std::vector<bool> { true, false }));
}

TEST_F(DiskSettingsTest, TheReserveIsRaisedToTenAndShownInTheRowOnRelease)
{
    configure(1, "C:", 50);
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    // 5 lies below the minimum of 10, so the reserve is raised to 10.
    dialog.SliderReserve_Scroll(5);
    EXPECT_EQ(view.slider, 10);
    EXPECT_EQ(view.selection, 10);
    EXPECT_EQ(view.caption, "O sistema poder\u00E1 usar at\u00E9 ( 10, GB )");
    EXPECT_EQ(dialog.working().reservePercent[0], 10);
    // The row's cells change only on release: 10 GB of room for the 10 GB folder is 100.0%.
    dialog.SliderReserve_Release();
    EXPECT_EQ(view.rows[0].texts.reserved, "10%");
    EXPECT_EQ(view.rows[0].texts.used, "100,0%");
}

TEST_F(DiskSettingsTest, OneDriveAtATimeAndTheChangeIsLoggedInUnitOrder)
{
    configure(1, "C:", 50);
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    // Row 2 is refused while unit 1 (C:) is in use, and its unit stays out of use.
    dialog.ListDisk_ItemCheck(2, true);
    EXPECT_FALSE(view.rows[1].checked); // C: records: E: is refused
    EXPECT_EQ(dialog.working().selected[1], 0);

    // With no unit in use the slider is disabled and the caption cleared.
    dialog.ListDisk_ItemCheck(1, false);
    EXPECT_FALSE(view.sliderEnabled);
    EXPECT_EQ(view.caption, "");
    dialog.ListDisk_ItemCheck(2, true);
    EXPECT_EQ(dialog.working().drive[1], "E:");
    dialog.SliderReserve_Scroll(30);
    dialog.CmdOK_Click();
    EXPECT_TRUE(view.closed);

    const std::string text = log();
    // Taking unit 1 out of use must be logged before unit 2 is put in use.
    const auto off = text.find("Desativou unidade:C");
    const auto on = text.find("Ativou unidade:E reserva(30%) alerta(90%)");
    ASSERT_NE(off, std::string::npos) << text;
    ASSERT_NE(on, std::string::npos) << text;
    EXPECT_LT(off, on);
    loadStationConfig();
    EXPECT_EQ(gStationConfig.disk.selected[0], 0);
    EXPECT_EQ(gStationConfig.disk.selected[1], -1);
    EXPECT_EQ(gStationConfig.disk.drive[1], "E:");
    EXPECT_EQ(gStationConfig.disk.configured, 1);
    // E: at 30% has 15 GB of room; 10 / 15 gives 66,7%.
    EXPECT_EQ(panel, "Disco E: (66,7%)");
}

TEST_F(DiskSettingsTest, AThresholdOutsideOneTo99IsRefused)
{
    configure(1, "C:", 50);
    for (const char* typed : { "0", "", "00" }) {
        // A fresh view for each typed value, so the focus count starts from zero.
        RecordingDiskView v;
        FrmCfgDisk dialog(v, ports());
        dialog.Form_Activate();
        dialog.TxtAlert_Change(typed);
        dialog.CmdOK_Click();
        EXPECT_FALSE(v.closed) << typed;
        EXPECT_EQ(v.alertFocus, 1);
        EXPECT_EQ(boxes.shown.back().text, "Valor inv\u00E1lido.");
    }
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    // 99 is the highest threshold accepted.
    dialog.TxtAlert_Change("99");
    dialog.CmdOK_Click();
    EXPECT_TRUE(view.closed);
}

TEST_F(DiskSettingsTest, StoredUnitsThatNoLongerMatchTheirRowAreTakenOutOfUse)
{
    // Unit 1 was D: (now a CD-ROM, so row 1 is C:); unit 7 lies beyond today's three rows.
    configure(1, "D:", 50);
    // Unit 7 has no row, since there are only three.
    configure(7, "K:", 40);
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    // Unit 1 holds D:, which no longer matches row 1 (C:), so the row stays unchecked and the unit
    // is dropped.
    EXPECT_FALSE(view.rows[0].checked);
    EXPECT_EQ(dialog.working().selected[0], 0);
    EXPECT_EQ(dialog.working().selected[6], 0);
    // configured falls to 0 once no unit is left in use.
    EXPECT_EQ(dialog.working().configured, 0);
    // Nothing is left blocking a check.
    dialog.ListDisk_ItemCheck(2, true);
    EXPECT_EQ(dialog.working().selected[1], -1);
    // A drive that cannot be measured cannot be checked.
    dialog.ListDisk_ItemCheck(2, false);
    // Row 3 is F:, which has no capacity and so no usage value; the check is refused.
    dialog.ListDisk_ItemCheck(3, true);
    EXPECT_FALSE(view.rows[2].checked);
    EXPECT_EQ(dialog.working().selected[2], 0);
}

TEST_F(DiskSettingsTest, OkWithoutACurrentRowSavesWithoutAThresholdAndEmptiesThePanel)
{
    // Nothing is configured here, so no row is current and the alert controls stay disabled.
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    EXPECT_EQ(dialog.currentRow(), 0);
    EXPECT_FALSE(view.alertEnabled);
    dialog.CmdOK_Click();
    EXPECT_TRUE(view.closed);
    EXPECT_EQ(panel, "");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DiskSettingsTest, AFailedSaveIsToldAndLeavesTheStoredSettings)
{
    configure(1, "C:", 50);
    FrmCfgDisk dialog(view, ports());
    dialog.Form_Activate();
    dialog.SliderReserve_Scroll(70);
    // A directory under the name RUDAV.SYS.tmp makes the save fail.
    std::filesystem::create_directory(systemDir() / "RUDAV.SYS.tmp");
    dialog.CmdOK_Click();
    EXPECT_FALSE(view.closed);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Erro na grava\u00E7\u00E3o do arquivo: RUDAV.SYS");
    // gStationConfig keeps the stored 50%, not the 70% set on the slider; nothing is logged and
    // the panel is left alone.
    EXPECT_EQ(gStationConfig.disk.reservePercent[0], 50);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(panel, "unchanged");
}

} // namespace
} // namespace qz::test
