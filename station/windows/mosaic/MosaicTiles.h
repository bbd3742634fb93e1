// The mosaic on the main window's Qt widgets: the 32 picture-box tiles PctImagem(0..31), the
// title strip TxtTitle and the window itself, driven by the mosaic (station/core/mosaic), with
// the mouse on the tiles and the window passed to FrmMaster's handlers.
#pragma once

#include "station/core/mosaic/MosaicPorts.h"

#include <QObject>

#include <array>

class QLabel;
class QWidget;

namespace qz {
class PictureBox;
}

namespace qz::inline station {

class FrmMasterWindow;

class MosaicTiles final : public QObject, public MosaicView {
    Q_OBJECT
public:
    // The window's tiles must be picture boxes.
    explicit MosaicTiles(FrmMasterWindow& window);
    ~MosaicTiles() override;

    PictureBox* tile(int tile) const { return tiles_.at(static_cast<std::size_t>(tile)); }

    // MosaicView
    QZ_HWND tileHandle(int tile) override;
    void placeTile(int tile, const TwipsRect& rect) override;
    void showTile(int tile, bool visible) override;
    void enableTile(int tile, bool enabled) override;
    void clearTile(int tile) override;
    void focusTile(int tile) override;
    void showTitle(const std::string& text, const TwipsRect& at) override;
    void hideTitle() override;
    void repaintWindow() override;
    void setCaption(const std::string& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int tileOf(QObject* object) const;

    QWidget& window_;
    std::array<PictureBox*, 32> tiles_ {};
    QLabel* title_;
};

} // namespace qz::station
