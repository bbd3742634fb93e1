/*
 * Builds the PTZ window's Qt widgets at fixed twip positions and passes the operator's clicks,
 * presses, releases and slider moves to the FrmPTZOper controller it owns. The controller answers
 * through the PtzView methods. showControls repaints every control from one PtzControls value, and
 * rendering_ keeps the repaint's own slider changes from coming back as operator input. Mouse
 * presses on the movement buttons and slider releases arrive through eventFilter, and activation
 * arrives through event. PtzWindowSlot keeps at most one such window through a QPointer, creating
 * it on the first open and filling it again on later ones.
 */
#include "station/windows/ptz/FrmPTZOperWindow.h"

#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"
#include "station/core/StationServices.h"
#include "station/core/StationText.h"
#include "station/core/commands/RemotePorts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace qz::inline station {

namespace {

// The narrow window ends at 4070 twips, before the preset names start at kNamesLeft 4100, so only
// the wide width of 8790 shows them.
constexpr int kNarrowWidth = 4070;
constexpr int kWideWidth = 8790;
constexpr int kInnerHeight = 4465;
constexpr int kButtonTwips = 600; // 40 pixels
constexpr int kPresetTwips = 372;
constexpr int kPresetLeft = 2200;
constexpr int kWideButtonTwips = 270; // wide enough for its arrow; the frame still ends inside the window
constexpr int kPresetTop = 280;
constexpr int kNamesLeft = 4100;
constexpr int kNameRowTwips = 360;
constexpr int kNameViewTwips = 2880;
constexpr uint32_t kHeadingLineColour = 0x800000;
constexpr uint32_t kPresetFrameColour = 0xFFC0C0;
constexpr uint32_t kPresetOnColour = 0x80FFFF;

// Converts each field from twips to pixels separately. At the 15 twips a pixel that kButtonTwips
// assumes, twips(120, 280, 600, 600) gives about (8, 19, 40, 40).
QRect twips(int x, int y, int w, int h)
{
    return QRect(twipsToPixelsRounded(x), twipsToPixelsRounded(y), twipsToPixelsRounded(w), twipsToPixelsRounded(h));
}

// Sets the window, button and base roles alike, so the colour shows whether the widget paints as a
// panel, a button face or an edit field. Auto fill makes a plain QWidget or QFrame paint its
// window colour.
void setBack(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The lens and movement buttons' pictures, and their text numbers for tool tips.
struct MoveButton {
    const char* glyph;
    int tip; // 0: none
    int x;
    int y;
};
// Indexes 0..5 are the lens pairs, matching kLensButtons, and 6..9 are the arrows. The arrows
// surround (705, 2500), where ChkPan sits.
constexpr std::array<MoveButton, kPtzButtons> kMoveButtons { {
    { "Z+", 1005, 120, 280 },
    { "Z\u2212", 1006, 120, 880 },
    { "F\u2193", 1013, 705, 280 },
    { "F\u2191", 1014, 705, 880 },
    { "I\u2212", 1023, 1290, 280 },
    { "I+", 1026, 1290, 880 },
    { "\u25B2", 0, 705, 1900 },
    { "\u25C0", 0, 105, 2500 },
    { "\u25BC", 0, 705, 3100 },
    { "\u25B6", 0, 1305, 2500 },
} };

} // namespace

// controller_ is constructed before the body creates most of the widgets. The controller is first
// told to load at the end of the body.
FrmPTZOperWindow::FrmPTZOperWindow(QWidget* owner, MosaicControl* tiles, TimerFactory& timers)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , pan_(new QToolButton(this))
    , tour_(nullptr)
    , slider_(new QSlider(Qt::Horizontal, this))
    , wideButton_(nullptr)
    , presetFrame_(new QFrame(this))
    , nameFrame_(new QFrame(this))
    , nameRows_(nullptr)
    , nameScroll_(nullptr)
    , controller_(*this, tiles, timers)
    , sliderKeys_([this](const QKeyEvent&) { controller_.SliderVelocidade_Release(slider_->value()); })
{
    setObjectName(QStringLiteral("FrmPTZOper"));
    // Closing deletes the window, which clears PtzWindowSlot's QPointer, so the next open builds a
    // new window.
    setAttribute(Qt::WA_DeleteOnClose);

    // Each heading pairs with the rule of the same index. Every showControls replaces heading 2's
    // text with speedHeading.
    const std::array<int, 4> headingTexts { 170, 171, 172, 294 };
    for (std::size_t i = 0; i < headings_.size(); ++i) {
        lines_[i] = new QFrame(this);
        setBack(lines_[i], winColor(kHeadingLineColour));
        headings_[i] = new QLabel(this);
        headings_[i]->setProperty(kTagProperty, QString::number(headingTexts[i]));
        headings_[i]->setTextFormat(Qt::PlainText);
        headings_[i]->setAutoFillBackground(true); // the line runs behind the text, not through it
    }

    for (int i = 0; i < kPtzButtons; ++i) {
        const MoveButton& b = kMoveButtons[static_cast<std::size_t>(i)];
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("CmdPTZ%1").arg(i));
        button->setText(QString::fromUtf8(b.glyph));
        button->setGeometry(twips(b.x, b.y, kButtonTwips, kButtonTwips));
        if (b.tip != 0) button->setToolTip(QString::number(b.tip));
        // Presses and releases reach the controller only through eventFilter and not through
        // clicked, so a movement can last from the press until the release.
        button->installEventFilter(this);
        move_[static_cast<std::size_t>(i)] = button;
    }
    pan_->setObjectName(QStringLiteral("ChkPan"));
    pan_->setCheckable(true);
    pan_->setText(QStringLiteral("\u21BB"));
    pan_->setGeometry(twips(705, 2500, kButtonTwips, kButtonTwips));
    connect(pan_, &QToolButton::clicked, this, [this](bool ticked) { controller_.ChkPan_Click(ticked); });

