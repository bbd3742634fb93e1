#include "station/windows/FrmMasterWindow.h"

#include "platform/draw/PictureBox.h"
#include "platform/messaging/QtWindow.h"
#include "shared/Twips.h"
#include "shared/qt/DesktopWindows.h"
#include "shared/qt/FormTexts.h"
#include "shared/qt/ProgramEnd.h"
#include "shared/qt/WinColour.h"
#include "station/core/CommandLine.h"
#include "station/windows/FrmAbertura.h"
#include "station/windows/StationScreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include <cmath>

namespace qz::inline station {

namespace {

constexpr uint32_t kBackColour = 0x800000;

// Panels of StatusBarMaster, left to right; "Connect", "Rec" and "FalanteDm" show only while
// their state holds. The open left bar (4050 twips wide, as high as the screen) covers the
// first panel, so that one is "Empresa", as wide as the bar, and the link's status lines in
// "Mensagem" stay in sight beside it.
struct PanelDesign {
    const char* key;
    int widthTwips; // 0: takes the rest
    bool visible;
};
constexpr int kLeftBarWidthTwips = 4050;
constexpr PanelDesign kPanels[] = {
    { "Empresa", kLeftBarWidthTwips, true },
    { "Mensagem", 0, true },
    { "User", 2400, true },
    { "Connect", 600, false },
    { "Rec", 600, false },
    { "Disk", 2100, true },
    { "FalanteDm", 600, false },
};

} // namespace

FrmMasterWindow::FrmMasterWindow(QWidget* parent)
    : QWidget(parent)
    , master_(*this)
    , title_(new QLabel(this))
    , statusBar_(new QStatusBar(this))
{
    setObjectName("FrmMaster");
    setStationMainWindow(this);
    // The station's area is the whole 1024 x 768 screen, its bars opening at the screen's edges.
    holdWholeScreen(this);
    keepDialogsRestored(this);
    keepWindowsOnOwnersScreen(this);
    qApp->installEventFilter(this);
    setProperty(kTagProperty, 176);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, winColor(kBackColour));
    setPalette(palette);

    for (int tile = 0; tile < 32; ++tile) {
        auto* box = new PictureBox(this);
        box->setObjectName(QStringLiteral("PctImagem_%1").arg(tile));
        box->setAutoFillBackground(true);
        QPalette p = box->palette();
        p.setColor(QPalette::Window, winColor(kBackColour));
        box->setPalette(p);
        box->hide();
        box->setEnabled(false);
        tiles_[static_cast<std::size_t>(tile)] = box;
    }

    title_->setObjectName("TxtTitle");
    title_->setTextFormat(Qt::PlainText);
    title_->setAutoFillBackground(true);
    QPalette tp = title_->palette();
    tp.setColor(QPalette::Window, winColor(kBackColour));
    tp.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(tp);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->hide();

    statusBar_->setObjectName("StatusBarMaster");
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setAutoFillBackground(true);
    QPalette barPalette = statusBar_->palette();
    barPalette.setColor(QPalette::Window, winColor(kButtonFaceColour));
    barPalette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ButtonText));
    statusBar_->setPalette(barPalette);
    for (const PanelDesign& design : kPanels) {
        auto* label = new QLabel(statusBar_);
        label->setObjectName(design.key);
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (design.widthTwips == 0) {
            statusBar_->addWidget(label, 1);
        } else if (panels_.empty()) { // the first, at the left edge
            label->setFixedWidth(twipsToPixelsRounded(design.widthTwips));
            statusBar_->addWidget(label);
        } else {
            label->setFixedWidth(twipsToPixelsRounded(design.widthTwips));
            statusBar_->addPermanentWidget(label);
        }
        label->setVisible(design.visible);
        panels_[design.key] = label;
    }
}

FrmMasterWindow::~FrmMasterWindow()
{
    // The composition root joins the window as the status panels; none may outlive it.
    if (stationServices().statusPanels == this) stationServices().statusPanels = nullptr;
    if (stationMainWindow() == this) setStationMainWindow(nullptr);
}

bool FrmMasterWindow::initialize()
{
    if (!master_.Form_Initialize()) return false;
    master_.Form_Load();
    qzLoadFormTexts(this, Program::Station);
    return true;
}

