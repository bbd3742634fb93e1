// A mosaic on fake tiles: the view keeps what the mosaic set, the drawer what it was asked to
// draw, the link's clock is driven by the test.
#pragma once

#include "platform/imaging/Jpeg.h"
#include "station/RemoteFakes.h"
#include "station/core/FrameBuffers.h"
#include "station/core/messages/StationMessages.h"
#include "station/core/mosaic/Mosaic.h"
#include "station/core/mosaic/MosaicMouse.h"

#include <array>
#include <string>
#include <vector>

namespace qz::test {

// Records every call the mosaic makes on its view so a test can assert what was placed, shown,
// enabled, cleared or focused. Each per-tile array holds 32 entries indexed by the tile number
// without a check, so the tile must be 0..31.
class FakeMosaicView : public MosaicView {
public:
    QZ_HWND tileHandle(int tile) override { return handles[static_cast<std::size_t>(tile)]; }
    void placeTile(int tile, const TwipsRect& r) override { rect[static_cast<std::size_t>(tile)] = r; }
    void showTile(int tile, bool v) override
    {
        visible[static_cast<std::size_t>(tile)] = v;
        // The log is optional and can be shared with the other fakes, so a test can check the
        // order of showing against drawing or recording.
        if (events) events->push_back((v ? "show " : "hide ") + std::to_string(tile));
    }
    void enableTile(int tile, bool e) override { enabled[static_cast<std::size_t>(tile)] = e; }
    // Kept as a list rather than a flag so the number and order of clears can be asserted, e.g. 32
    // after the mosaic is cleared.
    void clearTile(int tile) override { cleared.push_back(tile); }
    void focusTile(int tile) override { focused = tile; }
    void showTitle(const std::string& text, const TwipsRect& at) override
    {
        titleText = text;
        titleAt = at;
        titleShown = true;
    }
    void hideTitle() override { titleShown = false; }
    void repaintWindow() override { ++windowRepaints; }
    void setCaption(const std::string& text) override { caption = text; }

    // The tiles shown, ascending.
    std::vector<int> shownTiles() const
    {
        // Scans all 32 visible flags, so the result reflects the latest showTile call for each
        // tile, not the order of the calls.
        std::vector<int> out;
        for (int t = 0; t < 32; ++t)
            if (visible[static_cast<std::size_t>(t)]) out.push_back(t);
        return out;
    }

    std::array<QZ_HWND, 32> handles {};
    std::array<TwipsRect, 32> rect {};
    std::array<bool, 32> visible {};
    std::array<bool, 32> enabled {};
    std::vector<int> cleared;
    // -1 means no tile has been focused since the fixture was built.
    int focused = -1;
    std::string titleText;
    TwipsRect titleAt;
    bool titleShown = false;
    int windowRepaints = 0;
    std::string caption;
    std::vector<std::string>* events = nullptr;
};

// One drawJpeg call as the fake saw it. The defaulted equality compares every field, so a test
// fills dc and jpegLength into its expected value before comparing.
struct DrawCall {
    QZ_HWND dc;
    int32_t x, y, width, height, resizeFlag, resizeWidth, resizeHeight;
    std::size_t jpegLength;

    bool operator==(const DrawCall&) const = default;
};

class FakeDrawer : public JpegDrawer {
public:
    int16_t drawJpeg(QZ_HWND dc, std::span<const uint8_t> jpeg, int32_t x, int32_t y, int32_t w, int32_t h,
        int32_t flag, int32_t rw, int32_t rh) override
    {
        calls.push_back({ dc, x, y, w, h, flag, rw, rh, jpeg.size() });
        if (events) events->push_back("draw " + std::to_string(dc));
        // Tests set result to make the draw fail, e.g. -3, and check that the mosaic passes the
        // code back.
        return result;
    }
    std::vector<DrawCall> calls;
    int16_t result = 0;
    std::vector<std::string>* events = nullptr;
};

// A small JPEG: the left half red, the right half blue.
inline std::vector<uint8_t> twoColourJpeg(int width = 160, int height = 120)
{
    // Pixels are three bytes in red, green, blue order. With the default width of 160, columns
    // 0..79 are red and 80..159 are blue.
    RgbImage image;
    image.allocate(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.row(y);
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            row[3 * x] = left ? 255 : 0;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = left ? 0 : 255;
        }
    }
    std::vector<uint8_t> jpeg;
    // Quality 90 keeps the colours near enough to pure for the threshold checks made on decoded
    // pixels.
    encodeJpegToVector(image.view(), 90, jpeg);
    return jpeg;
}

class MosaicTest : public RemoteTest {
public:
    MosaicTest()
    {
        // Distinct handles 1000 + t let a recorded draw's dc be mapped back to its tile, e.g. 1001
        // is tile 1, which holds camera 2.
        for (int t = 0; t < 32; ++t)
            view.handles[static_cast<std::size_t>(t)] = static_cast<QZ_HWND>(1000 + t);
        // These globals are shared by every test, so they are reset here. Style 6 is the default
        // the mosaic returns to on alarms and video loss unless a test sets another.
        gMosaic.gMosaicTiles.fill(MosaicTile {});
        gMosaic.gDefaultStyle = 6;
        mosaicPorts() = MosaicPorts {};
        mosaicPorts().drawer = &drawer;
        setLinkClock(&clock);
        attachMosaicView(&view);
        resetMosaicMouse();
        gStationConfig.mosaicStyle = 6;
        gStationConfig.selectedCamera = 1;
        gStationConfig.largeCell = { 8, 16, 24, 32 };
    }
    ~MosaicTest() override
    {
        // Detaches the view, ports and clock so that no global keeps a pointer into this fixture
        // after it is destroyed.
        attachMosaicView(nullptr);
        mosaicPorts() = MosaicPorts {};
        setLinkClock(nullptr);
        resetMosaicMouse();
    }

    // A received picture of the camera in its frame buffer, marked ready.
    void givePicture(int camera, const std::vector<uint8_t>& jpeg)
    {
        CameraFrame& frame = gBuffers.gCameraFrameBuffers[static_cast<std::size_t>(camera)];
        // The buffer is allocated once and reused by later pictures of the same camera.
        if (!frame.buffer.allocated()) frame.buffer.allocate(kFrameBufferSize);
        // The header bytes are filler and the JPEG starts right after them, which is why recording
        // is expected to store only the JPEG.
        std::fill_n(frame.buffer.data(), kImageHeaderBytes, uint8_t { 0xAA });
        std::copy(jpeg.begin(), jpeg.end(), frame.buffer.data() + kImageHeaderBytes);
        frame.jpegSize = static_cast<uint32_t>(jpeg.size());
        // -1 marks the picture as ready; tests write 0 to stand for a camera with no new picture.
        gMosaic.gCameraImageReady[static_cast<std::size_t>(camera)] = -1;
    }

    // Cameras wanted on the network and their start requests out.
    static void wantCameras(int first, int last)
    {
        // Camera numbers index the array directly, 1..32, and a camera already in this state gets
        // no new start command from a layout.
        for (int c = first; c <= last; ++c)
            gLink.gCameraOnNet[static_cast<std::size_t>(c)] = { -1, 1 };
    }

    void layOut(uint8_t style, uint8_t camera)
    {
        // The configuration is written before laying out so it agrees with the style and camera
        // the layout uses.
        gStationConfig.mosaicStyle = style;
        gStationConfig.selectedCamera = camera;
        qzLayoutMosaic(style, camera);
    }

    FakeMosaicView view;
    FakeDrawer drawer;
    ManualClock clock;
};

} // namespace qz::test
