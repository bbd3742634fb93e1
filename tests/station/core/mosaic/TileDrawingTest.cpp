// A received picture drawn by the image library (bound by name, as the station binds it) into
// tiles that are memory draw targets, read back pixel by pixel.
#include "platform/draw/DrawTarget.h"
#include "station/core/mosaic/MosaicFixture.h"
#include "support/DamagedJpegs.h"

#include <gtest/gtest.h>

#include <memory>

namespace qz::test {
namespace {

constexpr uint32_t kGreen = 0x00FF00; // 0x00BBGGRR

enum class Colour { Red, Blue, Green, Other };

Colour colourAt(const DrawTarget& target, int x, int y)
{
    const RgbImage image = target.snapshot();
    const uint8_t* p = image.row(y) + 3 * x;
    auto near = [&](int r, int g, int b) {
        return std::abs(p[0] - r) < 60 && std::abs(p[1] - g) < 60 && std::abs(p[2] - b) < 60;
    };
    if (near(255, 0, 0)) return Colour::Red;
    if (near(0, 0, 255)) return Colour::Blue;
    if (near(0, 255, 0)) return Colour::Green;
    return Colour::Other;
}

class TileDrawing : public MosaicTest {
public:
    TileDrawing() { mosaicPorts().drawer = nullptr; } // the image library

    // Tile `tile` becomes a memory target of the given size, green.
    DrawTarget& tileTarget(int tile, int width, int height)
    {
        targets[static_cast<std::size_t>(tile)] = std::make_unique<MemoryDrawTarget>(width, height, kGreen);
        view.handles[static_cast<std::size_t>(tile)] = targets[static_cast<std::size_t>(tile)]->handle();
        return targets[static_cast<std::size_t>(tile)]->target();
    }

    std::array<std::unique_ptr<MemoryDrawTarget>, 32> targets;
};

TEST_F(TileDrawing, QuadTileGetsThePictureAtTheTileSize)
{
    DrawTarget& tile = tileTarget(0, 600, 420); // larger than the 506 x 370 tile
    wantCameras(1, 4);
    layOut(2, 1);
    givePicture(1, twoColourJpeg());

    ASSERT_EQ(drawReceivedImage(1), 0);
    EXPECT_EQ(colourAt(tile, 100, 185), Colour::Red);
    EXPECT_EQ(colourAt(tile, 400, 185), Colour::Blue);
    EXPECT_EQ(colourAt(tile, 503, 367), Colour::Blue);
    EXPECT_EQ(colourAt(tile, 550, 185), Colour::Green); // drawn at its own size, not beyond
    EXPECT_EQ(colourAt(tile, 100, 400), Colour::Green);
}

TEST_F(TileDrawing, FullScreenAndLargeCellAreStretchedIntoTheWholeTile)
{
    DrawTarget& full = tileTarget(4, 1016, 743);
    wantCameras(5, 5);
    layOut(1, 5);
    givePicture(5, twoColourJpeg(320, 240));
    ASSERT_EQ(drawReceivedImage(5), 0);
    EXPECT_EQ(colourAt(full, 2, 2), Colour::Red);
    EXPECT_EQ(colourAt(full, 1013, 740), Colour::Blue);
    EXPECT_EQ(colourAt(full, 500, 370), Colour::Red);
    EXPECT_EQ(colourAt(full, 515, 370), Colour::Blue);

    DrawTarget& large = tileTarget(7, 761, 556);
    wantCameras(1, 8);
    layOut(4, 8);
    givePicture(8, twoColourJpeg());
    ASSERT_EQ(drawReceivedImage(8), 0);
    EXPECT_EQ(colourAt(large, 2, 2), Colour::Red);
    EXPECT_EQ(colourAt(large, 758, 553), Colour::Blue);
}

TEST_F(TileDrawing, BrokenPictureFailsAndLeavesTheTile)
{
    DrawTarget& tile = tileTarget(0, 251, 183);
    wantCameras(1, 16);
    layOut(5, 1);
    givePicture(1, std::vector<uint8_t>(500, 0x55));
    EXPECT_EQ(drawReceivedImage(1), -1);
    EXPECT_EQ(colourAt(tile, 100, 100), Colour::Green);
}

// Five pictures of one camera whose header the JPEG library refuses (sample precision 12, one bit
// from a good header) fail alone: every camera's next picture is drawn, that camera's too.
TEST_F(TileDrawing, DamagedPicturesOfOneCameraCostOnlyThemselves)
{
    wantCameras(1, 4);
    layOut(2, 1);
    std::array<DrawTarget*, 4> tiles {};
    for (int t = 0; t < 4; ++t)
        tiles[size_t(t)] = &tileTarget(t, 506, 370);
    const auto good = twoColourJpeg();
    auto precision12 = good;
    precision12[frameHeaderAt(good) + 4] = 12;
    for (int i = 0; i < 5; ++i) {
        givePicture(1, precision12);
        EXPECT_EQ(drawReceivedImage(1), -1);
    }
    for (int camera = 1; camera <= 4; ++camera) {
        givePicture(camera, good);
        ASSERT_EQ(drawReceivedImage(camera), 0) << camera;
        EXPECT_EQ(colourAt(*tiles[size_t(camera - 1)], 100, 185), Colour::Red) << camera;
        EXPECT_EQ(colourAt(*tiles[size_t(camera - 1)], 400, 185), Colour::Blue) << camera;
    }
}

} // namespace
} // namespace qz::test