    slider_->setObjectName(QStringLiteral("SliderVelocidade"));
    slider_->setGeometry(twips(30, 4120, 1980, 330));
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setSingleStep(1);
    // Key and page steps are both 1, so each press moves the speed by one step.
    slider_->setPageStep(1);
    // The filter sends the speed when the mouse button or key is released, not on every
    // intermediate value.
    slider_->installEventFilter(this);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        // Values set by showControls are not operator scrolls and are not passed on.
        if (!rendering_) controller_.SliderVelocidade_Scroll(value);
    });

    // Preset buttons, 4 a row, the tour box and the wide-view button in a frame of their own.
    setBack(presetFrame_, winColor(kPresetFrameColour));
    // Four columns of 372 twips plus the wide button's 270 make 1758 twips. Eight rows plus 330
    // for the tour box make 3306.
    presetFrame_->setGeometry(
        twips(kPresetLeft, kPresetTop, 4 * kPresetTwips + kWideButtonTwips, 8 * kPresetTwips + 330));
    for (int n = 0; n < kPtzPresets; ++n) {
        auto* button = new QPushButton(QString::number(n + 1), presetFrame_);
        button->setObjectName(QStringLiteral("CmdPreset%1").arg(n));
        // Button n sits at column n % 4 and row n / 4. Preset 14 (n = 13) lands at column 1, row
        // 3, which is (372, 1116) twips inside the frame.
        button->setGeometry(twips((n % 4) * kPresetTwips, (n / 4) * kPresetTwips, kPresetTwips, kPresetTwips));
        button->setAutoDefault(false);
        // Preset buttons take no focus, so clicking one leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, n] { controller_.CmdPreset_Click(n); });
        presets_[static_cast<std::size_t>(n)] = button;
    }
    tour_ = new QCheckBox(presetFrame_);
    tour_->setObjectName(QStringLiteral("ChkAutoPreset"));
    tour_->setProperty(kTagProperty, QStringLiteral("299"));
    setBack(tour_, winColor(kPresetFrameColour));
    connect(tour_, &QCheckBox::clicked, this, [this](bool ticked) { controller_.ChkAutoPreset_Click(ticked); });
    wideButton_ = new QPushButton(QStringLiteral(">"), presetFrame_);
    wideButton_->setObjectName(QStringLiteral("CmdShowIDPreset"));
    wideButton_->setAutoDefault(false);
    connect(wideButton_, &QPushButton::clicked, this, [this] { controller_.CmdShowIDPreset_Click(); });

    // The preset names, beyond the narrow window's width: seen only in the wide view.
    nameFrame_->setGeometry(twips(kNamesLeft, kPresetTop, kWideWidth - kNamesLeft - 200, kNameViewTwips));
    // The bar steps one 360-twip row per click and eight rows per page, which is the 2880 twips
    // the frame shows.
    nameScroll_ = new QScrollBar(Qt::Vertical, nameFrame_);
    nameScroll_->setObjectName(QStringLiteral("VScrollIDPreset"));
    nameScroll_->setGeometry(twips(0, 0, 255, kNameViewTwips));
    nameScroll_->setSingleStep(kNameRowTwips);
    nameScroll_->setPageStep(kNameViewTwips);
    auto* view = new QWidget(nameFrame_);
    view->setGeometry(twips(300, 0, kWideWidth - kNamesLeft - 500, kNameViewTwips));
    nameRows_ = new QWidget(view);
    // All 32 rows, 11520 twips in total, are laid out at once inside a view 2880 twips high.
    // Scrolling moves this widget up so that the rows in range show.
    nameRows_->setGeometry(twips(0, 0, kWideWidth - kNamesLeft - 500, kPtzPresets * kNameRowTwips));
    for (int n = 0; n < kPtzPresets; ++n) {
        auto* number = new QLineEdit(QString::number(n + 1), nameRows_);
        number->setReadOnly(true);
        number->setAlignment(Qt::AlignCenter);
        // Each box is 330 twips high, leaving a 30-twip gap before the next row.
        number->setGeometry(twips(0, n * kNameRowTwips, 450, kNameRowTwips - 30));
        auto* name = new QLineEdit(nameRows_);
        name->setObjectName(QStringLiteral("TxtIDPreset%1").arg(n));
        name->setReadOnly(true);
        name->setMaxLength(60);
        name->setGeometry(twips(480, n * kNameRowTwips, 3500, kNameRowTwips - 30));
        numbers_[static_cast<std::size_t>(n)] = number;
        names_[static_cast<std::size_t>(n)] = name;
    }
    // The bar's value is in twips. A value of 360 moves the rows up by one row, about 24 pixels.
    connect(nameScroll_, &QScrollBar::valueChanged, this, [this](int value) {
        nameRows_->move(0, -twipsToPixelsRounded(value));
    });

    qzLoadFormTexts(this, Program::Station);
    // The tool tips set above hold text numbers. Each tip that reads as a text number is replaced
    // by that station text.
    for (QToolButton* button : move_)
        if (const auto number = textNumber(button->toolTip())) button->setToolTip(QString::fromStdString(stationText(*number)));
    // Only the height is fixed here. The width follows the wide flag in showControls.
    setFixedHeight(twipsToPixelsRounded(kInnerHeight));
    // Form_Load comes last, after every widget that showControls touches exists.
    controller_.Form_Load();
}

