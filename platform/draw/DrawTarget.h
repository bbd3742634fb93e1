// Drawing surfaces found by window handle: what a device context is to the drawing routines.
// A DrawTarget is a lasting 24-bit picture that routines stretch pixels into; a picture box
// widget owns one and paints it, a test reads a memory target back. A picture that would be
// enlarged may instead be held at its own size over a rectangle and scaled only when it is
// painted, which spares the drawing routine one pass over the enlarged pixels.
#pragma once

#include "platform/imaging/Image.h"
#include "platform/messaging/qzmsg.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qz {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How a held picture is scaled into its rectangle: the nearest pixel, or interpolated.
enum class Scaling : uint8_t { Nearest, Smooth };

// A held picture as a painter sees it: 32-bit pixels (see XrgbImage) to scale into `rect`.
struct HeldPicture {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    PixelRect rect;
    Scaling scaling = Scaling::Nearest;
    // The picture already stretched to the nearest pixel at the size of `rect`, as the target
    // reads it back (null when the target has not stretched it): the painter copies it.
    const uint8_t* stretched = nullptr;
    ptrdiff_t stretchedStride = 0;
};

class DrawTarget {
public:
    // A picture of width x height pixels (0 x 0 allowed) filled with the background colour.
    explicit DrawTarget(int width = 0, int height = 0, uint32_t background = 0);
    ~DrawTarget();
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    int width() const;
    int height() const;
    // True when the rectangle is not empty and lies inside the picture.
    bool contains(const PixelRect& r) const;

    // New size; the part that both sizes share is kept, the rest takes the background colour.
    // False when the size is negative or beyond the limits.
    bool resize(int width, int height);

    // Background colour, 0x00BBGGRR as a Windows colour value; fill() paints the whole picture.
    void setBackground(uint32_t colour);
    void fill();

    // Stretches the whole source into (x, y, width, height), nearest pixel as a stretch blit
    // without smoothing does; the part outside the picture is clipped away. False for an empty
    // source or rectangle (nothing drawn); true otherwise, even when nothing was visible.
    bool stretchDraw(const PixelView& source, const PixelRect& to);

    // Resamples the whole source into (x, y, width, height) in one pass, as resizePixels does
    // (areas averaged where it shrinks). False, with nothing drawn, for an empty source or a
    // rectangle that does not lie inside the picture.
    bool resampleDraw(const PixelView& source, const PixelRect& to);

    // Keeps `picture` to be scaled into `to` whenever the target is painted or read, in place of
    // what was there. False, with nothing changed, for an empty picture or a rectangle that does
    // not lie inside the picture. Any other drawing, a new size or a fill first settles it into
    // the 24-bit picture (or drops it, where the new drawing covers it all).
    bool holdPicture(XrgbImage picture, const PixelRect& to, Scaling scaling);
    // The buffer of the last held picture that was replaced or dropped (empty when there is
    // none), so that a picture drawn frame after frame reuses its buffer.
    XrgbImage takeSpareBuffer();

    // Called after each change with the rectangle that changed, outside the target's lock and
    // on the thread that drew: a widget schedules its repaint there.
    using ChangeListener = std::function<void(const PixelRect&)>;
    void setChangeListener(ChangeListener listener);

    // Runs `read` with the pixels (RGB rows top-down) while no drawing can change them; a held
    // picture is scaled into them first, as a painter would scale it.
    void read(const std::function<void(const PixelView&)>& read) const;
    // A copy of the picture.
    RgbImage snapshot() const;

    // Runs `paint` with the 24-bit picture and the held picture over it (null when none), while
    // no drawing can change them: what a widget paints.
    void paint(const std::function<void(const PixelView& base, const HeldPicture* held)>& paint) const;

private:
    void notify(const PixelRect& rect);
    PixelView viewLocked() const;
    bool insideLocked(const PixelRect& r) const;
    // Before a drawing into `r`: a held picture is dropped when `r` covers its rectangle, and
    // otherwise scaled into the 24-bit picture.
    void settleHeldLocked(const PixelRect& r);
    void dropHeldLocked();
    // Scales the held picture into `into`, a picture of the target's size.
    void composeHeldLocked(const RgbView& into) const;
    RgbImage composedLocked() const; // the picture with the held one scaled into it

    mutable std::mutex mutex_;
    std::vector<uint8_t> pixels_; // RGB, rows padded to 4 bytes as a 24-bit image wants
    int width_ = 0;
    int height_ = 0;
    ptrdiff_t stride_ = 0;
    uint32_t background_ = 0;
    XrgbImage held_; // empty when no picture is held
    PixelRect heldRect_;
    Scaling heldScaling_ = Scaling::Nearest;
    // The held picture stretched to its rectangle for painting (nearest pixel), while current.
    mutable XrgbImage stretched_;
    mutable bool stretchedCurrent_ = false;
    XrgbImage spare_;
    std::mutex listenerMutex_;
    std::shared_ptr<const ChangeListener> listener_;
};

// The process's table of draw targets by window handle (one table, shared by the programs and
// the libraries they load).
//
// Registers the target under `handle`, replacing what was there; with handle 0 a new handle is
// allocated (from a range that window handles of the messaging layer never use). Returns the
// handle, or 0 for a null target.
QZ_HWND registerDrawTarget(std::shared_ptr<DrawTarget> target, QZ_HWND handle = 0);
void unregisterDrawTarget(QZ_HWND handle);
std::shared_ptr<DrawTarget> findDrawTarget(QZ_HWND handle);

// A draw target in memory with a handle of its own for as long as it lives: for tools and tests.
class MemoryDrawTarget {
public:
    MemoryDrawTarget(int width, int height, uint32_t background = 0);
    ~MemoryDrawTarget();
    MemoryDrawTarget(const MemoryDrawTarget&) = delete;
    MemoryDrawTarget& operator=(const MemoryDrawTarget&) = delete;

    QZ_HWND handle() const { return handle_; }
    DrawTarget& target() { return *target_; }

private:
    std::shared_ptr<DrawTarget> target_;
    QZ_HWND handle_;
};

} // namespace qz
