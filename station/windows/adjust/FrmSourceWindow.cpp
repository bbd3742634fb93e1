/*
 * Builds the picture adjustment window: a black preview box, four horizontal sliders, each with a
 * name label and a coloured value box, and OK, Default and Cancel buttons, all placed in twips and
 * converted to pixels. User actions go to the FrmSource controller as scrolls, slider releases,
 * clicks, activation and unload. The controller sends state back through showControls, which sets
 * the sliders without echoing their changes as new scrolls. PictureAdjustSlot holds at most one
 * such window. It opens the window on the server's answer and lends the preview's surface to the
 * mosaic while the window exists.
 */
#include "station/windows/adjust/FrmSourceWindow.h"

#include "platform/draw/PictureBox.h"
#include "shared/Twips.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/WinColour.h"
#include "station/core/StationServices.h"
#include "station/core/commands/RemotePorts.h"
#include "station/core/commands/ServerRequests.h"
#include "station/windows/StationScreen.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace qz::inline station {

namespace {

constexpr int kWidth = 5130;
constexpr int kHeight = 5820;
constexpr int kPreviewWidth = 4860;
constexpr int kPreviewHeight = 3660;
// The slider rows are 350 twips apart, in the same index order as sliders_ and values_.
constexpr std::array<int, kAdjustSliders> kSliderTops { 3875, 4225, 4575, 4925 };
// The tag given to each slider's name label, paired by index with kSliderTops.
constexpr std::array<int, kAdjustSliders> kSliderNames { 65, 66, 68, 67 };
constexpr uint32_t kValueBoxColour = 0xFF8080;

// Each of the four values is rounded on its own, so a width can differ by a pixel from the
// distance between the rounded edges.
QRect twips(int x, int y, int w, int h)
{
    return QRect(
        twipsToPixelsRounded(x), twipsToPixelsRounded(y), twipsToPixelsRounded(w), twipsToPixelsRounded(h));
}

} // namespace

FrmSourceWindow::FrmSourceWindow(QWidget* owner, int camera, MosaicControl* tiles, TimerFactory& timers)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , preview_(new PictureBox(this))
    , ok_(new QPushButton(this))
    , default_(new QPushButton(this))
    , cancel_(new QPushButton(this))
    , controller_(*this, camera, tiles, timers)
{
    setObjectName(QStringLiteral("FrmSource"));
    // Closing deletes the window, and the QPointer in PictureAdjustSlot then clears itself, so a
    // later answer can open a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixelsRounded(kWidth), twipsToPixelsRounded(kHeight));
    preview_->setObjectName(QStringLiteral("PctControl"));
    preview_->setGeometry(twips(125, 125, kPreviewWidth, kPreviewHeight));
    preview_->setBackColor(0);
    preview_->clear();

    const QColor box = winColor(kValueBoxColour);
    for (int i = 0; i < kAdjustSliders; ++i) {
        const auto n = static_cast<std::size_t>(i);
        const int top = kSliderTops[n];
        auto* name = new QLabel(this);
        // Name labels are LblSource4..7 and value boxes LblSource0..3, so the two sets of object
        // names never collide.
        name->setObjectName(QStringLiteral("LblSource%1").arg(i + 4));
        name->setProperty(kTagProperty, QString::number(kSliderNames[n]));
        name->setGeometry(twips(125, top, 1000, 300));
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("SldSource%1").arg(i));
        // Arrow keys move the slider by 100 and page keys by 1000 within 0..kAdjustMax.
        slider->setRange(0, kAdjustMax);
        slider->setSingleStep(100);
        slider->setPageStep(1000);
        slider->setGeometry(twips(1150, top, 3000, 300));
        // The filter reports releases, so the controller hears the final value as well as every
        // scroll.
        slider->installEventFilter(this);
        connect(slider, &QSlider::valueChanged, this, [this, i](int value) {
            // A second guard besides the QSignalBlocker in showControls: values set while
            // rendering are never sent back as scrolls.
            if (!rendering_) controller_.SldSource_Scroll(i, value);
        });
        auto* value = new QLabel(this);
        value->setObjectName(QStringLiteral("LblSource%1").arg(i));
        value->setAlignment(Qt::AlignCenter);
        value->setFrameShape(QFrame::Box);
        value->setAutoFillBackground(true);
        QPalette p = value->palette();
        p.setColor(QPalette::Window, box);
        p.setColor(QPalette::WindowText, Qt::white);
        value->setPalette(p);
        value->setGeometry(twips(4200, top, 785, 300));
        sliders_[n] = slider;
        values_[n] = value;
    }
    const int buttonsTop = 5330;
    ok_->setObjectName(QStringLiteral("CmdOK"));
    ok_->setProperty(kTagProperty, QStringLiteral("16"));
    ok_->setGeometry(twips(125, buttonsTop, 1500, 375));
    default_->setObjectName(QStringLiteral("CmdDefault"));
    default_->setProperty(kTagProperty, QStringLiteral("186"));
    default_->setGeometry(twips(1805, buttonsTop, 1500, 375));
    cancel_->setObjectName(QStringLiteral("CmdCancel"));
    cancel_->setProperty(kTagProperty, QStringLiteral("23"));
    cancel_->setGeometry(twips(3485, buttonsTop, 1500, 375));
    for (QPushButton* b : { ok_, default_, cancel_ })
        b->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { controller_.CmdOK_Click(); });
    connect(default_, &QPushButton::clicked, this, [this] { controller_.CmdDefault_Click(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { controller_.CmdCancel_Click(); });

    // Runs after every child has its object name and tag set; Form_Load comes last so the
    // controller sees every widget already built.
    qzLoadFormTexts(this, Program::Station);
    centreOnStationScreen(this);
    controller_.Form_Load();
}

FrmSourceWindow::~FrmSourceWindow()
{
    controller_.Form_Unload();
}

void FrmSourceWindow::showControls(const AdjustControls& c)
{
    // The flag stays set for the whole refresh, so a valueChanged that reaches the lambda during
    // it is dropped.
    rendering_ = true;
    setWindowTitle(QString::fromStdString(c.caption));
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        // The blocker suppresses valueChanged for this slider's setValue only, and is released at
        // the end of each iteration.
        const QSignalBlocker block(sliders_[i]);
        sliders_[i]->setValue(c.values[i]);
        values_[i]->setText(QString::number(c.values[i]));
    }
    rendering_ = false;
}

