// The logic of the viewer's main window FrmPrincipal: start-up, folders and cameras, calendar,
// search, playback and the mosaic of pictures. The widgets sit behind PrincipalView.
#pragma once

#include "platform/avi/AviWriter.h"
#include "platform/paths/Paths.h"
#include "shared/ResText.h"
#include "viewer/ImageFolders.h"
#include "viewer/ImageSearch.h"
#include "viewer/MessageBoxes.h"
#include "viewer/Playback.h"
#include "viewer/PrincipalView.h"
#include "viewer/ResultRecord.h"
#include "viewer/TimeBox.h"
#include "viewer/ViewSettings.h"
#include "viewer/ZoomModel.h"
#include "viewer/qzCalendario.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::viewer {

// 768 x 576 x 3 + 1,024: the JPEG read from a file and the picture made from it.
constexpr size_t kImageBufferSize = 1'328'128;

// Colours as Windows colour values (0x00BBGGRR).
constexpr uint32_t kPictureBackground = 0xB5B5B5;

enum class ViewMode : uint8_t { Draw = 0, JpegFile = 1, AviFrame = 2 };

class PrincipalController : private PlaybackHost {
public:
    struct Options {
        int32_t resultCapacity = ResultBlock::kDefaultCapacity;
        // The clip writer of the AVI export; the FFmpeg one when none is given.
        std::shared_ptr<AviWriter> avi;
    };

    PrincipalController(const Paths& paths, PrincipalView& view, MessageBoxes& boxes, Calendar::TodayFn today,
        Options options);
    PrincipalController(const Paths& paths, PrincipalView& view, MessageBoxes& boxes, Calendar::TodayFn today)
        : PrincipalController(paths, view, boxes, std::move(today), Options {})
    {
    }
    ~PrincipalController() override;

    // Form_Initialize: allocates the result and image blocks; false (after message 505) when one
    // cannot be had, and the program ends.
    bool Form_Initialize();
    void Form_Load();
    void Form_Unload();

    void CmbPastaImagem_Click(int index);
    // The folder dialog chose this file: its folder is selected (added when new).
    void folderChosen(const std::filesystem::path& file);
    void OptTipoGrv_Click(int index);
    void LblDiaCal_Click(int index);
    void PctLeftCal_Click();
    void PctRightCal_Click();

    // The key filter of the time boxes; shows message 500 for Enter on an invalid time.
    TimeKeyResult timeBoxKeyPress(const TimeBoxEdit& box, int keyAscii);

    bool qzValidateSearch();
    int32_t qzSearchImages();
    void MbPesquisar_Click();
    void MbVoltar_Click();

    void qzResetViewer();
    void qzSetupPctImage(bool status, int cameras);
    bool qzViewImage(int32_t index, ViewMode mode);

    // Per-camera adjustment and zoom. Mouse positions on the zoom preview are in its pixels;
    // button 1 is the left one.
    void PctImagem_MouseUp(int index, int button);
    void PctImagem_DblClick(int index);
    void qzShowFilterSettings(bool status);
    void qzShowZoomSettings(bool status);
    void SliderBrilho_Scroll(int value) { filterSliderScrolled(FilterSlider::Brightness, value); }
    void SliderContraste_Scroll(int value) { filterSliderScrolled(FilterSlider::Contrast, value); }
    void SliderSaturacao_Scroll(int value) { filterSliderScrolled(FilterSlider::Saturation, value); }
    void ChkSharpen_Click(bool checked) { filterBoxClicked(true, checked); }
    void ChkDespeckle_Click(bool checked) { filterBoxClicked(false, checked); }
    void ChkZoom_Click(bool checked);
    void SliderZoom_Scroll(int value);
    void PctImagem_Zoom_MouseDown(double x, double y);
    void PctImagem_Zoom_MouseMove(double x, double y);
    void PctImagem_Zoom_MouseUp();

