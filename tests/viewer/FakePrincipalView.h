// The main window's widgets as plain values, with memory draw targets for the picture boxes, and
// message boxes that the test answers.
#pragma once

#include "platform/draw/DrawTarget.h"
#include "viewer/MessageBoxes.h"
#include "viewer/PrincipalView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qz::test {

// The fakes stand in for the viewer's own interfaces.
using namespace qz::viewer;

class FakeMessages : public MessageBoxes {
public:
    // Records the text and an icon, then runs whileOpen, then always answers OK. Only a style
    // exactly equal to the Stop style is recorded as Stop; any other style, including one with
    // extra flags, is recorded as Information.
    int msgBox(const std::string& text, uint32_t style) override
    {
        shown.push_back({ text,
            style == messageBoxStyle(MessageIcon::Stop) ? MessageIcon::Stop : MessageIcon::Information });
        // The hook runs before the answer is returned, so a test can act while the caller is still
        // waiting on the box. It is skipped when empty.
        if (whileOpen) whileOpen();
        return MsgAnswerOk;
    }
    // One pair per msgBox call, in call order.
    std::vector<std::pair<std::string, MessageIcon>> shown;
    std::function<void()> whileOpen;
};

// One picture box as the window would hold it. The memory target stands in for its surface.
struct FakeBox {
    TwipRect rect;
    bool visible = false;
    bool enabled = false;
    uint32_t background = 0;
    int refreshes = 0;
    // The target starts at 1×1 and takes its real size only when setPictureBox is called.
    std::unique_ptr<MemoryDrawTarget> target = std::make_unique<MemoryDrawTarget>(1, 1);
};

class FakePrincipalView : public PrincipalView {
public:
    // Every slot is filled here, so pictureHandle, refreshPicture and box() work even before
    // setPictureBox. Otherwise they would dereference a null pointer.
    FakePrincipalView()
    {
        for (auto& b : boxes)
            b = std::make_unique<FakeBox>();
    }

