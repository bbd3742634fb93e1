// The main window's per-camera adjustment and zoom, and the two export buttons.
#include "viewer/PrincipalController.h"

namespace qz::viewer {

namespace {

// These are the bits of a camera's filterMask. qzViewImage runs the filter call only when the mask
// is non-zero.
constexpr uint8_t kMaskBrightnessContrast = 1;
constexpr uint8_t kMaskSaturation = 2;
constexpr uint8_t kMaskSharpen = 4;
constexpr uint8_t kMaskDespeckle = 8;

// Camera numbers run from 1 to 32. clearCameraSelection stores 0, which fails this test, so 0
// means no camera is selected.
bool validCamera(int camera)
{
    return camera >= 1 && camera <= 32;
}

} // namespace

void PrincipalController::redrawSelectedCamera()
{
    // Redraws only when the selected camera has a picture box in the mosaic and that box already
    // shows a result (its tag is non-zero).
    if (!validCamera(viewState_.selectedCamera)) return;
    const int box = searchCameras_.cameraToPicture[static_cast<size_t>(viewState_.selectedCamera)];
    if (box < 0 || box >= kPictureBoxes) return;
    const int32_t tag = tags_[static_cast<size_t>(box)];
    if (tag != 0) qzViewImage(tag, ViewMode::Draw);
}

void PrincipalController::frameSelectedBox(int index)
{
    // No range check is done here; both callers have already checked index against kPictureBoxes.
    view_.setSelectionFrame(&boxRects_[static_cast<size_t>(index)]);
}

void PrincipalController::PctImagem_MouseUp(int index, int button)
{
    if (index < 0 || index >= kPictureBoxes) return;
    // The button is stored before the other checks, so that PctImagem_DblClick can tell whether
    // the click was the left button.
    viewState_.lastMouseButton = static_cast<int16_t>(button);
    // Selection needs a left click on a box that shows a result while the play timer is off.
    if (tags_[static_cast<size_t>(index)] == 0 || button != 1 || playback_.timerEnabled()) return;
    const int camera = searchCameras_.pictureToCamera[static_cast<size_t>(index)];
    if (!validCamera(camera)) return;
    frameSelectedBox(index);
    viewState_.selectedCamera = static_cast<int16_t>(camera);
    qzShowFilterSettings(true);
}

void PrincipalController::PctImagem_DblClick(int index)
{
    if (index < 0 || index >= kPictureBoxes) return;
    const int32_t tag = tags_[static_cast<size_t>(index)];
    // A left double click on a filled box switches between the mosaic and one enlarged picture,
    // but only when more than one camera was searched.
    if (tag != 0 && viewState_.lastMouseButton == 1 && searchCameras_.count > 1) {
        if (!viewState_.singleViewActive) {
            for (int i = 0; i < kPictureBoxes; ++i)
                view_.hidePictureBox(i);
            // The stored rect changes too, so qzViewImage draws at the single-picture size.
            boxRects_[static_cast<size_t>(index)] = kSinglePictureRect;
            view_.setPictureBox(index, kSinglePictureRect, true, true, kPictureBackground);
            viewState_.singleViewActive = true;
            qzViewImage(tag, ViewMode::Draw);
        } else {
            // Rebuilds the mosaic rects and redraws every box that has a tag.
            qzSetupPctImage(true, searchCameras_.count);
            viewState_.singleViewActive = false;
            // As in PctImagem_MouseUp, selection and the adjust panel come back only while
            // playback is stopped.
            if (!playback_.timerEnabled()) {
                frameSelectedBox(index);
                qzShowFilterSettings(true);
            }
        }
    }
    // Cleared in every case, so an old left click cannot count for a later double click.
    viewState_.lastMouseButton = 0;
}

void PrincipalController::qzShowFilterSettings(bool status)
{
    // status true without a valid camera runs neither branch and leaves the panel as it is.
    if (status && validCamera(viewState_.selectedCamera)) {
        qzShowZoomSettings(true);
        const CameraViewSettings& s = viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)];
        view_.setFilterControls({ static_cast<int>(s.brightness), static_cast<int>(s.contrast),
            static_cast<int>(s.saturation), s.sharpen == 1, s.despeckle == 1 });
        view_.setAdjustPanelEnabled(true);
    } else if (!status) {
        qzShowZoomSettings(false);
        view_.setFilterControls({});
        view_.setAdjustPanelEnabled(false);
    }
}

void PrincipalController::qzShowZoomSettings(bool status)
{
    // While this is true, ChkZoom_Click returns early, so control changes made here are not stored
    // back into the camera.
    viewState_.zoomControlsUpdating = true;
    const bool on = status && validCamera(viewState_.selectedCamera)
        && viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)].zoomEnabled == 1;
    if (on) {
        const CameraViewSettings& s = viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)];
        // The shape is rebuilt from the stored rect, so a drag starts where this camera's zoom was
        // last left.
        zoomShape_ = ZoomShape::of(s.zoomRect);
        zoomSlider_ = s.zoomPercent;
        view_.setZoomControls({ true, true, s.zoomRect, zoomSlider_, true, std::to_string(zoomSlider_) });
        // Running the slider handler again recomputes the rect, shows the frame and redraws the
        // selected camera.
        SliderZoom_Scroll(zoomSlider_);
    } else {
        // 30 is also zoomSlider_'s starting value.
        zoomSlider_ = 30;
        view_.setZoomControls({});
    }
    viewState_.zoomControlsUpdating = false;
}

void PrincipalController::setFilterBit(uint8_t bit, bool on)
{
    // Precondition: selectedCamera is valid; both callers check it. Example: mask 5 with bit 4
    // turned off gives 1.
    uint8_t& mask = viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)].filterMask;
    mask = on ? static_cast<uint8_t>(mask | bit) : static_cast<uint8_t>(mask & ~bit);
}