    // Export and about.
    void MbJpg_Click();
    void MbAvi_Click();
    void MbSobre_Click() { view_.showAbout(); }
    void MbSobre2_Click() { view_.showAbout(); }

    // What the AVI export dialog works with: the writer, the file chosen in the save dialog, the
    // chosen day and the search's range (seconds since midnight), and the viewer's messages.
    AviWriter& avi() { return *avi_; }
    const std::string& exportFileName() const { return exportFileName_; }
    std::optional<DateTime> chosenDay() const { return calendar_.chosenDate(); }
    std::optional<std::pair<int32_t, int32_t>> searchTimes() const;
    std::string startTimeText() const { return view_.startTimeText(); }
    std::string endTimeText() const { return view_.endTimeText(); }
    void message(int id, MessageIcon icon, std::initializer_list<ResPair> values = {});

    Playback& playback() { return playback_; }
    const ResultBlock& results() const { return results_; }
    const Calendar& calendar() const { return calendar_; }
    const CameraList& cameraList() const { return cameras_; }
    const SearchCameras& searchCameras() const { return searchCameras_; }
    const ViewState& viewState() const { return viewState_; }
    ViewState& viewState() { return viewState_; }
    uint8_t recordingType() const { return recordingType_; }
    const std::vector<ImageFolder>& folders() const { return folders_; }
    int currentFolder() const { return currentFolder_; }
    // The 1-based result position a picture box shows, 0 for none.
    int32_t pictureTag(int index) const { return tags_[static_cast<size_t>(index)]; }
    const ResultRecord& currentResult() const { return currentResult_; }
    bool messageBoxOpen() const override { return messages_.anyOpen(); }

private:
    // PlaybackHost
    bool drawResult(int32_t position) override { return qzViewImage(position, ViewMode::Draw); }
    void preparePlaybackBar() override;
    void showTransportButtons(const TransportButtons& copy1) override { view_.showTransportButtons(copy1); }
    void setPlayTimer(bool enabled, uint32_t intervalMs) override { view_.setPlayTimer(enabled, intervalMs); }
    void setSpeedCaption(const std::string& caption) override { view_.setSpeedCaption(caption); }
    void setAccelerationText(const std::string& text) override { view_.setAccelerationText(text); }
    void setScrollSelection(int32_t length) override { view_.setScrollSelection(length); }
    void clearCameraSelection() override;
    std::string text(int id) const override;

    void redrawCalendar();
    void redrawSelectedCamera();
    void frameSelectedBox(int index);
    void setFilterBit(uint8_t bit, bool on);
    // Stores a slider's or a check box's value for the selected camera, keeps its mask bit, redraws.
    void filterSliderScrolled(FilterSlider slider, int value);
    void filterBoxClicked(bool sharpen, bool checked);
    bool aviFrameFromBuffer();
    std::filesystem::path folderPath() const;
    std::filesystem::path imageFilePath(const ResultRecord& r) const;

    const Paths& paths_;
    PrincipalView& view_;
    ViewerMessages messages_;
    Calendar calendar_;
    Options options_;

    ResultBlock results_ { 0 };
    std::vector<uint8_t> imageBuffer_;
    Playback playback_;

    std::vector<ImageFolder> folders_;
    int currentFolder_ = -1;
    CameraList cameras_ = defaultCameraList();
    uint8_t recordingType_ = 0;
    SearchCameras searchCameras_;
    std::optional<SearchRange> searchRange_;
    ResultRecord currentResult_;
    ViewState viewState_;
    std::array<int32_t, kPictureBoxes> tags_ {};
    std::array<TwipRect, kPictureBoxes> boxRects_ {};
    bool scrollEnabled_ = false;

    ZoomShape zoomShape_; // ShpZoom
    int zoomSlider_ = 30; // SliderZoom
    std::string exportFileName_; // the save dialog's file name
    std::shared_ptr<AviWriter> avi_;
};

} // namespace qz::viewer
