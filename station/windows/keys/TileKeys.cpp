/*
 * Turns a mosaic tile's key events into virtual-key calls to PctImagem_KeyDown and
 * PctImagem_KeyUp, tagged with the tile's index. Each tile gets its own filter object, which owns
 * a KeyRepeatGate. Presses pass through the gate's pressRepeats, and a repeat is swallowed.
 * Releases are held by the gate, and the gate's callback later converts the release and calls
 * KeyUp.
 */
#include "station/windows/keys/TileKeys.h"

#include "station/core/keys/KeyboardPtz.h"
#include "station/windows/keys/KeyRepeatGate.h"
#include "station/windows/keys/VirtualKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace qz::inline station {

namespace {

class TileKeyFilter final : public QObject {
public:
    TileKeyFilter(QWidget* tile, int index)
        : QObject(tile)
        , index_(index)
        , repeats_([index](const QKeyEvent& key) {
            const VirtualKeyEvent vk = virtualKeyEvent(key);
            PctImagem_KeyUp(index, vk.keyCode, vk.shift);
        })
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const VirtualKeyEvent vk = virtualKeyEvent(*key);
        // A key with no virtual-key code returns false, so the tile handles it as usual. Every
        // mapped press or release is consumed (true), even a repeat that calls nothing.
        if (vk.keyCode == 0) return false;
        if (event->type() == QEvent::KeyRelease) {
            repeats_.release(*key);
            return true;
        }
        if (!repeats_.pressRepeats(*key)) PctImagem_KeyDown(index_, vk.keyCode, vk.shift);
        return true;
    }

private:
    int index_;
    KeyRepeatGate repeats_;
};

} // namespace

void installTileKeys(QWidget* tile, int index)
{
    // The filter's QObject parent is the tile, so Qt deletes the filter, and any release it still
    // holds, together with the tile.
    tile->installEventFilter(new TileKeyFilter(tile, index));
}

} // namespace qz::station
