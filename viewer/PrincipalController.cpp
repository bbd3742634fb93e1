/*
 * Runs the viewer's main window, from start-up to search results on screen. Form_Initialize
 * allocates the result block and the image buffer; the folder, recording type, calendar and time
 * boxes then feed qzValidateSearch, and a search fills results_, which Playback walks through
 * drawResult. qzViewImage is the one path from a result to pixels: it reads the recorded image
 * into imageBuffer_, applies the camera's filters and zoom in place, and then either draws into
 * the camera's picture box or writes a JPEG file or an AVI frame. tags_ and boxRects_ record which
 * result and which rect each picture box holds, and qzSetupPctImage rebuilds both for the mosaic.
 */
#include "viewer/PrincipalController.h"

#include "shared/OleDate.h"
#include "platform/imaging/PackedBitmap.h"
#include "shared/ResText.h"
#include "viewer/RecordedImage.h"
#include "viewer/shw32/qzSHW32.h"

#include <cstdio>
#include <new>

namespace qz::viewer {

// options is copied into options_ before avi_ reads it, since options_ is declared earlier. When
// options_.avi is empty, the FFmpeg writer is built. results_ is declared before playback_, so it
// already exists when playback_ takes it.
PrincipalController::PrincipalController(
    const Paths& paths, PrincipalView& view, MessageBoxes& boxes, Calendar::TodayFn today, Options options)
    : paths_(paths)
    , view_(view)
    , messages_(boxes)
    , calendar_(std::move(today))
    , options_(options)
    , playback_(results_, *this)
    , avi_(options_.avi ? options_.avi : std::shared_ptr<AviWriter>(makeFfmpegAviWriter()))
{
}

PrincipalController::~PrincipalController() = default;

// A missing resource text gives an empty string instead of a failure.
std::string PrincipalController::text(int id) const
{
    return qzLoadResText(Program::Viewer, id).value_or("");
}

// values fill the placeholders in the text, such as "|1" for the file name in the JPEG export
// messages.
void PrincipalController::message(int id, MessageIcon icon, std::initializer_list<ResPair> values)
{
    messages_.show(qzLoadResText(Program::Viewer, id, values).value_or(""), icon);
}

// The image buffer is only tried when the result block worked. A bad_alloc becomes false instead
// of escaping, so both failures end in the same message 505.
bool PrincipalController::Form_Initialize()
{
    results_ = ResultBlock(options_.resultCapacity);
    bool ok = results_.ok();
    if (ok) {
        try {
            imageBuffer_.assign(kImageBufferSize, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) message(505, MessageIcon::Stop);
    return ok;
}

// Folder and search panels are shown and enabled, and the result panels and playback bar are
// hidden. With at least one folder, the first is selected, which loads its cameras and redraws the
// calendar. With none, the list gets -1 and no selection.
void PrincipalController::Form_Load()
{
    view_.setPanel(Panel::FolderBar, true, true);
    view_.setPanel(Panel::Search, true, true);
    view_.setPanel(Panel::Result1, false, false);
    view_.setPanel(Panel::Result2, false, false);
    view_.setPanel(Panel::PlaybackBar, false, false);
    qzResetViewer();

    folders_ = qzFillImageFolders(paths_);
    std::vector<std::string> entries;
    for (const auto& f : folders_)
        entries.push_back(f.display);
    view_.setFolderEntries(entries, folders_.empty() ? -1 : 0);
    if (!folders_.empty()) CmbPastaImagem_Click(0);

    calendar_.clearSelection();
    calendar_.qzDrawMonth(0, 0, folderPath(), recordingType_);
    view_.showCalendar(calendar_);
    view_.setFolderDialogEnabled(false);
    // The speed frame names the speed from the start, also for a search that plays nothing.
    playback_.setSpeed(playback_.speed());
}

// Playback is paused before the result block is emptied and the buffer is freed. shrink_to_fit
// asks to give the buffer's memory back.
void PrincipalController::Form_Unload()
{
    playback_.qzSetPlayerState(PlayerState::Pause);
    results_ = ResultBlock(0);
    imageBuffer_.clear();
    imageBuffer_.shrink_to_fit();
}

// -1, or an index past the list, gives an empty path.
std::filesystem::path PrincipalController::folderPath() const
{
    if (currentFolder_ < 0 || currentFolder_ >= static_cast<int>(folders_.size())) return {};
    return folders_[static_cast<size_t>(currentFolder_)].path;
}

void PrincipalController::redrawCalendar()
{
    calendar_.clearSelection();
    calendar_.qzDrawMonth(calendar_.month(), calendar_.year(), folderPath(), recordingType_);
    view_.showCalendar(calendar_);
}

// An index outside the list is ignored. Camera rows follow cameras_.order, whose entries are
// 1-based camera numbers, so camera 3 shows names[2].
void PrincipalController::CmbPastaImagem_Click(int index)
{
    if (index < 0 || index >= static_cast<int>(folders_.size())) return;
    currentFolder_ = index;
    redrawCalendar();
    cameras_ = loadCameraList(folderPath());
    std::vector<std::string> rows;
    for (uint8_t camera : cameras_.order)
        rows.push_back(cameras_.names[static_cast<size_t>(camera - 1)]);
    view_.setCameraRows(rows);
}

// Folders match by display text, and when several match, the last one wins. An unknown folder is
// appended and selected. The calendar is drawn twice here, once inside CmbPastaImagem_Click and
// once after it.
void PrincipalController::folderChosen(const std::filesystem::path& file)
{
    const ImageFolder entry = imageFolderEntry(paths_, file.parent_path());
    int index = -1;
    for (size_t i = 0; i < folders_.size(); ++i)
        if (folders_[i].display == entry.display) index = static_cast<int>(i);
    if (index < 0) {
        folders_.push_back(entry);
        index = static_cast<int>(folders_.size()) - 1;
    }
    std::vector<std::string> entries;
    for (const auto& f : folders_)
        entries.push_back(f.display);
    view_.setFolderEntries(entries, index);
    CmbPastaImagem_Click(index);
    redrawCalendar();
}

void PrincipalController::OptTipoGrv_Click(int index)
{
    // Any index other than 1 means type 0.
    recordingType_ = index == 1 ? 1 : 0;
    redrawCalendar();
}

void PrincipalController::LblDiaCal_Click(int index)
{
    calendar_.LblDiaCal_Click(index);
    view_.showCalendar(calendar_);
}

void PrincipalController::PctLeftCal_Click()
{
    calendar_.qzPreviousMonth(folderPath(), recordingType_);
    view_.showCalendar(calendar_);
}

void PrincipalController::PctRightCal_Click()
{
    calendar_.qzNextMonth(folderPath(), recordingType_);
    view_.showCalendar(calendar_);
}

TimeKeyResult PrincipalController::timeBoxKeyPress(const TimeBoxEdit& box, int keyAscii)
{
    const TimeKeyResult r = qzKeyPressTimeHms(box, keyAscii);
    if (r.invalidTime) message(500, MessageIcon::Information);
    return r;
}

// The checks run in order: date, start time, end time, end not before start, and at least one
// camera. The first failure shows its message, focuses the bad time box if it has one, and leaves
// the previous search and results untouched. An end equal to the start passes.
bool PrincipalController::qzValidateSearch()
{
    const auto day = calendar_.chosenDate();
    if (!day) {
        message(502, MessageIcon::Information);
        return false;
    }
    const auto start = parseTimeOfDay(view_.startTimeText());
    if (!start) {
        message(500, MessageIcon::Information);
        view_.focusStartTime();
        return false;
    }
    const auto end = parseTimeOfDay(view_.endTimeText());
    if (!end) {
        message(500, MessageIcon::Information);
        view_.focusEndTime();
        return false;
    }
    if (*end < *start) {
        message(501, MessageIcon::Information);
        view_.focusStartTime();
        return false;
    }
    const std::vector<bool> ticked = view_.cameraRowsTicked();
    std::array<bool, 32> rows {};
    // Ticked rows beyond 32 are dropped, and rows the view does not report stay unticked.
    for (size_t r = 0; r < rows.size() && r < ticked.size(); ++r)
        rows[r] = ticked[r];
    searchCameras_ = SearchCameras::fromRows(cameras_.order, rows);
    if (searchCameras_.count == 0) {
        message(503, MessageIcon::Information);
        return false;
    }

    // Stored times are absolute seconds: the day's midnight plus the time of day. For example,
    // 08:00:00 gives midnight + 28800.
    const int64_t midnight = *oleDateSeconds(*toOleDate(*day));
    SearchRange range;
    range.folder = folderPath();
    range.dayNumber = dayNumberOf(day->year, day->month, day->day);
    range.recordingType = recordingType_;
    range.start = midnight + *start;
    range.end = midnight + *end;
    range.startTimeOfDay = *start;
    searchRange_ = range;
    results_.clear();
    return true;
}

// Returns 0 before any validated search. Otherwise it fills results_; MbPesquisar_Click ignores
// the return value and reads results_.count().
int32_t PrincipalController::qzSearchImages()
{
    if (!searchRange_) return 0;
    ImageSearch search(results_, searchCameras_, *searchRange_);
    return search.qzSearchImages();
}

void PrincipalController::MbPesquisar_Click()
{
    if (!qzValidateSearch()) return;
    // Folder and search panels stay visible but are disabled while the search runs. With no
    // result, both are enabled again.
    view_.setPanel(Panel::FolderBar, true, false);
    view_.setPanel(Panel::Search, true, false);
    view_.setBusy(true);
    qzSearchImages();
    const int32_t count = results_.count();
    if (count == 0) {
        view_.setBusy(false);
        message(506, MessageIcon::Information);
        view_.setPanel(Panel::FolderBar, true, true);
        view_.setPanel(Panel::Search, true, true);
        return;
    }
    view_.setPanel(Panel::Search, false, true);
    view_.setPanel(Panel::Result1, true, false);
    view_.setPanel(Panel::Result2, true, true);
    qzSetupPctImage(true, searchCameras_.count);
    playback_.qzSetPlayerState(PlayerState::Loaded);
    // A single result turns off the scroll, acceleration and speed controls and shows that image
    // without starting playback. More results get a scroll range of 1 to count and start playing
    // from the first.
    if (count == 1) {
        scrollEnabled_ = false;
        view_.setScrollEnabled(false);
        view_.setAccelerationButtonsEnabled(false);
        view_.setSpeedButtonsEnabled(false);
        playback_.resetPosition();
        playback_.qzStepFrames(StepMode::First, false);
    } else {
        // Enabled again in case an earlier search found only one image.
        scrollEnabled_ = true;
        view_.setScrollEnabled(true);
        view_.setAccelerationButtonsEnabled(true);
        view_.setSpeedButtonsEnabled(true);
        view_.setScrollRange(1, count);
        view_.setScrollValue(1);
        view_.setScrollSelection(0);
        playback_.resetForResults();
        playback_.qzStepFrames(StepMode::First, false);
        playback_.qzSetPlayerState(PlayerState::Play);
    }
    view_.setBusy(false);
}

void PrincipalController::MbVoltar_Click()
{
    playback_.qzSetPlayerState(PlayerState::Pause);
    view_.setSelectionFrame(nullptr);
    qzResetViewer();
    // qzResetViewer zeroes recordingType_, so it is read back from the option buttons, which still
    // show the user's choice.
    recordingType_ = view_.recordingTypeOption() == 0 ? 0 : 1;
    view_.setPanel(Panel::Result1, false, false);
    view_.setPanel(Panel::Result2, false, false);
    view_.setPanel(Panel::PlaybackBar, false, false);
    view_.setPanel(Panel::FolderBar, true, true);
    view_.setPanel(Panel::Search, true, true);
}

// Empties every picture box and tag. boxRects_ keep their old rects until the next layout.
void PrincipalController::qzResetViewer()
{
    viewState_ = ViewState {};
    recordingType_ = 0;
    qzSetupPctImage(false, 0);
}

void PrincipalController::qzSetupPctImage(bool status, int cameras)
{
    // status false hides all boxes and zeroes their tags.
    if (!status) {
        for (int i = 0; i < kPictureBoxes; ++i) {
            view_.hidePictureBox(i);
            tags_[static_cast<size_t>(i)] = 0;
        }
        return;
    }
    // A camera count that mosaicLayout rejects leaves every box as it was. Otherwise only the
    // first layout->size() rects are replaced, and boxes that already show a result are redrawn at
    // the new size.
    const auto layout = mosaicLayout(cameras);
    if (!layout) return;
    for (size_t i = 0; i < layout->size(); ++i) {
        boxRects_[i] = (*layout)[i];
        view_.setPictureBox(static_cast<int>(i), boxRects_[i], true, true, kPictureBackground);
        if (tags_[i] != 0) qzViewImage(tags_[i], ViewMode::Draw);
    }
}

std::filesystem::path PrincipalController::imageFilePath(const ResultRecord& r) const
{
    char name[48];
    // Example: file number 42 on day 123 gives "IMG_000000042_123" plus the kind's extension.
    // Before any search, the day is 0 and the current folder is used.
    std::snprintf(name, sizeof name, "IMG_%09d_%d%s", r.fileNumber,
        searchRange_ ? searchRange_->dayNumber : 0, fileKindExtension(r.fileKind));
    return (searchRange_ ? searchRange_->folder : folderPath()) / name;
}

bool PrincipalController::qzViewImage(int32_t index, ViewMode mode)
{
    // index is the 1-based result position. A buffer smaller than kImageBufferSize means
    // Form_Initialize did not allocate it, so nothing is read.
    if (index < 1 || index > results_.count() || imageBuffer_.size() < kImageBufferSize) return false;
    currentResult_ = results_.at(index);
    const auto image = readRecordedImage(
        imageFilePath(currentResult_), currentResult_.entryNumber, currentResult_.camera, imageBuffer_);
    if (!image) return false;
    const uint8_t camera = image->camera;
    // Images of cameras outside the search are not shown.
    if (!searchCameras_.searched[camera]) return false;

    const CameraViewSettings& s = viewState_.cameras[camera];
    uint8_t* buffer = imageBuffer_.data();
    const int32_t length = static_cast<int32_t>(image->size);
    bool bitmap = false;
    // The filters turn the JPEG into a bitmap in the same buffer. From here on, bitmap tells each
    // call which kind of source the buffer holds.
    if (s.filterMask != 0) {
        const FilterArguments f = filterArguments(s);
        if (_qzFilterImage_SHW(buffer, kShwSourceJpeg, length, buffer, f.brightness, f.contrast, f.saturation,
                s.filterMask)
            != 1) {
            message(507, MessageIcon::Information);
            return false;
        }
        bitmap = true;
    }

    if (mode != ViewMode::Draw) {
        // The exports write images of the selected camera, with its zoom.
        const CameraViewSettings& selected = viewState_.cameras[static_cast<size_t>(
            viewState_.selectedCamera >= 1 && viewState_.selectedCamera <= 32 ? viewState_.selectedCamera : 0)];
        // Zoom applies to an export only when the image comes from the selected camera.
        const bool zoomed = camera == viewState_.selectedCamera && selected.zoomEnabled == 1;
        if (zoomed) {
            if (_qzZoomImage_SHW(buffer, bitmap ? kShwSourceBitmap : kShwSourceJpeg,
                    static_cast<int32_t>(kImageBufferSize), buffer, selected.zoomRect.top, selected.zoomRect.left,
                    selected.zoomRect.height, selected.zoomRect.width, 0, 0, 0, 0, 0, 0)
                != 1) {
                message(507, MessageIcon::Information);
                return false;
            }
            bitmap = true;
        }
        // Returns true once the write was tried. Success shows message 509 and failure shows 508,
        // with "|1" replaced by the file name.
        if (mode == ViewMode::JpegFile) {
            const int16_t written = _qzWriteFileImage_SHW(exportFileName_.c_str(), 1, buffer,
                bitmap ? kShwSourceBitmap : kShwSourceJpeg, static_cast<int32_t>(kImageBufferSize), 100, "", 0, 0, 0);
            message(written == 1 ? 509 : 508, MessageIcon::Information, { { "|1", exportFileName_ } });
            return true;
        }
        // The AVI frame is read as a packed bitmap, so an unfiltered, unzoomed JPEG is converted
        // in place first.
        if (!bitmap) {
            int32_t converted = length;
            if (_qzConvertJPGToBMP_SHW(buffer, buffer, &converted) != 1) return false;
        }
        return aviFrameFromBuffer();
    }

    const int box = searchCameras_.cameraToPicture[camera];
    const TwipRect& rect = boxRects_[static_cast<size_t>(box)];
    // The picture box's twip rect is turned into the pixel size that the draw calls fill.
    const int32_t width = twipsToPixelsTruncated(rect.width), height = twipsToPixelsTruncated(rect.height);
    const QZ_HWND dc = view_.pictureHandle(box);
    int16_t drawn = 0;
    // When the image's camera is the selected one, its whole image also goes to the zoom preview.
    // Then the zoomed part is drawn into the camera's box. Other zoomed cameras only draw into
    // their boxes.
    if (s.zoomEnabled == 1) {
        if (camera == viewState_.selectedCamera) {
            const QZ_HWND preview = view_.zoomPreviewHandle();
            const int16_t r = bitmap
                ? _qzDrawBMPImage_SHW(preview, buffer, 0, 0, kZoomPreviewWidth, kZoomPreviewHeight)
                : _qzDrawJPGImage_SHW(
                    preview, buffer, length, 0, 0, 0, 0, 1, 0, kZoomPreviewWidth, kZoomPreviewHeight);
            if (r != 1) {
                message(507, MessageIcon::Information);
                return false;
            }
            view_.refreshZoomPreview();
        }
        drawn = _qzZoomImage_SHW(buffer, bitmap ? kShwSourceBitmap : kShwSourceJpeg, bitmap ? 0 : length,
            buffer, s.zoomRect.top, s.zoomRect.left, s.zoomRect.height, s.zoomRect.width, 1, dc, 0, 0, height,
            width);
    } else {
        drawn = bitmap ? _qzDrawBMPImage_SHW(dc, buffer, 0, 0, width, height)
                       : _qzDrawJPGImage_SHW(dc, buffer, length, 0, 0, 0, 0, 1, 0, width, height);
    }
    // A failed draw returns before the tag is set, so the box keeps its previous tag.
    if (drawn != 1) {
        message(507, MessageIcon::Information);
        return false;
    }
    view_.refreshPicture(box);
    // The tag records which result the box shows; redrawSelectedCamera and qzSetupPctImage redraw
    // from it.
    tags_[static_cast<size_t>(box)] = index;
    char position[16];
    // Example: result 42 shows as "0000042".
    std::snprintf(position, sizeof position, "%07d", index);
    view_.setPositionText(position);
    // scrollEnabled_ is false for a single result, so the scroll is left alone.
    if (scrollEnabled_) {
        view_.setScrollValue(index);
        view_.setScrollSelection(index - 1);
    }
    return true;
}

void PrincipalController::preparePlaybackBar()
{
    view_.setPlaybackToolTips();
    view_.setPanel(Panel::PlaybackBar, true, true);
}

void PrincipalController::clearCameraSelection()
{
    viewState_.selectedCamera = 0;
    view_.setSelectionFrame(nullptr);
    qzShowFilterSettings(false);
}

// The buffer must start with a packed bitmap header whose declared size fits in the buffer;
// otherwise no frame is added.
bool PrincipalController::aviFrameFromBuffer()
{
    PackedBitmapInfo info;
    if (!readPackedBitmapInfo(imageBuffer_.data(), info)
        || packedBitmapSize(info.width, info.height) > imageBuffer_.size())
        return false;
    // The MPEG-4 clip at quality 75, five frames a second.
    return avi_->addFrameToFile(packedBitmapPixels(imageBuffer_.data(), info), 75, 5);
}

} // namespace qz::viewer
