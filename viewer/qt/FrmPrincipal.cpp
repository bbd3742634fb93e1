/*
 * Builds the viewer's 1024 x 768 main window in code and implements PrincipalView over it for
 * controller_. The constructor lays out the picture-box mosaic, folder bar, window buttons, search
 * panel, result panels and playback bar. It then wires each widget's operator events to a
 * controller_ handler or to the Playback that controller_ hands out. Mouse events of the picture
 * boxes and the zoom preview arrive through eventFilter. During a play-timer tick, refreshPicture
 * gathers the boxes to repaint in stepped_, and the tick handler paints them together when the
 * tick ends.
 */
#include "viewer/qt/FrmPrincipal.h"

#include "platform/draw/PictureBox.h"
#include "shared/qt/DesktopWindows.h"
#include "shared/qt/FileDialogs.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/KeyFilters.h"
#include "shared/qt/WinColour.h"
#include "viewer/qt/FrmExportaAvi.h"
#include "viewer/qt/FrmSobre.h"
#include "viewer/qt/SelectionSlider.h"
#include "viewer/qt/TimeBoxFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace qz::viewer {

namespace {

// The window is held at this size, and every panel's fixed coordinates are laid out within it.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr int kPanelLeft = 4; // 60 twips
// The width of every side panel and of their title strips.
constexpr int kPanelWidth = 195;

// The text number is kept as a string under kTagProperty, the same way FrmExportaAvi tags its
// widgets before qzLoadFormTexts runs.
void setTag(QObject* o, int number)
{
    o->setProperty(kTagProperty, QString::number(number));
}

QLabel* titleStrip(QWidget* parent, int textNumber, int y)
{
    auto* l = new QLabel(parent);
    setTag(l, textNumber);
    l->setGeometry(0, y, kPanelWidth, 18);
    // Auto-fill is needed for the Window colour below to be painted behind the text; otherwise a
    // label leaves its background unpainted.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    l->setIndent(4);
    return l;
}

// Each of the four values is converted on its own and truncated, so a width is not derived from
// the truncated edges.
QRect pixelRect(const TwipRect& r)
{
    return { twipsToPixelsTruncated(r.left), twipsToPixelsTruncated(r.top), twipsToPixelsTruncated(r.width),
        twipsToPixelsTruncated(r.height) };
}

QToolButton* toolButton(QWidget* parent, const QString& text, QRect geometry)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setGeometry(geometry);
    // Without auto-raise the buttons always show a raised frame, not only while the pointer is
    // over them.
    b->setAutoRaise(false);
    return b;
}

} // namespace

// A day of the calendar: a label that answers a click.
class DayLabelWidget : public QLabel {
public:
    DayLabelWidget(int index, QWidget* parent, std::function<void(int)> clicked)
        : QLabel(parent)
        , index_(index)
        , clicked_(std::move(clicked))
    {
        setObjectName("LblDiaCal");
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
    }

protected:
    // The handler is called only when the button is released inside an enabled label, so pressing
    // a day and dragging off it calls nothing. The index is the label's place in the grid, counted
    // row by row from 0.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (isEnabled() && rect().contains(e->position().toPoint())) clicked_(index_);
    }

private:
    int index_;
    std::function<void(int)> clicked_;
};

// Widgets built later lie above earlier siblings, so the mosaic is built first and stays under the
// panels and frames. connectEvents comes last because it needs every widget.
FrmPrincipal::FrmPrincipal(const Paths& paths, MessageBoxes& boxes, Calendar::TodayFn today, QWidget* parent)
    : QWidget(parent)
    , controller_(paths, *this, boxes, std::move(today))
{
    setObjectName("FrmPrincipal");
    setTag(this, 34);
    setFixedSize(kWindowWidth, kWindowHeight);
    // A window manager's title bar would push the playback bar below a 1024 x 768 screen.
    holdWholeScreen(this);
    keepDialogsRestored(this);
    buildMosaic();
    buildFolderBar();
    buildWindowButtons();
    buildSearchPanel();
    buildResultPanels();
    buildPlaybackBar();
    connectEvents();
}

FrmPrincipal::~FrmPrincipal() = default;

bool FrmPrincipal::initialize()
{
    return controller_.Form_Initialize();
}

void FrmPrincipal::load()
{
    // The tagged texts are filled in before Form_Load runs, so Form_Load finds the widgets' texts
    // already loaded.
    qzLoadFormTexts(this, Program::Viewer);
    controller_.Form_Load();
}

void FrmPrincipal::closeEvent(QCloseEvent* event)
{
    // Form_Unload runs before the base handler, and the event is left accepted, so the window
    // still closes.
    controller_.Form_Unload();
    QWidget::closeEvent(event);
}

void FrmPrincipal::buildFolderBar()
{
    frmTop_ = new QFrame(this);
    frmTop_->setObjectName("FrmTop");
    frmTop_->setGeometry(203, 4, 756, 30);
    auto* label = new QLabel(frmTop_);
    setTag(label, 2);
    // Wider than the original's 110 pixels so that "Pasta das imagens" fits with room before the
    // box, whose right edge stays where it was.
    label->setGeometry(4, 6, 116, 18);
    cmbPastaImagem_ = new QComboBox(frmTop_);
    cmbPastaImagem_->setObjectName("CmbPastaImagem");
    cmbPastaImagem_->setGeometry(124, 3, 588, 24);
    // The button sits just right of the box, which ends at 124 + 588 = 712.
    mbPastaImagem_ = toolButton(frmTop_, "...", { 718, 3, 32, 24 });
    mbPastaImagem_->setObjectName("Mb_PastaImagem");
}

