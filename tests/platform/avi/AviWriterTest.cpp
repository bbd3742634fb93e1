// The AVI writer: clips read back with libavformat, the size of the first frame kept, an empty
// clip still a valid file, a name that cannot be created refused, the quality mapping.
#include "platform/avi/AviWriter.h"
#include "platform/TempDir.h"
#include "support/AviProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace qz {
namespace {

struct Picture {
    std::vector<uint8_t> pixels;
    PixelView view;
};

Picture gradient(int width, int height)
{
    Picture p;
    p.pixels.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.pixels[(size_t(y) * width + x) * 3];
            px[0] = uint8_t(x * 255 / width), px[1] = uint8_t(y * 255 / height), px[2] = 90;
        }
    p.view = { p.pixels.data(), width, height, ptrdiff_t(width) * 3, ChannelOrder::Rgb };
    return p;
}

TEST(AviWriter, FramesOfTheFirstFramesSizeReadBack)
{
    test::TempDir dir;
    const std::string file = (dir / "Clip Name.avi").string();
    auto avi = makeFfmpegAviWriter();
    ASSERT_TRUE(avi->codecInstalled());
    avi->initLibrary();
    ASSERT_TRUE(avi->startFile(file));
    const Picture first = gradient(176, 144), larger = gradient(352, 288), odd = gradient(51, 37);
    EXPECT_TRUE(avi->addFrameToFile(first.view, 75, 5));
    EXPECT_TRUE(avi->addFrameToFile(larger.view, 75, 5)); // scaled to the first
    EXPECT_TRUE(avi->addFrameToFile(first.view, 75, 5));
    avi->stopFile();
    EXPECT_FALSE(avi->addFrameToFile(first.view, 75, 5)); // no clip open

    const auto probe = test::probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.format, "avi");
    EXPECT_EQ(probe.codec, "mpeg4");
    EXPECT_EQ(probe.width, 176);
    EXPECT_EQ(probe.height, 144);
    EXPECT_EQ(probe.frames, 3);

    // odd sides are rounded down to even ones
    ASSERT_TRUE(avi->startFile(file));
    EXPECT_TRUE(avi->addFrameToFile(odd.view, 100, 5));
    avi->stopFile();
    const auto oddProbe = test::probeAvi(file);
    EXPECT_EQ(oddProbe.width, 50);
    EXPECT_EQ(oddProbe.height, 36);
    EXPECT_EQ(oddProbe.frames, 1);
}

// Frames the writer refuses (no pixels, an empty or oversized side) cost only themselves, before
// the clip's first frame and between frames: the encoder, its scaler and the clip go on, and the
// clip holds every good frame at the first good frame's size.
TEST(AviWriter, ARefusedFrameCostsOnlyItself)
{
    test::TempDir dir;
    const std::string file = (dir / "refused.avi").string();
    const Picture good = gradient(176, 144), other = gradient(64, 48);
    std::vector<uint8_t> wide(size_t(kMaxPictureSide + 2) * 2 * 3, 7);
    const struct {
        const char* what;
        PixelView view;
    } refused[] = {
        { "no pixels", { nullptr, 176, 144, 176 * 3, ChannelOrder::Rgb } },
        { "no width", { good.pixels.data(), 0, 144, 176 * 3, ChannelOrder::Rgb } },
        { "negative height", { good.pixels.data(), 176, -2, 176 * 3, ChannelOrder::Rgb } },
        { "wider than a picture",
            { wide.data(), kMaxPictureSide + 2, 2, ptrdiff_t(wide.size() / 2), ChannelOrder::Rgb } },
    };
    auto avi = makeFfmpegAviWriter();
    ASSERT_TRUE(avi->startFile(file));
    int frames = 0;
    for (const auto& r : refused) {
        EXPECT_FALSE(avi->addFrameToFile(r.view, 75, 5)) << r.what;
        ASSERT_TRUE(avi->addFrameToFile(frames % 2 ? other.view : good.view, 75, 5)) << "after " << r.what;
        ++frames;
    }
    avi->stopFile();
    const auto probe = test::probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.width, 176);
    EXPECT_EQ(probe.height, 144);
    EXPECT_EQ(probe.frames, frames);
}

TEST(AviWriter, AClipWithoutFramesIsAValidFile)
{
    test::TempDir dir;
    const std::string file = (dir / "empty.avi").string();
    auto avi = makeFfmpegAviWriter();
    ASSERT_TRUE(avi->startFile(file));
    avi->stopFile();
    const auto probe = test::probeAvi(file);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codec, "mpeg4");
    EXPECT_EQ(probe.frames, 0);
}

TEST(AviWriter, ANameThatCannotBeCreatedIsRefused)
{
    test::TempDir dir;
    auto avi = makeFfmpegAviWriter();
    EXPECT_FALSE(avi->startFile(dir.path().string())); // a folder
    EXPECT_FALSE(avi->startFile((dir / "missing" / "x.avi").string()));
    EXPECT_FALSE(avi->startFile(""));
    const Picture p = gradient(16, 16);
    EXPECT_FALSE(avi->addFrameToFile(p.view, 75, 5));
}

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The name is chosen in the save dialog well before the clip is written: a link that another user
// puts there (in a shared folder) before the start or while frames are written is replaced by the
// clip, and the file it points to (the operator's own) is neither written nor emptied. Nothing
// but the clip is left in the folder.
TEST(AviWriter, ALinkPlantedAtTheNameIsReplacedNotWrittenThrough)
{
    for (const bool whileWriting : { false, true }) {
        SCOPED_TRACE(whileWriting ? "planted while writing" : "planted before the start");
        test::TempDir dir;
        std::filesystem::create_directory(dir / "shared");
        const auto victim = dir / "own.txt";
        std::ofstream(victim) << "the operator's own";
        std::filesystem::permissions(victim, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const auto clip = dir / "shared" / "VIDEO.AVI";
        const auto plant = [&] { std::filesystem::create_symlink(victim, clip); };

        auto avi = makeFfmpegAviWriter();
        if (!whileWriting) plant();
        ASSERT_TRUE(avi->startFile(clip.string()));
        const Picture p = gradient(64, 48);
        EXPECT_TRUE(avi->addFrameToFile(p.view, 75, 5));
        if (whileWriting) plant();
        EXPECT_TRUE(avi->addFrameToFile(p.view, 75, 5));
        avi->stopFile();

        EXPECT_EQ(contentsOf(victim), "the operator's own");
        EXPECT_EQ(std::filesystem::status(victim).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(clip)));
        EXPECT_EQ(test::probeAvi(clip.string()).frames, 2);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "shared"), {}), 1);
    }
}

TEST(AviWriter, QualityMapsToTheQuantiser)
{
    const std::pair<int, int> cases[] = { { 100, 2 }, { 75, 9 }, { 50, 16 }, { 0, 31 }, { -5, 31 }, { 120, 2 } };
    for (auto [quality, q] : cases)
        EXPECT_EQ(aviQuantiserFor(quality), q) << quality;
}

} // namespace
} // namespace qz