void FrmSourceWindow::focusCancel()
{
    cancel_->setFocus(Qt::OtherFocusReason);
}

bool FrmSourceWindow::bringForward()
{
    show();
    raise();
    // Reports whether the window actually became visible; isVisible is false while the owner is
    // hidden, for example.
    return isVisible();
}

void FrmSourceWindow::unloadWindow()
{
    close();
}

bool FrmSourceWindow::event(QEvent* event)
{
    // Runs on every activation, before the base class handles the event.
    if (event->type() == QEvent::WindowActivate) controller_.Form_Activate();
    return QWidget::event(event);
}

bool FrmSourceWindow::eventFilter(QObject* watched, QEvent* event)
{
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        if (watched != sliders_[i]) continue;
        // A held arrow key sends auto-repeat key releases, which are ignored, so only the final
        // release reports the slider's value.
        const bool released = event->type() == QEvent::MouseButtonRelease
            || (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat());
        if (released) controller_.SldSource_Release(static_cast<int>(i), sliders_[i]->value());
    }
    // The event is never consumed, so the slider still handles it normally.
    return QWidget::eventFilter(watched, event);
}

void FrmSourceWindow::closeEvent(QCloseEvent* event)
{
    // With WA_DeleteOnClose, accepting the event leads to deletion, and the destructor then calls
    // Form_Unload again.
    controller_.Form_Unload();
    event->accept();
}

PictureAdjustSlot::PictureAdjustSlot(QWidget* owner)
    : owner_(owner)
{
}

void PictureAdjustSlot::answer(int camera)
{
    // The answer is ignored unless this station asked for it, and also while a window is already
    // open.
    if (!takePictureAdjustAnswer(camera) || window_) return;
    TimerFactory* timers = stationServices().timers;
    // Without the timer service no window is created, and the answer has already been taken.
    if (!timers) return;
    window_ = new FrmSourceWindow(owner_.data(), camera, remotePorts().mosaic, *timers);
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Called explicitly, besides any WindowActivate event that activateWindow brings later.
    window_->controller().Form_Activate();
}

void PictureAdjustSlot::close()
{
    if (window_) window_->close();
}

std::optional<DrawSurface> PictureAdjustSlot::preview() const
{
    // With no window the mosaic gets nullopt and has no surface to draw on.
    if (!window_) return std::nullopt;
    const QRect r = window_->PctControl()->geometry();
    // The preview's pixel size is converted back to twips for the drawing surface.
    return DrawSurface { window_->PctControl()->handle(), pixelsToTwips(r.width()),
        pixelsToTwips(r.height()) };
}

void PictureAdjustSlot::repaintPreview()
{
    if (window_) window_->PctControl()->update();
}

} // namespace qz::station