QLabel* FrmMasterWindow::panel(const std::string& key) const
{
    const auto it = panels_.find(key);
    return it == panels_.end() ? nullptr : it->second;
}

int FrmMasterWindow::twipsPerPixel() const
{
    const QScreen* s = screen();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? static_cast<int>(std::lround(static_cast<double>(kTwipsPerInch) / dpi)) : 0;
}

int FrmMasterWindow::screenWidthPixels() const
{
    return screen() ? screen()->geometry().width() : 0;
}

int FrmMasterWindow::screenHeightPixels() const
{
    return screen() ? screen()->geometry().height() : 0;
}

QZ_HWND FrmMasterWindow::handle()
{
    return bindWidget(this);
}

std::optional<std::pair<int, int>> FrmMasterWindow::secondScreenOrigin() const
{
    const QScreen* second = secondScreen();
    if (!second) return std::nullopt;
    const QPoint at = second->geometry().topLeft();
    return std::pair<int, int> { pixelsToTwips(at.x()), pixelsToTwips(at.y()) };
}

void FrmMasterWindow::placeWindow(int left, int top, int width, int height)
{
    // On a display of two X screens each screen is a desktop of its own, both at 0,0: the place
    // alone does not choose the screen.
    QScreen* target = gCommandLine.gMonitorNumber != 1 ? secondScreen() : nullptr;
    if (!target) target = QGuiApplication::primaryScreen();
    if (target && screen() != target) setScreen(target);
    move(twipsToPixelsRounded(left), twipsToPixelsRounded(top));
    setFixedSize(twipsToPixelsRounded(width), twipsToPixelsRounded(height));
    layoutStatusBar();
}

void FrmMasterWindow::layoutStatusBar()
{
    const int barHeight = twipsToPixelsRounded(285);
    statusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
}

void FrmMasterWindow::showSplash()
{
    FrmAbertura splash(this);
    splash.exec();
}

void FrmMasterWindow::disableAndHide()
{
    if (ProgramEnd::displayGone()) return;
    setEnabled(false);
    hide();
}

void FrmMasterWindow::endProgram()
{
    QCoreApplication::exit(0);
}

void FrmMasterWindow::setPanelText(const std::string& key, const std::string& text)
{
    if (QLabel* label = panel(key)) label->setText(QString::fromStdString(text));
}

void FrmMasterWindow::setPanelVisible(const std::string& key, bool visible)
{
    if (QLabel* label = panel(key)) label->setVisible(visible);
}

bool FrmMasterWindow::event(QEvent* event)
{
    // A modal window over the station gives the activation back to it when it closes, also where
    // no window manager does (the station alone on its display): the slide-in bars open only for
    // the active main window.
    if (event->type() == QEvent::WindowUnblocked && isVisible()) {
        const QWidget* active = QApplication::activeWindow();
        if (!active || !active->isVisible()) activateWindow();
    }
    return QWidget::event(event);
}

bool FrmMasterWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A window of the station that closes while it is the active one gives the activation back
    // to the main window, as a window manager gives it to the owner: alone on its display the
    // station would keep no active window, and the slide-in bars open only for the active main
    // window. Such a window loses the activation while it is being hidden; one that loses it to
    // another program stays shown.
    if (event->type() == QEvent::WindowDeactivate && watched->isWidgetType()) {
        auto* closing = static_cast<QWidget*>(watched);
        if (closing != this && closing->isWindow() && closing->isHidden() && closing->parentWidget()
            && closing->parentWidget()->window() == this && isVisible() && !isMinimized())
            activateWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void FrmMasterWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first activation runs once the window is on the screen, from the event loop, so that
    // its modal windows open over a shown main window.
    if (activationQueued_) return;
    activationQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { master_.Form_Activate(); }, Qt::QueuedConnection);
}

void FrmMasterWindow::endOnStopSignal()
{
    master_.unloadOnSignal();
    if (!ProgramEnd::displayGone()) close();
}

void FrmMasterWindow::closeEvent(QCloseEvent* event)
{
    // The close is one of the askers of the program's end, which runs once whoever asks first.
    ProgramEnd* end = ProgramEnd::instance();
    if (end && end->hasEnd())
        end->end(ProgramEnd::Cause::Close);
    else
        master_.Form_Unload();
    event->accept();
}

void FrmMasterWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutStatusBar();
}

} // namespace qz::station