void FrmPrincipal::buildWindowButtons()
{
    // What the window manager's title bar offered before the window gave it up.
    auto* minimize = toolButton(this, QString(), { 963, 7, 24, 24 });
    minimize->setObjectName("MinimizeButton");
    minimize->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    connect(minimize, &QToolButton::clicked, this, &QWidget::showMinimized);
    auto* close = toolButton(this, QString(), { 991, 7, 24, 24 });
    close->setObjectName("CloseButton");
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    // QWidget::close sends a close event, so this button also goes through closeEvent and
    // Form_Unload.
    connect(close, &QToolButton::clicked, this, &QWidget::close);
}

void FrmPrincipal::buildSearchPanel()
{
    frmLeft_ = new QFrame(this);
    frmLeft_->setObjectName("FrmLeft");
    frmLeft_->setGeometry(kPanelLeft, 4, kPanelWidth, 760);

    titleStrip(frmLeft_, 3, 0);
    auto* cal = new QFrame(frmLeft_);
    cal->setObjectName("FrmCal");
    cal->setGeometry(0, 20, kPanelWidth, 186);
    pctLeftCal_ = new QToolButton(cal);
    pctLeftCal_->setArrowType(Qt::LeftArrow);
    pctLeftCal_->setGeometry(2, 2, 22, 22);
    pctRightCal_ = new QToolButton(cal);
    pctRightCal_->setArrowType(Qt::RightArrow);
    pctRightCal_->setGeometry(kPanelWidth - 24, 2, 22, 22);
    lblTitleCal_ = new QLabel(cal);
    lblTitleCal_->setObjectName("LblTitleCal");
    lblTitleCal_->setAlignment(Qt::AlignCenter);
    lblTitleCal_->setGeometry(26, 2, kPanelWidth - 52, 22);
    lblTitleCal_->setStyleSheet("color: black; font-weight: bold;");
    lblSemanaCal_ = new QLabel(cal);
    lblSemanaCal_->setObjectName("LblSemanaCal");
    lblSemanaCal_->setGeometry(0, 26, kPanelWidth, 18);
    lblSemanaCal_->setAutoFillBackground(true);
    lblSemanaCal_->setStyleSheet("background-color: #808080; color: white;");
    lblSemanaCal_->setText("  D     S     T     Q     Q     S     S");
    // With a 195-pixel panel each of the seven columns is 27 pixels wide. Each label takes 25 of
    // them with a pixel on each side, and the rows start at y 46, 23 pixels apart.
    const int cellW = kPanelWidth / 7, cellH = 22;
    for (int i = 0; i < kDayLabels; ++i) {
        auto* l = new DayLabelWidget(i, cal, [this](int index) { controller_.LblDiaCal_Click(index); });
        l->setGeometry((i % 7) * cellW + 1, 46 + (i / 7) * (cellH + 1), cellW - 2, cellH);
        lblDiaCal_[static_cast<size_t>(i)] = l;
    }

    titleStrip(frmLeft_, 4, 212);
    txtHorarioDE_ = new QLineEdit("00:00:00", frmLeft_);
    txtHorarioDE_->setObjectName("TxtHorarioDE");
    // The length limit equals kTimeBoxMaxLength, which the key filter leaves the box to enforce
    // once the text is full.
    txtHorarioDE_->setMaxLength(kTimeBoxMaxLength);
    txtHorarioDE_->setGeometry(6, 234, 76, 22);
    auto* ate = new QLabel(frmLeft_);
    setTag(ate, 5);
    ate->setAlignment(Qt::AlignCenter);
    ate->setGeometry(84, 236, 26, 18);
    txtHorarioATE_ = new QLineEdit("23:59:59", frmLeft_);
    txtHorarioATE_->setObjectName("TxtHorarioATE");
    txtHorarioATE_->setMaxLength(kTimeBoxMaxLength);
    txtHorarioATE_->setGeometry(112, 234, 76, 22);
    // Each key in either box first goes through the filter to controller_.timeBoxKeyPress.
    for (QLineEdit* box : { txtHorarioDE_, txtHorarioATE_ })
        installTimeBoxFilter(
            box, [this](const TimeBoxEdit& edit, int key) { return controller_.timeBoxKeyPress(edit, key); });

    titleStrip(frmLeft_, 7, 262);
    for (int i = 0; i < 2; ++i) {
        optTipoGrv_[static_cast<size_t>(i)] = new QRadioButton(frmLeft_);
        setTag(optTipoGrv_[static_cast<size_t>(i)], 8 + i);
        optTipoGrv_[static_cast<size_t>(i)]->setGeometry(8 + i * 94, 284, 90, 20);
    }
    // The first option starts checked, so recordingTypeOption() answers 0 until the operator picks
    // the other one.
    optTipoGrv_[0]->setChecked(true);

    titleStrip(frmLeft_, 6, 310);
    lvCameras_ = new QTreeWidget(frmLeft_);
    lvCameras_->setObjectName("LVCameras");
    lvCameras_->setHeaderHidden(true);
    // A hidden header and no root decoration make a flat list; setCameraRows gives each row a tick
    // box.
    lvCameras_->setRootIsDecorated(false);
    lvCameras_->setGeometry(0, 330, kPanelWidth, 330);

    titleStrip(frmLeft_, 10, 666);
    mbPesquisar_ = new QPushButton(frmLeft_);
    mbPesquisar_->setObjectName("MbPesquisar");
    setTag(mbPesquisar_, 11);
    mbPesquisar_->setGeometry(6, 690, 88, 30);
    mbSobre_ = new QPushButton(frmLeft_);
    mbSobre_->setObjectName("MbSobre");
    setTag(mbSobre_, 12);
    mbSobre_->setGeometry(100, 690, 88, 30);
}

