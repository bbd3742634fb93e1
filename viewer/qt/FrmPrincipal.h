// The viewer's main window: the folder bar, the search panel with the month calendar, the
// result panels, the playback bar and the mosaic of 32 picture boxes. Its logic is
// PrincipalController; this class is the widgets and hands their events over.
#pragma once

#include "shared/qt/BusyCursor.h"
#include "viewer/PrincipalController.h"
#include "viewer/PrincipalView.h"

#include <QRegion>
#include <QWidget>

#include <array>
#include <memory>

// The class holds these widgets only through pointers, so forward declarations are enough here and
// their full Qt headers are needed only where members are used.
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class QCheckBox;
class QPushButton;

namespace qz {
class PictureBox;
}

namespace qz::viewer {

// These two custom widgets are also held only by pointer, so declaring them is enough for this
// header.
class DayLabelWidget;
class SelectionSlider;

// PrincipalView is a private base, so code outside this class cannot convert a FrmPrincipal to a
// PrincipalView; its overrides below are reachable only through a PrincipalView reference that
// this class hands out itself.
class FrmPrincipal : public QWidget, private PrincipalView {
    Q_OBJECT
public:
    // With the default null parent, Qt treats the widget as a top-level window.
    FrmPrincipal(const Paths& paths, MessageBoxes& boxes, Calendar::TodayFn today, QWidget* parent = nullptr);
    ~FrmPrincipal() override;

    // Form_Initialize: false when the blocks cannot be had (after message 505).
    bool initialize();
    // Form_Load: localises the window and fills the folder bar, the camera list and the calendar.
    void load();