void PrincipalController::filterSliderScrolled(FilterSlider slider, int value)
{
    if (!validCamera(viewState_.selectedCamera)) return;
    CameraViewSettings& s = viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)];
    view_.setFilterText(slider, std::to_string(value));
    (slider == FilterSlider::Brightness ? s.brightness
            : slider == FilterSlider::Contrast ? s.contrast
                                               : s.saturation)
        = value;
    // Brightness and contrast share one bit, which stays on while either is non-zero. Brightness 0
    // with contrast 10 keeps bit 1 set.
    setFilterBit(kMaskBrightnessContrast, s.brightness != 0 || s.contrast != 0);
    setFilterBit(kMaskSaturation, s.saturation != 0);
    redrawSelectedCamera();
}

void PrincipalController::filterBoxClicked(bool sharpen, bool checked)
{
    if (!validCamera(viewState_.selectedCamera)) return;
    CameraViewSettings& s = viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)];
    (sharpen ? s.sharpen : s.despeckle) = checked ? 1 : 0;
    setFilterBit(sharpen ? kMaskSharpen : kMaskDespeckle, checked);
    redrawSelectedCamera();
}

void PrincipalController::ChkZoom_Click(bool checked)
{
    if (viewState_.zoomControlsUpdating || !validCamera(viewState_.selectedCamera)) return;
    viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)].zoomEnabled = checked ? 1 : 0;
    // When unchecked, qzShowZoomSettings sets zoomSlider_ to 30, and the scroll below only redraws
    // because zoomEnabled is now 0.
    qzShowZoomSettings(checked);
    SliderZoom_Scroll(zoomSlider_);
}

void PrincipalController::SliderZoom_Scroll(int value)
{
    if (!validCamera(viewState_.selectedCamera)) return;
    // zoomSlider_ follows the slider even while zoom is off; only an enabled zoom stores the
    // percent and resizes the rect.
    zoomSlider_ = value;
    CameraViewSettings& s = viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)];
    if (s.zoomEnabled == 1) {
        view_.setZoomText(std::to_string(value));
        s.zoomPercent = static_cast<uint8_t>(value);
        // The rect is resized from the current shape, and the shape is rebuilt from the result, so
        // drags and slider changes build on each other.
        s.zoomRect = zoomRectSized(zoomShape_, value);
        zoomShape_ = ZoomShape::of(s.zoomRect);
        view_.setZoomFrame(s.zoomRect);
    }
    redrawSelectedCamera();
}

void PrincipalController::PctImagem_Zoom_MouseDown(double x, double y)
{
    // The preview takes no mouse while the selected camera's zoom is off.
    if (!validCamera(viewState_.selectedCamera)
        || viewState_.cameras[static_cast<size_t>(viewState_.selectedCamera)].zoomEnabled != 1)
        return;
    // A drag starts only when the press lands inside the current zoom shape.
    if (zoomShapeHolds(zoomShape_, x, y)) viewState_.zoomDragging = true;
}

void PrincipalController::PctImagem_Zoom_MouseMove(double x, double y)
{
    if (!viewState_.zoomDragging) return;
    // Each move centres the shape on the pointer and reruns the slider handler at the same
    // percent, which stores the rect and redraws.
    zoomShape_ = zoomShapeCentred(zoomShape_, x, y);
    SliderZoom_Scroll(zoomSlider_);
}

void PrincipalController::PctImagem_Zoom_MouseUp()
{
    viewState_.zoomDragging = false;
}

std::optional<std::pair<int32_t, int32_t>> PrincipalController::searchTimes() const
{
    // Empty until qzValidateSearch succeeds.
    if (!searchRange_) return std::nullopt;
    // The absolute times are turned back into seconds since midnight. Example: 08:00:00 to
    // 09:30:00 gives (28800, 34200).
    const int64_t midnight = searchRange_->start - searchRange_->startTimeOfDay;
    return std::make_pair(static_cast<int32_t>(searchRange_->start - midnight),
        static_cast<int32_t>(searchRange_->end - midnight));
}

// The save dialogs start on drive C, wherever the drive table puts it.
static std::string driveCFolder(const Paths& paths)
{
    const auto root = paths.driveRoot('C');
    // With no drive C entry, the folder is an empty string.
    return root ? root->string() : std::string();
}

void PrincipalController::MbJpg_Click()
{
    const auto file = view_.chooseSaveFile({ text(23), "Imagem", "JPG (*.jpg)|*.jpg", driveCFolder(paths_) });
    if (!file) return;
    // The name is kept even when the checks below stop the export.
    exportFileName_ = *file;
    if (!validCamera(viewState_.selectedCamera)) return;
    const int box = searchCameras_.cameraToPicture[static_cast<size_t>(viewState_.selectedCamera)];
    if (box < 0 || box >= kPictureBoxes) return;
    const int32_t tag = tags_[static_cast<size_t>(box)];
    // qzViewImage writes the file and shows the success or failure message itself.
    if (tag != 0) qzViewImage(tag, ViewMode::JpegFile);
}

void PrincipalController::MbAvi_Click()
{
    // Without the codec, message 510 is shown and no dialog opens.
    if (!avi_->codecInstalled()) {
        message(510, MessageIcon::Stop);
        return;
    }
    const auto file
        = view_.chooseSaveFile({ text(24), "video", "Videoclip (*.avi)|*.avi", driveCFolder(paths_) });
    if (!file) return;
    exportFileName_ = *file;
    // Only the file name is chosen here. The export dialog reads it through exportFileName()
    // together with the other accessors.
    view_.showExportAvi();
}

} // namespace qz::viewer
