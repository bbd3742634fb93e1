/*
 * Puts the mosaic's view interface on the main window's Qt widgets: the kMosaicTiles picture-box
 * tiles taken from FrmMasterWindow, its title label and the window itself. Tile calls convert twip
 * rectangles to rounded pixels and act on the chosen box. One event filter, a QObject child of the
 * window, watches the window and every tile, turns Qt mouse data into button, shift and twip
 * values, and passes them to Form_MouseMove and the PctImagem_ handlers.
 */
#include "station/windows/mosaic/MosaicTiles.h"

#include "platform/draw/PictureBox.h"
#include "shared/Twips.h"
#include "shared/qt/ProgramEnd.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/mosaic/MosaicMouse.h"
#include "station/windows/FrmMasterWindow.h"

#include <QLabel>
#include <QMouseEvent>

namespace qz::inline station {

namespace {

// Back colours of the tiles, alternating, on the window's &H800000.
constexpr uint32_t kEvenTileColour = 0xC00000;
constexpr uint32_t kOddTileColour = 0xFF0000;

// The single button of a release maps to its mouse constant; any other button gives 0.
int16_t buttonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseLeft;
    case Qt::RightButton:
        return MouseRight;
    case Qt::MiddleButton:
        return MouseMiddle;
    default:
        return 0;
    }
}

// The buttons held during a move combine as bit flags, for example left and right held give
// MouseLeft | MouseRight.
int16_t buttonsOf(Qt::MouseButtons buttons)
{
    int16_t out = 0;
    if (buttons & Qt::LeftButton) out |= MouseLeft;
    if (buttons & Qt::RightButton) out |= MouseRight;
    if (buttons & Qt::MiddleButton) out |= MouseMiddle;
    return out;
}

// Shift, Control and Alt become bits 1, 2 and 4, so Shift with Alt gives 5.
int16_t shiftOf(Qt::KeyboardModifiers modifiers)
{
    int16_t out = 0;
    if (modifiers & Qt::ShiftModifier) out |= 1;
    if (modifiers & Qt::ControlModifier) out |= 2;
    if (modifiers & Qt::AltModifier) out |= 4;
    return out;
}

// Left, top, width and height are each rounded on their own.
QRect pixelRect(const TwipsRect& r)
{
    return { twipsToPixelsRounded(r.left), twipsToPixelsRounded(r.top), twipsToPixelsRounded(r.width),
        twipsToPixelsRounded(r.height) };
}

} // namespace

// Parented to the window, the filter is deleted with it; mouse tracking on the window and on each
// tile delivers moves with no button held.
MosaicTiles::MosaicTiles(FrmMasterWindow& window)
    : QObject(&window)
    , window_(window)
    , title_(window.TxtTitle())
{
    window_.setMouseTracking(true);
    window_.installEventFilter(this);
    for (int t = 0; t < kMosaicTiles; ++t) {
        auto* box = qobject_cast<PictureBox*>(window.PctImagem(t));
        // The assertion stops a debug build when a tile is not a PictureBox.
        Q_ASSERT(box);
        tiles_[static_cast<std::size_t>(t)] = box;
        // Even indices take one colour and odd the other, so neighbouring tiles differ.
        box->setBackColor(t % 2 == 0 ? kEvenTileColour : kOddTileColour);
        box->clear();
        box->setMouseTracking(true);
        box->setFocusPolicy(Qt::ClickFocus);
        box->installEventFilter(this);
    }
}

MosaicTiles::~MosaicTiles() = default;

// Every tile call goes through tile(), whose std::array::at throws std::out_of_range for an index
// outside the array.
QZ_HWND MosaicTiles::tileHandle(int t)
{
    return tile(t)->handle();
}

void MosaicTiles::placeTile(int t, const TwipsRect& rect)
{
    tile(t)->setGeometry(pixelRect(rect));
}

void MosaicTiles::showTile(int t, bool visible)
{
    tile(t)->setVisible(visible);
}

void MosaicTiles::enableTile(int t, bool enabled)
{
    tile(t)->setEnabled(enabled);
}

void MosaicTiles::clearTile(int t)
{
    tile(t)->clear();
}

void MosaicTiles::focusTile(int t)
{
    tile(t)->setFocus(Qt::OtherFocusReason);
}

void MosaicTiles::showTitle(const std::string& text, const TwipsRect& at)
{
    title_->setText(QString::fromStdString(text));
    // The title takes the given left, top and width but its own preferred height, and is raised
    // above the tiles it may overlap.
    title_->setGeometry(twipsToPixelsRounded(at.left), twipsToPixelsRounded(at.top),
        twipsToPixelsRounded(at.width), title_->sizeHint().height());
    title_->show();
    title_->raise();
}

void MosaicTiles::hideTitle()
{
    title_->hide();
}

void MosaicTiles::repaintWindow()
{
    window_.update();
}

void MosaicTiles::setCaption(const std::string& text)
{
    // A title goes to the display at once (the disconnection of the end sets one).
    if (ProgramEnd::displayGone()) return;
    window_.setWindowTitle(QString::fromStdString(text));
}

// Linear search; -1 for any object that is not a tile.
int MosaicTiles::tileOf(QObject* object) const
{
    for (int t = 0; t < kMosaicTiles; ++t)
        if (tiles_[static_cast<std::size_t>(t)] == object) return t;
    return -1;
}

bool MosaicTiles::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Presses and every other event go on unfiltered.
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);

    // Window moves reach Form_MouseMove in twips, and window events are never consumed.
    if (watched == &window_) {
        if (type == QEvent::MouseMove) {
            const QPoint p = mouse->position().toPoint();
            Form_MouseMove(buttonsOf(mouse->buttons()), shiftOf(mouse->modifiers()), pixelsToTwips(p.x()),
                pixelsToTwips(p.y()));
        }
        return false;
    }

    // A disabled tile hears nothing; its mouse goes on to the window.
    const int t = tileOf(watched);
    if (t < 0 || !tile(t)->isEnabled()) return false;
    // Handled tile events return true, so the tile widget itself does not receive them.
    switch (type) {
    case QEvent::MouseMove:
        PctImagem_MouseMove(t);
        return true;
    case QEvent::MouseButtonRelease:
        PctImagem_MouseUp(t, buttonOf(mouse->button()));
        return true;
    case QEvent::MouseButtonDblClick:
        PctImagem_DblClick(t);
        return true;
    default:
        return false;
    }
}

} // namespace qz::station