    // The reference lives only as long as this window, since the controller is a member of it.
    PrincipalController& controller() { return controller_; }
    // operator[] does no range check, so index must lie in 0 to kPictureBoxes-1; a negative index
    // becomes a huge size_t through the cast, and the result is null until the mosaic is built.
    PictureBox* pictureBox(int index) { return pictures_[static_cast<size_t>(index)]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Qt calls this for every object this window is installed on as a filter; a true result stops
    // the event there, and false lets the watched object receive it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFolderBar();
    void buildWindowButtons();
    void buildSearchPanel();
    void buildResultPanels();
    void buildPlaybackBar();
    void buildMosaic();
    void connectEvents();
    QWidget* panel(Panel p) const;

    // PrincipalView
    void setFolderEntries(const std::vector<std::string>& entries, int selected) override;
    void setFolderDialogEnabled(bool enabled) override;
    void showCalendar(const Calendar& calendar) override;
    void setCameraRows(const std::vector<std::string>& names) override;
    std::vector<bool> cameraRowsTicked() const override;
    std::string startTimeText() const override;
    std::string endTimeText() const override;
    void focusStartTime() override;
    void focusEndTime() override;
    int recordingTypeOption() const override;
    void setPanel(Panel panel, bool visible, bool enabled) override;
    void setBusy(bool busy) override;
    void setPictureBox(
        int index, const TwipRect& rect, bool visible, bool enabled, uint32_t background) override;
    void hidePictureBox(int index) override;
    QZ_HWND pictureHandle(int index) const override;
    void refreshPicture(int index) override;
    QZ_HWND zoomPreviewHandle() const override;
    void refreshZoomPreview() override;
    void setSelectionFrame(const TwipRect* rect) override;
    void setPositionText(const std::string& text) override;
    void setScrollEnabled(bool enabled) override;
    void setScrollRange(int32_t minimum, int32_t maximum) override;
    void setScrollValue(int32_t value) override;
    void setScrollSelection(int32_t length) override;
    void setSpeedButtonsEnabled(bool enabled) override;
    void setAccelerationButtonsEnabled(bool enabled) override;
    void setPlaybackToolTips() override;
    void showTransportButtons(const TransportButtons& copy1) override;
    void setPlayTimer(bool enabled, uint32_t intervalMs) override;
    void setSpeedCaption(const std::string& caption) override;
    void setAccelerationText(const std::string& text) override;
    void setAdjustPanelEnabled(bool enabled) override;
    void setFilterControls(const FilterControls& controls) override;
    void setFilterText(FilterSlider slider, const std::string& text) override;
    void setZoomControls(const ZoomControls& controls) override;
    void setZoomFrame(const ZoomRect& rect) override;
    void setZoomText(const std::string& text) override;
    std::optional<std::string> chooseSaveFile(const SaveFileDialog& dialog) override;
    void showExportAvi() override;
    void showAbout() override;
    // Like eventFilter, this and the next handler take a raw QEvent and return a bool, so a filter
    // can pass their answer straight back to Qt.
    bool pictureMouseEvent(int index, QEvent* event);
    bool zoomPreviewMouseEvent(QEvent* event);

    // Members are constructed in declaration order, so the controller exists before busy_ and is
    // destroyed after it.
    PrincipalController controller_;
    BusyCursor busy_;

    // Folder bar
    QFrame* frmTop_ = nullptr;
    QComboBox* cmbPastaImagem_ = nullptr;
    QToolButton* mbPastaImagem_ = nullptr;
    // Search panel
    QFrame* frmLeft_ = nullptr;
    QLabel* lblTitleCal_ = nullptr;
    QToolButton* pctLeftCal_ = nullptr;
    QToolButton* pctRightCal_ = nullptr;
    QLabel* lblSemanaCal_ = nullptr;
    // The braces value-initialise each element to null, so an unbuilt calendar holds kDayLabels
    // null pointers rather than indeterminate ones.
    std::array<DayLabelWidget*, kDayLabels> lblDiaCal_ {};
    QLineEdit* txtHorarioDE_ = nullptr;
    QLineEdit* txtHorarioATE_ = nullptr;
    // There are exactly two recording-type buttons, and both stay null until the search panel is
    // built.
    std::array<QRadioButton*, 2> optTipoGrv_ {};
    QTreeWidget* lvCameras_ = nullptr;
    QPushButton* mbPesquisar_ = nullptr;
    QPushButton* mbSobre_ = nullptr;
    // Result panels
    QFrame* frmLeft1_ = nullptr;
    QCheckBox* chkZoom_ = nullptr;
    PictureBox* pctImagemZoom_ = nullptr;
    QFrame* shpZoom_ = nullptr;
    QSlider* sliderZoom_ = nullptr;
    QLineEdit* txtZoom_ = nullptr;
    std::array<QSlider*, 3> filterSliders_ {}; // brightness, contrast, saturation
    // This array has the same length of three as filterSliders_ above.
    std::array<QLineEdit*, 3> filterTexts_ {};
    QCheckBox* chkSharpen_ = nullptr;
    QCheckBox* chkDespeckle_ = nullptr;
    QPushButton* mbJpg_ = nullptr;
    QPushButton* mbAvi_ = nullptr;
    QFrame* frmLeft2_ = nullptr;
    QPushButton* mbVoltar_ = nullptr;
    QPushButton* mbSobre2_ = nullptr;
    // Playback bar
    QFrame* frmBottom_ = nullptr;
    QGroupBox* frmVelocidade_ = nullptr;
    QToolButton* mbMinVel_ = nullptr;
    QToolButton* mbPreviousVel_ = nullptr;
    QToolButton* mbNextVel_ = nullptr;
    QToolButton* mbMaxVel_ = nullptr;
    QGroupBox* frmRolagem_ = nullptr;
    SelectionSlider* sliderRolagem_ = nullptr;
    QLineEdit* txtTotFrames_ = nullptr;
    QLineEdit* txtFatorAceleracao_ = nullptr;
    // The playback bar holds seven acceleration buttons, each null until the bar is built.
    std::array<QToolButton*, 7> mbAceleracaoFrame_ {};
    QToolButton* mbStop_ = nullptr;
    QToolButton* mbPause_ = nullptr;
    QToolButton* mbPlay_ = nullptr;
    QToolButton* mbPrevious_ = nullptr;
    QToolButton* mbNext_ = nullptr;
    // The timer is held by pointer like the widgets, so it is also null until it is created.
    QTimer* tmPlay_ = nullptr;
    bool playTick_ = false; // a tick of TmPlay is stepping
    QRegion stepped_; // the pictures that tick drew
    // Mosaic
    std::array<PictureBox*, kPictureBoxes> pictures_ {};
    // This frame is separate from the pictures, so it can be moved and shown over them without
    // changing any picture box.
    QFrame* shpSelect_ = nullptr;
};

} // namespace qz::viewer
