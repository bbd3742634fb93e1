// What the logic of the viewer's main window asks of its widgets. The Qt window implements it;
// tests implement it with plain values and memory draw targets.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "viewer/PictureLayout.h"
#include "viewer/Playback.h"
#include "viewer/ViewSettings.h"
#include "viewer/qzCalendario.h"

#include <optional>
#include <string>
#include <vector>

namespace qz::viewer {

// The panels of the window.
enum class Panel { FolderBar, Search, Result1, Result2, PlaybackBar };

enum class FilterSlider { Brightness = 0, Contrast = 1, Saturation = 2 };

struct FilterControls {
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    bool sharpen = false;
    bool despeckle = false;
    bool operator==(const FilterControls&) const = default;
};

// The zoom part of the panel: ChkZoom, PctImagem_Zoom (cleared when disabled), ShpZoom (hidden
// without a frame), SliderZoom and TxtZoom.
struct ZoomControls {
    bool checked = false;
    bool previewEnabled = false;
    std::optional<ZoomRect> frame;
    int sliderValue = 30;
    bool sliderEnabled = false;
    std::string text = "0";
    bool operator==(const ZoomControls&) const = default;
};

// A save dialog: title, proposed file name, filter ("JPG (*.jpg)|*.jpg"), start folder; it asks
// before replacing a file.
struct SaveFileDialog {
    std::string title;
    std::string fileName;
    std::string filter;
    std::string startFolder;
};

class PrincipalView {
public:
    virtual ~PrincipalView() = default;

    // Folder bar: the entries of CmbPastaImagem (display texts) and the one selected, set
    // without running the selection handler; the folder dialog button.
    virtual void setFolderEntries(const std::vector<std::string>& entries, int selected) = 0;
    virtual void setFolderDialogEnabled(bool enabled) = 0;

    virtual void showCalendar(const Calendar& calendar) = 0;

    // Camera list: one unticked row per name; which rows are ticked.
    virtual void setCameraRows(const std::vector<std::string>& names) = 0;
    virtual std::vector<bool> cameraRowsTicked() const = 0;

    // Search boxes and options.
    virtual std::string startTimeText() const = 0;
    virtual std::string endTimeText() const = 0;
    virtual void focusStartTime() = 0;
    virtual void focusEndTime() = 0;
    virtual int recordingTypeOption() const = 0; // 0 or 1

    virtual void setPanel(Panel panel, bool visible, bool enabled) = 0;
    virtual void setBusy(bool busy) = 0;

    // Picture boxes 0..31: geometry in twips, visibility and enabled state, background colour
    // (0x00BBGGRR), which empties the box; the draw target behind each, and a repaint after
    // drawing.
    virtual void setPictureBox(
        int index, const TwipRect& rect, bool visible, bool enabled, uint32_t background)
        = 0;
    virtual void hidePictureBox(int index) = 0;
    virtual QZ_HWND pictureHandle(int index) const = 0;
    virtual void refreshPicture(int index) = 0;
    virtual QZ_HWND zoomPreviewHandle() const = 0;
    virtual void refreshZoomPreview() = 0;
    virtual void setSelectionFrame(const TwipRect* rect) = 0; // nullptr hides it

    // Playback bar beyond what playback itself sets.
    virtual void setPositionText(const std::string& text) = 0;
    virtual void setScrollEnabled(bool enabled) = 0;
    virtual void setScrollRange(int32_t minimum, int32_t maximum) = 0;
    virtual void setScrollValue(int32_t value) = 0;
    virtual void setScrollSelection(int32_t length) = 0;
    virtual void setSpeedButtonsEnabled(bool enabled) = 0;
    virtual void setAccelerationButtonsEnabled(bool enabled) = 0;

    // Tool tips of the playback controls (texts 1001 to 1011).
    virtual void setPlaybackToolTips() = 0;
    virtual void showTransportButtons(const TransportButtons& copy1) = 0;
    // TmPlay: enabled state and interval, the interval taking effect at once.
    virtual void setPlayTimer(bool enabled, uint32_t intervalMs) = 0;
    virtual void setSpeedCaption(const std::string& caption) = 0;
    virtual void setAccelerationText(const std::string& text) = 0;

    // The adjustment panel FrmLeft1, its controls set from code (no handler runs).
    virtual void setAdjustPanelEnabled(bool enabled) = 0;
    virtual void setFilterControls(const FilterControls& controls) = 0;
    // The text box beside a slider after the operator moved it.
    virtual void setFilterText(FilterSlider slider, const std::string& text) = 0;
    virtual void setZoomControls(const ZoomControls& controls) = 0;
    // ShpZoom while the zoom is on, and TxtZoom.
    virtual void setZoomFrame(const ZoomRect& rect) = 0;
    virtual void setZoomText(const std::string& text) = 0;

    // The export's save dialog: the chosen file, nothing when cancelled.
    virtual std::optional<std::string> chooseSaveFile(const SaveFileDialog& dialog) = 0;
    // FrmExportaAvi, modal over the window.
    virtual void showExportAvi() = 0;
    // FrmSobreNorv, modal.
    virtual void showAbout() = 0;
};

} // namespace qz::viewer