    void setFolderEntries(const std::vector<std::string>& e, int s) override
    {
        entries = e;
        // Stored as given. selectedFolder stays −2 until this is first called.
        selectedFolder = s;
    }
    void setFolderDialogEnabled(bool e) override { folderDialogEnabled = e; }
    void showCalendar(const Calendar& c) override
    {
        calendarTitle = c.title();
        dayLabels = c.labels();
        ++calendarDraws;
    }
    // Any ticks from earlier rows are dropped. ticked gets one false per row, and cameraRowsTicked
    // returns whatever the test writes into it afterwards.
    void setCameraRows(const std::vector<std::string>& names) override
    {
        cameraRows = names;
        ticked.assign(names.size(), false);
    }
    std::vector<bool> cameraRowsTicked() const override { return ticked; }
    std::string startTimeText() const override { return startTime; }
    std::string endTimeText() const override { return endTime; }
    void focusStartTime() override { focus = "start"; }
    void focusEndTime() override { focus = "end"; }
    int recordingTypeOption() const override { return typeOption; }
    // A later call for the same panel overwrites the earlier one. The pair is (visible, enabled).
    void setPanel(Panel p, bool visible, bool enabled) override { panels[p] = { visible, enabled }; }
    void setBusy(bool b) override { busy = b; }
    // i indexes boxes without a check, so it must lie in 0 to kPictureBoxes − 1.
    void setPictureBox(int i, const TwipRect& r, bool visible, bool enabled, uint32_t background) override
    {
        FakeBox& b = *boxes[static_cast<size_t>(i)];
        b.rect = r;
        b.visible = visible;
        b.enabled = enabled;
        b.background = background;
        // As the window: the new back colour empties the picture, whatever it held before.
        b.target->target().setBackground(background);
        // The background is set before the fill, so the fill uses the new colour. Each twip size
        // is truncated to whole pixels.
        b.target->target().resize(twipsToPixelsTruncated(r.width), twipsToPixelsTruncated(r.height));
        b.target->target().fill();
    }
    // Only the flags change. The rect, the background and whatever was drawn stay as they were.
    void hidePictureBox(int i) override
    {
        boxes[static_cast<size_t>(i)]->visible = false;
        boxes[static_cast<size_t>(i)]->enabled = false;
    }
    // This is the handle of the same memory target that box(i) returns.
    QZ_HWND pictureHandle(int i) const override { return boxes[static_cast<size_t>(i)]->target->handle(); }
    void refreshPicture(int i) override { ++boxes[static_cast<size_t>(i)]->refreshes; }
    QZ_HWND zoomPreviewHandle() const override { return preview.handle(); }
    // Nothing to record. The preview stays at the fixed 176×132 of its declaration.
    void refreshZoomPreview() override { }
    void setSelectionFrame(const TwipRect* r) override
    {
        // A null pointer clears the frame. Otherwise a copy is kept, so the caller's rect need not
        // outlive the call.
        selectionFrame = r ? std::optional<TwipRect>(*r) : std::nullopt;
    }
    void setPositionText(const std::string& t) override { positionText = t; }
    void setScrollEnabled(bool e) override { scrollEnabled = e; }
    void setScrollRange(int32_t lo, int32_t hi) override { scrollMin = lo, scrollMax = hi; }
    void setScrollValue(int32_t v) override { scrollValue = v; }
    void setScrollSelection(int32_t l) override { scrollSelection = l; }
    void setSpeedButtonsEnabled(bool e) override { speedButtonsEnabled = e; }
    void setAccelerationButtonsEnabled(bool e) override { accelerationButtonsEnabled = e; }
    void setPlaybackToolTips() override { ++toolTipsSet; }
    void showTransportButtons(const TransportButtons& b) override { transport = b; }
    // Only records the request. No timer ever fires here.
    void setPlayTimer(bool e, uint32_t ms) override { timerOn = e, timerInterval = ms; }
    void setSpeedCaption(const std::string& c) override { speedCaption = c; }
    void setAccelerationText(const std::string& t) override { accelerationText = t; }
    void setAdjustPanelEnabled(bool e) override
    {
        adjustPanelEnabled = e;
        // Counts only the calls that disable the panel: !e adds 1 for false and 0 for true.
        filterPanelCleared += !e;
    }
    void setFilterControls(const FilterControls& c) override { filterControls = c; }
    void setFilterText(FilterSlider s, const std::string& t) override
    {
        // The slider's value is the index into the three-slot filterTexts, so it must be 0, 1 or
        // 2.
        filterTexts[static_cast<size_t>(s)] = t;
    }
    void setZoomControls(const ZoomControls& z) override { zoom = z; }
    // Both setters change one field of the last ZoomControls and keep its other fields.
    void setZoomFrame(const ZoomRect& r) override { zoom.frame = r; }
    void setZoomText(const std::string& t) override { zoom.text = t; }
    std::optional<std::string> chooseSaveFile(const SaveFileDialog& d) override
    {
        saveDialogs.push_back(d);
        // Every dialog is kept in order. The answer is saveAnswer, which is empty unless the test
        // sets it.
        return saveAnswer;
    }
    void showExportAvi() override
    {
        ++exportAviShown;
        // Counted before the hook runs, so the hook already sees the new count.
        if (whileExportAvi) whileExportAvi();
    }
    void showAbout() override { ++aboutShown; }

    DrawTarget& box(int i) { return boxes[static_cast<size_t>(i)]->target->target(); }

    std::vector<std::string> entries;
    int selectedFolder = -2;
    bool folderDialogEnabled = true;
    std::string calendarTitle;
    std::array<DayLabel, kDayLabels> dayLabels {};
    int calendarDraws = 0;
    std::vector<std::string> cameraRows;
    std::vector<bool> ticked;
    // These are the texts that startTimeText and endTimeText return until the test changes them.
    std::string startTime = "00:00:00", endTime = "23:59:59";
    std::string focus;
    int typeOption = 0;
    std::map<Panel, std::pair<bool, bool>> panels;
    bool busy = false;
    std::array<std::unique_ptr<FakeBox>, kPictureBoxes> boxes;
    MemoryDrawTarget preview { 176, 132 };
    std::optional<TwipRect> selectionFrame;
    std::string positionText;
    bool scrollEnabled = false;
    int32_t scrollMin = 0, scrollMax = 0, scrollValue = 0, scrollSelection = 0;
    bool speedButtonsEnabled = true, accelerationButtonsEnabled = true;
    int toolTipsSet = 0;
    TransportButtons transport;
    bool timerOn = false;
    uint32_t timerInterval = 0;
    std::string speedCaption, accelerationText;
    int filterPanelCleared = 0;
    bool adjustPanelEnabled = false;
    FilterControls filterControls;
    std::array<std::string, 3> filterTexts;
    ZoomControls zoom;
    std::vector<SaveFileDialog> saveDialogs;
    std::optional<std::string> saveAnswer;
    int exportAviShown = 0;
    std::function<void()> whileExportAvi;
    int aboutShown = 0;
};

} // namespace qz::test