FrmPTZOperWindow::~FrmPTZOperWindow()
{
    // The destructor unloads too, which covers a window that is deleted without a close event.
    controller_.Form_Unload();
}

void FrmPTZOperWindow::placeHeading(int index, int lineY, int fromX, int toX)
{
    const auto i = static_cast<std::size_t>(index);
    // The rule is 3 pixels thick and runs from fromX to toX.
    lines_[i]->setGeometry(QRect(twipsToPixelsRounded(fromX), twipsToPixelsRounded(lineY), twipsToPixelsRounded(toX - fromX), 3));
    QLabel* label = headings_[i];
    label->adjustSize();
    const int centre = twipsToPixelsRounded((fromX + toX) / 2);
    // The label is centred between fromX and toX, and on the rule one pixel lower. For heading 0
    // the centre is (120 + 1890) / 2 = 1005 twips. raise keeps the label's filled background over
    // the rule.
    label->move(centre - label->width() / 2, twipsToPixelsRounded(lineY) + 1 - label->height() / 2);
    label->raise();
}

void FrmPTZOperWindow::showControls(const PtzControls& c)
{
    // While this flag is set, the slider's valueChanged handler passes nothing on.
    rendering_ = true;
    setWindowTitle(QString::fromStdString(c.caption));
    for (int i = 0; i < kPtzButtons; ++i)
        move_[static_cast<std::size_t>(i)]->setEnabled(i < kLensButtons ? c.lensEnabled : c.moveEnabled);
    pan_->setEnabled(c.panEnabled);
    pan_->setChecked(c.panTicked);

    for (int n = 0; n < kPtzPresets; ++n) {
        const auto p = static_cast<std::size_t>(n);
        const PtzPresetControls& preset = c.presets[p];
        // Enabled presets and their number boxes get kPresetOnColour; the others get the button
        // face colour.
        const QColor colour = winColor(preset.enabled ? kPresetOnColour : kButtonFaceColour);
        // Buttons past presetCount are hidden but still filled. With presetCount 16, only rows
        // 0..3 show.
        presets_[p]->setVisible(n < c.presetCount);
        presets_[p]->setEnabled(preset.enabled);
        presets_[p]->setToolTip(QString::fromStdString(preset.name));
        setBack(presets_[p], colour);
        numbers_[p]->setEnabled(preset.enabled);
        setBack(numbers_[p], colour);
        names_[p]->setText(QString::fromStdString(preset.name));
    }
    // The tour box and the wide button follow the visible rows. 32 presets give 8 rows: the box
    // sits at 8 × 372 + 20 = 2996 twips and the button is 2976 twips tall. 16 presets give 4 rows,
    // 1508 and 1488.
    const int rows = c.presetCount / 4;
    tour_->setGeometry(twips(0, rows * kPresetTwips + 20, 1650, 300));
    tour_->setEnabled(c.tourEnabled);
    tour_->setChecked(c.tourTicked);
    wideButton_->setGeometry(twips(4 * kPresetTwips, 0, kWideButtonTwips, rows * kPresetTwips));
    wideButton_->setEnabled(c.wideEnabled);
    wideButton_->setText(c.wide ? QStringLiteral("<") : QStringLiteral(">"));
    // nameScrollMax is the rows' total height less one view, 32 × 360 − 2880 = 8640, so at the
    // maximum the last row ends at the frame's bottom.
    nameScroll_->setRange(0, c.nameScrollMax);

    {
        // Signals are blocked because setRange can clamp the current value and emit valueChanged
        // before setValue runs.
        const QSignalBlocker block(slider_);
        slider_->setRange(c.sliderMin, c.sliderMax);
        slider_->setValue(c.sliderValue);
    }
    slider_->setEnabled(c.sliderEnabled);
    headings_[2]->setText(QString::fromStdString(c.speedHeading));

    const int width = c.wide ? kWideWidth : kNarrowWidth;
    // The top and middle lines sit a little higher than the form's 180 and 1800 twips: centred on
    // them, the headings' text would reach the buttons below.
    placeHeading(0, 120, 120, 1890);
    placeHeading(1, 1740, 120, 1890);
    placeHeading(2, 4000, 120, 1890);
    // Heading 3 spans only the presets in the narrow window and runs on over the names when wide.
    placeHeading(3, 120, kPresetLeft, c.wide ? 8560 : 3830);
    // For the narrow window, 4070 twips are about 271 pixels at 15 twips a pixel, so the width is
    // fixed at 269.
    setFixedWidth(twipsToPixelsRounded(width) - 2);
    rendering_ = false;
}

