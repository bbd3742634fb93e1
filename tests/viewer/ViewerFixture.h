// The main window's logic over recordings that a test writes into a folder of drive C: the
// controller over a fake view, message boxes the test answers, and a file of the day per call.
#pragma once

#include "FakePrincipalView.h"
#include "JpegFixture.h"
#include "RecordingFixture.h"
#include "shared/ResText.h"
#include "viewer/PrincipalController.h"

#include <gtest/gtest.h>

namespace qz::test {

using namespace qz::viewer;
namespace fs = std::filesystem;

constexpr int32_t kDayNumber = 40242; // 2010-03-05

inline std::string text(int id)
{
    return *qzLoadResText(Program::Viewer, id);
}

class ViewerFixture : public ::testing::Test {
protected:
    ViewerFixture()
        : folder(dir.path() / "c" / "ZARUZUDU" / "Estacao1")
        , paths(PathSettings { dir.path(), dir.path(), { { 'C', dir.path() / "c" } } })
    {
        fs::create_directories(folder);
    }

    void start(int32_t capacity = 1000)
    {
        ctl = std::make_unique<PrincipalController>(
            paths, view, boxes, [] { return at(2010, 3, 5, 12); }, PrincipalController::Options { capacity, nullptr });
        ASSERT_TRUE(ctl->Form_Initialize());
        ctl->Form_Load();
    }

    // A file of the day whose images, one a second from `from`, are taken by the cameras in
    // turn; each picture's colour tells its camera and its entry.
    void record(uint32_t number, const std::vector<uint8_t>& cameras, int count, DateTime from,
        const char* ext = ".HRR")
    {
        auto images = imagesEvery(from, count, 1, cameras);
        for (size_t n = 0; n < images.size(); ++n)
            images[n].jpeg = solidJpeg(colourOf(images[n].camera, static_cast<int>(n + 1)));
        writeImageFile(folder / imageFileName(number, kDayNumber, ext), images);
    }

    void tickRows(std::initializer_list<int> rows)
    {
        for (int r : rows)
            view.ticked[static_cast<size_t>(r)] = true;
    }

    // The colour in the middle of a picture box.
    Rgb boxColour(int box)
    {
        DrawTarget& t = view.box(box);
        return pixelAt(t, t.width() / 2, t.height() / 2);
    }

    std::vector<int> messageIds()
    {
        std::vector<int> ids;
        for (const auto& [shownText, icon] : boxes.shown)
            for (int id = 500; id <= 513; ++id)
                if (shownText == text(id)) ids.push_back(id);
        return ids;
    }

    TempDir dir;
    fs::path folder;
    Paths paths;
    FakePrincipalView view;
    FakeMessages boxes;
    std::unique_ptr<PrincipalController> ctl;
};

} // namespace qz::test