void FrmPrincipal::buildResultPanels()
{
    frmLeft1_ = new QFrame(this);
    frmLeft1_->setObjectName("FrmLeft1");
    // Built at the search panel's own top-left corner, so setPanel decides which of the two shows.
    frmLeft1_->setGeometry(kPanelLeft, 4, kPanelWidth, 610);
    titleStrip(frmLeft1_, 30, 0);
    chkZoom_ = new QCheckBox(frmLeft1_);
    chkZoom_->setObjectName("ChkZoom");
    setTag(chkZoom_, 31);
    chkZoom_->setGeometry(6, 22, 180, 20);
    pctImagemZoom_ = new PictureBox(frmLeft1_);
    pctImagemZoom_->setObjectName("PctImagem_Zoom");
    // Centred in the panel at (195 - 176) / 2 = 9 pixels from the left, and sized
    // kZoomPreviewWidth by kZoomPreviewHeight, the pixel space that ZoomModel works in.
    pctImagemZoom_->setGeometry(
        (kPanelWidth - kZoomPreviewWidth) / 2, 44, kZoomPreviewWidth, kZoomPreviewHeight);
    pctImagemZoom_->setBackColor(kPictureBackground);
    pctImagemZoom_->clear();
    // Its mouse events reach eventFilter, and from there zoomPreviewMouseEvent.
    pctImagemZoom_->installEventFilter(this);
    shpZoom_ = new QFrame(pctImagemZoom_);
    shpZoom_->setObjectName("ShpZoom");
    shpZoom_->setStyleSheet("border: 2px solid yellow; background: transparent;");
    // The zoom frame is a child of the preview, so its geometry is in preview pixels, and it lets
    // mouse events through to the preview beneath it.
    shpZoom_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpZoom_->hide();
    sliderZoom_ = new QSlider(Qt::Horizontal, frmLeft1_);
    sliderZoom_->setObjectName("SliderZoom");
    // The range is 10 to 100 percent, starting at 30 as ZoomControls does.
    sliderZoom_->setRange(10, 100);
    sliderZoom_->setValue(30);
    sliderZoom_->setGeometry(6, 182, 140, 22);
    txtZoom_ = new QLineEdit("0", frmLeft1_);
    txtZoom_->setObjectName("TxtZoom");
    txtZoom_->setReadOnly(true);
    txtZoom_->setGeometry(150, 182, 38, 22);

    titleStrip(frmLeft1_, 16, 212);
    static const char* const kSliderNames[3] = { "SliderBrilho", "SliderContraste", "SliderSaturacao" };
    static const char* const kTextNames[3] = { "TxtBrilho", "TxtContraste", "TxtSaturacao" };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(frmLeft1_);
        setTag(label, 17 + i);
        label->setGeometry(6, 234 + i * 48, 180, 18);
        filterSliders_[static_cast<size_t>(i)] = new QSlider(Qt::Horizontal, frmLeft1_);
        filterSliders_[static_cast<size_t>(i)]->setObjectName(kSliderNames[i]);
        // The range is -100 to 100, as for the per-camera brightness, contrast and saturation.
        filterSliders_[static_cast<size_t>(i)]->setRange(-100, 100);
        filterSliders_[static_cast<size_t>(i)]->setGeometry(6, 254 + i * 48, 140, 22);
        filterTexts_[static_cast<size_t>(i)] = new QLineEdit("0", frmLeft1_);
        filterTexts_[static_cast<size_t>(i)]->setObjectName(kTextNames[i]);
        filterTexts_[static_cast<size_t>(i)]->setReadOnly(true);
        filterTexts_[static_cast<size_t>(i)]->setGeometry(150, 254 + i * 48, 38, 22);
    }
    chkSharpen_ = new QCheckBox(frmLeft1_);
    chkSharpen_->setObjectName("ChkSharpen");
    setTag(chkSharpen_, 20);
    chkSharpen_->setGeometry(6, 380, 180, 20);
    chkDespeckle_ = new QCheckBox(frmLeft1_);
    chkDespeckle_->setObjectName("ChkDespeckle");
    setTag(chkDespeckle_, 21);
    chkDespeckle_->setGeometry(6, 402, 180, 20);

    titleStrip(frmLeft1_, 22, 430);
    mbJpg_ = new QPushButton("JPG", frmLeft1_);
    mbJpg_->setObjectName("MbJpg");
    mbJpg_->setGeometry(6, 454, 88, 30);
    mbAvi_ = new QPushButton("AVI", frmLeft1_);
    mbAvi_->setObjectName("MbAvi");
    mbAvi_->setGeometry(100, 454, 88, 30);

    frmLeft2_ = new QFrame(this);
    frmLeft2_->setObjectName("FrmLeft2");
    // It sits at y 620, just below the 610-pixel result panel, and holds MbVoltar and a second
    // about button wired to MbSobre2_Click.
    frmLeft2_->setGeometry(kPanelLeft, 620, kPanelWidth, 64);
    titleStrip(frmLeft2_, 10, 0);
    mbVoltar_ = new QPushButton(frmLeft2_);
    mbVoltar_->setObjectName("MbVoltar");
    setTag(mbVoltar_, 32);
    mbVoltar_->setGeometry(6, 24, 88, 30);
    mbSobre2_ = new QPushButton(frmLeft2_);
    mbSobre2_->setObjectName("MbSobre2");
    setTag(mbSobre2_, 12);
    mbSobre2_->setGeometry(100, 24, 88, 30);
}

