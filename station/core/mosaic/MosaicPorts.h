// What the mosaic reaches outside itself: the main window's tiles and title strip, the image
// library's drawing routine, the slide-in tool bars and the windows that tile clicks open. The program
// installs the real ones; tests install fakes.
#pragma once

#include "platform/messaging/qzmsg.h"
#include "station/core/mosaic/MosaicGeometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace qz::inline station {

// The tiles PctImagem(0..31), the title strip TxtTitle and the main window, as the mosaic drives
// them. Rectangles are in twips.
class MosaicView {
public:
    virtual ~MosaicView() = default;
    // The tile's device context: its picture is the draw target registered under this handle.
    virtual QZ_HWND tileHandle(int tile) = 0;
    virtual void placeTile(int tile, const TwipsRect& rect) = 0;
    virtual void showTile(int tile, bool visible) = 0;
    virtual void enableTile(int tile, bool enabled) = 0;
    virtual void clearTile(int tile) = 0; // to its back colour, repainted
    virtual void focusTile(int tile) = 0;
    // The strip with the camera's name (UTF-8) at the rectangle's left and top, its width.
    virtual void showTitle(const std::string& text, const TwipsRect& at) = 0;
    virtual void hideTitle() = 0;
    virtual void repaintWindow() = 0;
    virtual void setCaption(const std::string& text) = 0;
};

// _qzDrawJPGImage_WDM, argument for argument (the bitmap output is never asked for here).
class JpegDrawer {
public:
    virtual ~JpegDrawer() = default;
    virtual int16_t drawJpeg(QZ_HWND dc, std::span<const uint8_t> jpeg, int32_t x, int32_t y,
        int32_t drawWidth, int32_t drawHeight, int32_t resizeFlag, int32_t resizeWidth, int32_t resizeHeight)
        = 0;
};

// The image library's routine, bound by name at the first call; -1 when it cannot be bound.
JpegDrawer& imageLibraryDrawer();

// A slide-in tool bar window, positions in twips.
class SlidingWindow {
public:
    virtual ~SlidingWindow() = default;
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int twips) = 0;
    virtual void setTop(int twips) = 0;
    virtual void repaint() = 0;
};

enum class ToolBar : uint8_t { None = 0, Left = 1, Right = 2, Top = 3 };

// The three slide-in bars: FrmToolBarVertical (left), FrmToolBarVerticalR (right) and
// FrmToolBarHorizontal (top). Loading builds the bar afresh from the current state and shows it.
class ToolBarWindows {
public:
    virtual ~ToolBarWindows() = default;
    virtual bool mainWindowActive() const = 0;
    virtual SlidingWindow* load(ToolBar bar) = 0; // nullptr when it cannot be shown
    virtual void unload(ToolBar bar) = 0;
    virtual void stopRightBarUpdates() = 0; // TmUpdate of the right bar
    virtual void repaintMain() = 0;
};

// A drawing surface other than a tile: the picture-adjustment window's preview PctControl.
struct DrawSurface {
    QZ_HWND handle = 0;
    int widthTwips = 0;
    int heightTwips = 0;
};

struct MosaicPorts {
    MosaicView* view = nullptr;
    JpegDrawer* drawer = nullptr; // the image library when none is set
    ToolBarWindows* toolBars = nullptr;
    // FrmPTZOper for a camera.
    std::function<void(int camera)> showPtzWindow;
    // The preview of FrmSource while it is open.
    std::function<std::optional<DrawSurface>()> adjustPreview;
};

MosaicPorts& mosaicPorts();

} // namespace qz::station