void FrmPTZOperWindow::focusSlider()
{
    // A disabled slider is left without focus.
    if (slider_->isEnabled()) slider_->setFocus(Qt::OtherFocusReason);
}

bool FrmPTZOperWindow::bringForward()
{
    show();
    raise();
    // The result reports whether the window is visible after show.
    return isVisible();
}

void FrmPTZOperWindow::unloadWindow()
{
    // close runs closeEvent, which unloads the controller, and WA_DeleteOnClose then deletes the
    // window.
    close();
}

bool FrmPTZOperWindow::event(QEvent* event)
{
    // Activate: the first showing and every return to the window fill the controls afresh.
    if (event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && !activated_)) {
        activated_ = true;
        controller_.Form_Activate();
    }
    // The event is always passed on, so Qt still handles activation and showing.
    return QWidget::event(event);
}

bool FrmPTZOperWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slider_) {
        // A release anywhere on the slider, including after a drag of its handle, sends the value
        // the slider came to rest at.
        if (event->type() == QEvent::MouseButtonRelease)
            controller_.SliderVelocidade_Release(slider_->value());
        else if (event->type() == QEvent::KeyPress)
            sliderKeys_.pressRepeats(*static_cast<QKeyEvent*>(event)); // the slider steps on every press
        else if (event->type() == QEvent::KeyRelease)
            sliderKeys_.release(*static_cast<QKeyEvent*>(event));
        // The filter only watches the slider, so the slider still receives every event.
        return QWidget::eventFilter(watched, event);
    }
    for (int i = 0; i < kPtzButtons; ++i) {
        if (watched != move_[static_cast<std::size_t>(i)]) continue;
        const auto type = event->type();
        // A double click arrives in place of the second press, so it counts as a press. Any other
        // event is left to the button.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
            && type != QEvent::MouseButtonRelease)
            break;
        // Only the left button moves; Qt's release when the pointer leaves is not a release.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        // i is the button's position in move_, the same index as in kMoveButtons and CmdPTZ.
        if (type == QEvent::MouseButtonRelease)
            controller_.CmdPTZ_MouseUp(i);
        else
            controller_.CmdPTZ_MouseDown(i);
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmPTZOperWindow::closeEvent(QCloseEvent* event)
{
    controller_.Form_Unload();
    // The close is always accepted, so the window closes whatever the controller did during
    // unload.
    event->accept();
}

PtzWindowSlot::PtzWindowSlot(QWidget* owner)
    : owner_(owner)
{
}

void PtzWindowSlot::open()
{
    if (!window_) {
        TimerFactory* timers = stationServices().timers;
        // Without a timer factory, no window is made and nothing is shown.
        if (!timers) return;
        window_ = new FrmPTZOperWindow(owner_.data(), remotePorts().mosaic, *timers);
        // Over the mosaic's right side, with room for the wide view, so the camera's tile stays in sight.
        if (const QWidget* owner = owner_.data())
            window_->move(owner->geometry().right() - twipsToPixelsRounded(kWideWidth) - 20, owner->geometry().top() + 40);
    } else {
        // An open window is filled again for the selected camera before it is raised.
        window_->controller().Form_Activate();
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PtzWindowSlot::close()
{
    // The QPointer is null once the window has closed and deleted itself, and then nothing
    // happens.
    if (window_) window_->close();
}

void PtzWindowSlot::showPtzState(uint8_t camera)
{
    // Nothing happens when no window is open.
    if (window_) window_->controller().showPtzState(camera);
}

} // namespace qz::station