void FrmPrincipal::buildPlaybackBar()
{
    frmBottom_ = new QFrame(this);
    frmBottom_->setObjectName("FrmBottom");
    // The bar runs from x 203, right of the side panels, to 1015, and from y 684 to 764.
    frmBottom_->setGeometry(203, 684, 812, 80);

    frmVelocidade_ = new QGroupBox(frmBottom_);
    frmVelocidade_->setObjectName("FrmVelocidade");
    frmVelocidade_->setGeometry(0, 0, 170, 76);
    mbMinVel_ = toolButton(frmVelocidade_, "|<", { 6, 30, 36, 32 });
    mbPreviousVel_ = toolButton(frmVelocidade_, "<", { 46, 30, 36, 32 });
    mbNextVel_ = toolButton(frmVelocidade_, ">", { 86, 30, 36, 32 });
    mbMaxVel_ = toolButton(frmVelocidade_, ">|", { 126, 30, 36, 32 });

    frmRolagem_ = new QGroupBox(frmBottom_);
    frmRolagem_->setObjectName("FrmRolagem");
    setTag(frmRolagem_, 14);
    frmRolagem_->setGeometry(176, 0, 430, 76);
    sliderRolagem_ = new SelectionSlider(Qt::Horizontal, frmRolagem_);
    sliderRolagem_->setObjectName("SliderRolagem");
    sliderRolagem_->setMinimum(1);
    sliderRolagem_->setGeometry(6, 20, 320, 22);
    txtTotFrames_ = new QLineEdit(frmRolagem_);
    txtTotFrames_->setReadOnly(true);
    txtTotFrames_->setGeometry(332, 20, 90, 22);
    txtFatorAceleracao_ = new QLineEdit(frmRolagem_);
    txtFatorAceleracao_->setReadOnly(true);
    txtFatorAceleracao_->setGeometry(6, 46, 190, 24);
    for (int i = 0; i < 7; ++i)
        mbAceleracaoFrame_[static_cast<size_t>(i)]
            = toolButton(frmRolagem_, QString::number(i + 1), { 200 + i * 32, 46, 30, 24 });

    mbPrevious_ = toolButton(frmBottom_, "<<", { 614, 20, 36, 40 });
    mbStop_ = toolButton(frmBottom_, "■", { 654, 20, 36, 40 });
    mbPlay_ = toolButton(frmBottom_, "▶", { 694, 20, 36, 40 });
    // Play and Pause share one place; showTransportButtons sets which of them is visible.
    mbPause_ = toolButton(frmBottom_, "❚❚", { 694, 20, 36, 40 });
    mbNext_ = toolButton(frmBottom_, ">>", { 734, 20, 36, 40 });
    // Created idle; setPlayTimer sets its interval and starts or stops it.
    tmPlay_ = new QTimer(this);
    tmPlay_->setObjectName("TmPlay");
}

void FrmPrincipal::buildMosaic()
{
    for (int i = 0; i < kPictureBoxes; ++i) {
        auto* box = new PictureBox(this);
        box->setObjectName(QString("PctImagem%1").arg(i));
        box->hide();
        box->setEnabled(false);
        // Each box starts hidden and disabled, and its mouse events go through eventFilter to
        // pictureMouseEvent with its index.
        box->installEventFilter(this);
        pictures_[static_cast<size_t>(i)] = box;
    }
    shpSelect_ = new QFrame(this);
    shpSelect_->setObjectName("ShpSelect");
    shpSelect_->setFrameShape(QFrame::Box);
    shpSelect_->setStyleSheet("border: 2px solid red; background: transparent;");
    // Created after the boxes so that it lies above them, and transparent to the mouse so that a
    // click on the frame reaches the box beneath.
    shpSelect_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpSelect_->hide();
}

void FrmPrincipal::connectEvents()
{
    // activated is emitted only for the operator's choice, and setFolderEntries also blocks the
    // box's signals, so filling the list runs no handler.
    connect(cmbPastaImagem_, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { controller_.CmbPastaImagem_Click(index); });
    connect(mbPastaImagem_, &QToolButton::clicked, this, [this] {
        // Shown as "Imagens (*.hrr, *.sns)"; it lists the image files, whose names begin with IMG.
        QFileDialog dialog(this, QString::fromStdString(qzLoadResText(Program::Viewer, 13).value_or("")),
            cmbPastaImagem_->currentText().trimmed(),
            QStringLiteral("Imagens (*.hrr, *.sns) (img*.hrr* img*.sns*)"));
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        // ExistingFile picks a file, not a folder, so the path handed to folderChosen is the
        // chosen file's.
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The name box starts with "Imagem", and the dialog opens in the folder text that the box
        // shows, with blanks trimmed.
        dialog.selectFile(QStringLiteral("Imagem"));
        localiseFileDialog(dialog);
        // Cancelling, or an empty selection, leaves everything as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        controller_.folderChosen(dialog.selectedFiles().first().toStdString());
    });
    connect(pctLeftCal_, &QToolButton::clicked, this, [this] { controller_.PctLeftCal_Click(); });
    connect(pctRightCal_, &QToolButton::clicked, this, [this] { controller_.PctRightCal_Click(); });
    // Each option passes its index, 0 or 1, to OptTipoGrv_Click.
    for (int i = 0; i < 2; ++i)
        connect(optTipoGrv_[static_cast<size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { controller_.OptTipoGrv_Click(i); });
    connect(mbPesquisar_, &QPushButton::clicked, this, [this] { controller_.MbPesquisar_Click(); });
    connect(mbVoltar_, &QPushButton::clicked, this, [this] { controller_.MbVoltar_Click(); });

    // The adjustment panel: handlers run on the operator's changes only.
    const auto onScroll = [this](QSlider* slider, auto handler) {
        // actionTriggered comes from the operator's mouse and keys, never from setValue, and at
        // that moment only sliderPosition() holds the new place. The handler is a pointer to a
        // controller member and is called on controller_.
        connect(slider, &QSlider::actionTriggered, this, [this, slider, handler](int action) {
            if (action != QAbstractSlider::SliderNoAction) (controller_.*handler)(slider->sliderPosition());
        });
    };
    onScroll(filterSliders_[0], &PrincipalController::SliderBrilho_Scroll);
    onScroll(filterSliders_[1], &PrincipalController::SliderContraste_Scroll);
    onScroll(filterSliders_[2], &PrincipalController::SliderSaturacao_Scroll);
    onScroll(sliderZoom_, &PrincipalController::SliderZoom_Scroll);
    // Unlike toggled, clicked is not emitted by setChecked, so setFilterControls and
    // setZoomControls can tick these boxes without running a handler.
    connect(chkSharpen_, &QCheckBox::clicked, this, [this](bool on) { controller_.ChkSharpen_Click(on); });
    connect(
        chkDespeckle_, &QCheckBox::clicked, this, [this](bool on) { controller_.ChkDespeckle_Click(on); });
    connect(chkZoom_, &QCheckBox::clicked, this, [this](bool on) { controller_.ChkZoom_Click(on); });
    connect(mbJpg_, &QPushButton::clicked, this, [this] { controller_.MbJpg_Click(); });
    connect(mbAvi_, &QPushButton::clicked, this, [this] { controller_.MbAvi_Click(); });
    connect(mbSobre_, &QPushButton::clicked, this, [this] { controller_.MbSobre_Click(); });
    connect(mbSobre2_, &QPushButton::clicked, this, [this] { controller_.MbSobre2_Click(); });

    // p refers into controller_, a member of the window, so the lambdas below may hold it for as
    // long as their connections last, and those end with the window.
    Playback& p = controller_.playback();
    connect(mbPlay_, &QToolButton::clicked, this, [&p] { p.MbPlay_Click(); });
    connect(mbPause_, &QToolButton::clicked, this, [&p] { p.MbPause_Click(); });
    connect(mbStop_, &QToolButton::clicked, this, [&p] { p.MbStop_Click(); });
    connect(mbNext_, &QToolButton::clicked, this, [&p] { p.MbNext_Click(); });
    connect(mbPrevious_, &QToolButton::clicked, this, [&p] { p.MbPrevious_Click(); });
    connect(mbMinVel_, &QToolButton::clicked, this, [&p] { p.MbMinVel_Click(); });
    connect(mbMaxVel_, &QToolButton::clicked, this, [&p] { p.MbMaxVel_Click(); });
    connect(mbPreviousVel_, &QToolButton::clicked, this, [&p] { p.MbPreviousVel_Click(); });
    connect(mbNextVel_, &QToolButton::clicked, this, [&p] { p.MbNextVel_Click(); });
    // The handler gets 0 to 6 for the buttons captioned 1 to 7.
    for (int i = 0; i < 7; ++i)
        connect(mbAceleracaoFrame_[static_cast<size_t>(i)], &QToolButton::clicked, this,
            [&p, i] { p.MbAceleracaoFrame_Click(i); });
    // The slider's position has moved when the action is reported; its value follows after.
    connect(sliderRolagem_, &QSlider::actionTriggered, this, [this, &p](int action) {
        if (action != QAbstractSlider::SliderNoAction)
            p.SliderRolagem_Scroll(sliderRolagem_->sliderPosition());
    });
    // On release, the slider's value rather than its position is handed to SliderRolagem_MouseUp.
    connect(sliderRolagem_, &QSlider::sliderReleased, this,
        [this, &p] { p.SliderRolagem_MouseUp(sliderRolagem_->value()); });
    // At the fastest speed a tick is due again as soon as it ends: each group is painted before
    // the next step, or the operator would see none of them.
    connect(tmPlay_, &QTimer::timeout, this, [this, &p] {
        // playTick_ is set only while TmPlay_Timer runs, so refreshPicture collects the boxes it
        // touches in stepped_ instead of scheduling separate updates.
        playTick_ = true;
        p.TmPlay_Timer();
        playTick_ = false;
        if (stepped_.isEmpty()) return;
        // The playback bar is repainted together with the boxes, and repaint() paints at once
        // instead of waiting for the event loop.
        const QRegion shown = stepped_ + frmBottom_->geometry();
        stepped_ = QRegion();
        repaint(shown);
    });
}

bool FrmPrincipal::eventFilter(QObject* watched, QEvent* event)
{
    // The preview is tested first, then the mosaic boxes by index. Both handlers return false, so
    // the widgets still receive their own events.
    if (watched == pctImagemZoom_) return zoomPreviewMouseEvent(event);
    for (int i = 0; i < kPictureBoxes; ++i)
        if (watched == pictures_[static_cast<size_t>(i)]) return pictureMouseEvent(i, event);
    return QWidget::eventFilter(watched, event);
}

namespace {

// The Windows button code of a mouse event: 1 left, 2 right, 4 middle.
int buttonCode(const QMouseEvent& e)
{
    // e.button() names the button that caused the event, so for a release it is the one let go;
    // any other button gives 0.
    switch (e.button()) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool FrmPrincipal::pictureMouseEvent(int index, QEvent* event)
{
    // A double click arrives as press, release, double-click and release, so PctImagem_MouseUp
    // runs twice around one PctImagem_DblClick.
    if (event->type() == QEvent::MouseButtonRelease)
        controller_.PctImagem_MouseUp(index, buttonCode(*static_cast<QMouseEvent*>(event)));
    else if (event->type() == QEvent::MouseButtonDblClick)
        controller_.PctImagem_DblClick(index);
    return false;
}

bool FrmPrincipal::zoomPreviewMouseEvent(QEvent* event)
{
    // The cast is made only inside the three mouse cases, where the event is a QMouseEvent.
    // Positions are passed on as doubles, with any fractions of a pixel that Qt gives.
    const auto position = [event] { return static_cast<QMouseEvent*>(event)->position(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        controller_.PctImagem_Zoom_MouseDown(position().x(), position().y());
        break;
    // Mouse tracking is not turned on for the preview here, so moves arrive only while a button is
    // held down.
    case QEvent::MouseMove:
        controller_.PctImagem_Zoom_MouseMove(position().x(), position().y());
        break;
    case QEvent::MouseButtonRelease:
        controller_.PctImagem_Zoom_MouseUp();
        break;
    default:
        break;
    }
    return false;
}

QWidget* FrmPrincipal::panel(Panel p) const
{
    switch (p) {
    case Panel::FolderBar:
        return frmTop_;
    case Panel::Search:
        return frmLeft_;
    case Panel::Result1:
        return frmLeft1_;
    case Panel::Result2:
        return frmLeft2_;
    case Panel::PlaybackBar:
        return frmBottom_;
    }
    return nullptr;
}

void FrmPrincipal::setFolderEntries(const std::vector<std::string>& entries, int selected)
{
    // The blocker keeps the box's change signals quiet while the list is rebuilt and the selection
    // set; a selected index of -1 leaves no entry current.
    const QSignalBlocker block(cmbPastaImagem_);
    cmbPastaImagem_->clear();
    for (const auto& e : entries)
        cmbPastaImagem_->addItem(QString::fromStdString(e));
    cmbPastaImagem_->setCurrentIndex(selected);
}

void FrmPrincipal::setFolderDialogEnabled(bool enabled)
{
    mbPastaImagem_->setEnabled(enabled);
}

void FrmPrincipal::showCalendar(const Calendar& calendar)
{
    lblTitleCal_->setText(QString::fromStdString(calendar.title()));
    for (int i = 0; i < kDayLabels; ++i) {
        const auto& day = calendar.labels()[static_cast<size_t>(i)];
        DayLabelWidget* l = lblDiaCal_[static_cast<size_t>(i)];
        l->setText(QString::fromStdString(day.caption));
        l->setEnabled(day.enabled);
        QPalette p = l->palette();
        // The chosen day gets a white back colour, and every other day gets the other one.
        p.setColor(QPalette::Window, winColor(day.chosen ? 0xFFFFFF : 0xD7C7BD));
        // Greyed days stay readable: a dark grey at more than 3:1 against the day's back colour
        // (the style's own light grey nearly vanishes on it).
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(90, 90, 90));
        l->setPalette(p);
    }
}

void FrmPrincipal::setCameraRows(const std::vector<std::string>& names)
{
    lvCameras_->clear();
    for (const auto& name : names) {
        // Rows come in the order of names, so cameraRowsTicked answers index for index.
        auto* item = new QTreeWidgetItem(lvCameras_, { QString::fromStdString(name) });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

std::vector<bool> FrmPrincipal::cameraRowsTicked() const
{
    std::vector<bool> ticked;
    // One entry per row, ticked or not, in row order; an empty list gives an empty vector.
    for (int i = 0; i < lvCameras_->topLevelItemCount(); ++i)
        ticked.push_back(lvCameras_->topLevelItem(i)->checkState(0) == Qt::Checked);
    return ticked;
}

std::string FrmPrincipal::startTimeText() const
{
    return txtHorarioDE_->text().toStdString();
}
std::string FrmPrincipal::endTimeText() const
{
    return txtHorarioATE_->text().toStdString();
}
void FrmPrincipal::focusStartTime()
{
    txtHorarioDE_->setFocus();
}
void FrmPrincipal::focusEndTime()
{
    txtHorarioATE_->setFocus();
}
int FrmPrincipal::recordingTypeOption() const
{
    // Any state other than the first option being checked counts as 1.
    return optTipoGrv_[0]->isChecked() ? 0 : 1;
}

void FrmPrincipal::setPanel(Panel p, bool visible, bool enabled)
{
    QWidget* w = panel(p);
    w->setVisible(visible);
    w->setEnabled(enabled);
}

void FrmPrincipal::setBusy(bool busy)
{
    busy_.set(busy);
}

void FrmPrincipal::setPictureBox(
    int index, const TwipRect& rect, bool visible, bool enabled, uint32_t background)
{
    PictureBox* box = pictures_[static_cast<size_t>(index)];
    box->setGeometry(pixelRect(rect));
    // The picture follows the widget's size at once, so the first drawing finds it. A new back
    // colour empties the box, as it does a picture box: what it showed before belongs to another
    // search or layout, and a box with a picture to show is drawn again from its tag.
    box->setBackColor(background);
    // The geometry is set first, so the target is resized to the box's new width and height.
    box->target().resize(box->width(), box->height());
    box->clear();
    box->setVisible(visible);
    box->setEnabled(enabled);
}

void FrmPrincipal::hidePictureBox(int index)
{
    PictureBox* box = pictures_[static_cast<size_t>(index)];
    box->setEnabled(false);
    box->hide();
}

QZ_HWND FrmPrincipal::pictureHandle(int index) const
{
    return pictures_[static_cast<size_t>(index)]->handle();
}
void FrmPrincipal::refreshPicture(int index)
{
    PictureBox* box = pictures_[static_cast<size_t>(index)];
    // Outside a play tick, update() schedules the paint through the event loop, where several
    // requests can merge.
    if (playTick_)
        stepped_ += box->geometry(); // painted at the end of the tick
    else
        box->update();
}
QZ_HWND FrmPrincipal::zoomPreviewHandle() const
{
    return pctImagemZoom_->handle();
}
void FrmPrincipal::refreshZoomPreview()
{
    pctImagemZoom_->update();
}

void FrmPrincipal::setSelectionFrame(const TwipRect* rect)
{
    if (!rect) {
        shpSelect_->hide();
        return;
    }
    shpSelect_->setGeometry(pixelRect(*rect));
    // Raised each time it is shown, so it lies above every picture box whatever has happened to
    // the stacking since.
    shpSelect_->raise();
    shpSelect_->show();
}

void FrmPrincipal::setPositionText(const std::string& text)
{
    txtTotFrames_->setText(QString::fromStdString(text));
}
void FrmPrincipal::setScrollEnabled(bool enabled)
{
    sliderRolagem_->setEnabled(enabled);
}

void FrmPrincipal::setScrollRange(int32_t minimum, int32_t maximum)
{
    // Blocked signals keep anything connected to the slider from hearing a range or value change
    // made from code; actionTriggered does not fire for these calls anyway.
    const QSignalBlocker block(sliderRolagem_);
    sliderRolagem_->setRange(minimum, maximum);
}

void FrmPrincipal::setScrollValue(int32_t value)
{
    const QSignalBlocker block(sliderRolagem_);
    sliderRolagem_->setValue(value);
}

void FrmPrincipal::setScrollSelection(int32_t length)
{
    sliderRolagem_->setSelectionLength(length);
}

void FrmPrincipal::setSpeedButtonsEnabled(bool enabled)
{
    for (QToolButton* b : { mbMinVel_, mbPreviousVel_, mbNextVel_, mbMaxVel_ })
        b->setEnabled(enabled);
}

void FrmPrincipal::setAccelerationButtonsEnabled(bool enabled)
{
    for (QToolButton* b : mbAceleracaoFrame_)
        b->setEnabled(enabled);
}

void FrmPrincipal::setPlaybackToolTips()
{
    // A missing text leaves an empty tool tip.
    const auto tip = [](QWidget* w, int number) {
        w->setToolTip(QString::fromStdString(qzLoadResText(Program::Viewer, number).value_or("")));
    };
    tip(mbStop_, 1001);
    tip(mbPause_, 1002);
    tip(mbPlay_, 1003);
    tip(mbPrevious_, 1004);
    tip(mbNext_, 1005);
    tip(txtTotFrames_, 1006);
    tip(mbMinVel_, 1007);
    tip(mbMaxVel_, 1008);
    tip(mbPreviousVel_, 1009);
    tip(mbNextVel_, 1010);
    // All seven acceleration buttons share text 1011.
    for (QToolButton* b : mbAceleracaoFrame_)
        tip(b, 1011);
}

void FrmPrincipal::showTransportButtons(const TransportButtons& b)
{
    mbStop_->setEnabled(b.stopEnabled);
    mbStop_->setVisible(b.stopVisible);
    mbPause_->setEnabled(b.pauseEnabled);
    mbPause_->setVisible(b.pauseVisible);
    mbPlay_->setEnabled(b.playEnabled);
    mbPlay_->setVisible(b.playVisible);
    mbPrevious_->setEnabled(b.previousEnabled);
    mbPrevious_->setVisible(b.previousVisible);
    mbNext_->setEnabled(b.nextEnabled);
    mbNext_->setVisible(b.nextVisible);
}

void FrmPrincipal::setPlayTimer(bool enabled, uint32_t intervalMs)
{
    // The interval is written whether or not the timer runs; start() is called only when the timer
    // is idle.
    tmPlay_->setInterval(static_cast<int>(intervalMs));
    if (!enabled)
        tmPlay_->stop();
    else if (!tmPlay_->isActive())
        tmPlay_->start();
}

void FrmPrincipal::setSpeedCaption(const std::string& caption)
{
    frmVelocidade_->setTitle(QString::fromStdString(caption));
}

void FrmPrincipal::setAccelerationText(const std::string& text)
{
    txtFatorAceleracao_->setText(QString::fromStdString(text));
}

void FrmPrincipal::setAdjustPanelEnabled(bool enabled)
{
    frmLeft1_->setEnabled(enabled);
}

void FrmPrincipal::setFilterControls(const FilterControls& c)
{
    const int values[3] = { c.brightness, c.contrast, c.saturation };
    for (size_t i = 0; i < 3; ++i) {
        // The blocker keeps setValue quiet for valueChanged listeners; the controller's handlers
        // hang on actionTriggered, which setValue never emits.
        const QSignalBlocker block(filterSliders_[i]);
        filterSliders_[i]->setValue(values[i]);
        filterTexts_[i]->setText(QString::number(values[i]));
    }
    // setChecked does not emit clicked, so neither ChkSharpen_Click nor ChkDespeckle_Click runs.
    chkSharpen_->setChecked(c.sharpen);
    chkDespeckle_->setChecked(c.despeckle);
}

void FrmPrincipal::setFilterText(FilterSlider slider, const std::string& text)
{
    filterTexts_[static_cast<size_t>(slider)]->setText(QString::fromStdString(text));
}

void FrmPrincipal::setZoomControls(const ZoomControls& z)
{
    chkZoom_->setChecked(z.checked);
    // A preview that is to be disabled is first emptied to its back colour.
    if (!z.previewEnabled) pctImagemZoom_->clear();
    pctImagemZoom_->setEnabled(z.previewEnabled);
    // Without a frame the zoom rectangle is hidden; with one, it is placed through setZoomFrame.
    if (z.frame)
        setZoomFrame(*z.frame);
    else
        shpZoom_->hide();
    {
        const QSignalBlocker block(sliderZoom_);
        sliderZoom_->setValue(z.sliderValue);
    }
    sliderZoom_->setEnabled(z.sliderEnabled);
    setZoomText(z.text);
}

void FrmPrincipal::setZoomFrame(const ZoomRect& r)
{
    // ZoomRect is in preview pixels and the frame is a child of the preview, so the values are
    // used as they stand.
    shpZoom_->setGeometry(r.left, r.top, r.width, r.height);
    shpZoom_->raise();
    shpZoom_->show();
}

void FrmPrincipal::setZoomText(const std::string& text)
{
    txtZoom_->setText(QString::fromStdString(text));
}

std::optional<std::string> FrmPrincipal::chooseSaveFile(const SaveFileDialog& d)
{
    // "JPG (*.jpg)|*.jpg": the part before the bar is the filter Qt shows, the one after it the
    // extension that a name without one gets.
    const QString filter = QString::fromStdString(d.filter);
    // From "JPG (*.jpg)|*.jpg", the shown filter is "JPG (*.jpg)" and the suffix is what follows
    // the last '.' after the bar, "jpg". A filter with no bar gives an empty suffix, so names are
    // kept as typed.
    const QString shown = filter.section('|', 0, 0);
    const QString suffix = filter.section('|', 1, 1).section('.', -1);
    QFileDialog dialog(this, QString::fromStdString(d.title), QString::fromStdString(d.startFolder), shown);
    // Save mode with AnyFile lets the operator name a file that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(QString::fromStdString(d.fileName));
    localiseFileDialog(dialog);
    // Cancelling, or an empty selection, gives nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

void FrmPrincipal::showExportAvi()
{
    // The dialog lives on the stack while exec() runs, which blocks until the dialog ends, and its
    // logic shares controller_ with the window.
    FrmExportaAvi dialog(controller_, this);
    dialog.exec();
}

void FrmPrincipal::showAbout()
{
    // Shown modally and destroyed when exec() returns.
    FrmSobreNorv about(this);
    about.exec();
}

} // namespace qz::viewer
