// The JPEG and AVI exports: files read back (the JPEG decoded, the clip with libavformat), the
// checks of the export dialog, and the messages of each outcome.
#include "ViewerFixture.h"
#include "platform/imaging/FileBytes.h"
#include "support/AviProbe.h"
#include "viewer/ExportAvi.h"

namespace qz::viewer {
namespace {

using test::near;

class FakeExportView : public ExportAviView {
public:
    void setFileText(const std::string& t) override { file = t; }
    void setDateText(const std::string& t) override { date = t; }
    void setTimeTexts(const std::string& f, const std::string& t) override { from = f, to = t; }
    std::string startTimeText() const override { return from; }
    std::string endTimeText() const override { return to; }
    std::string fileText() const override { return file; }
    void focusStartTime() override { focus = "start"; }
    void focusEndTime() override { focus = "end"; }
    void startProgress(int lo, int hi) override { progressMin = lo, progressMax = hi, progress = lo; }
    void setProgress(int v) override { progress = v; }
    void close() override { closed = true; }
    void scheduleStep() override { ++stepsScheduled; }

    std::string file, date, from, to, focus;
    int progressMin = 0, progressMax = 0, progress = 0;
    bool closed = false;
    int stepsScheduled = 0; // and not yet run
};

class NoCodec : public AviWriter {
public:
    bool codecInstalled() const override { return false; }
    void initLibrary() override { }
    bool startFile(const std::string&) override { return false; }
    bool addFrameToFile(const PixelView&, int, int) override { return false; }
    bool stopFile() override { return false; }
};

class Export : public test::ViewerFixture {
protected:
    // Cameras 1 and 2 take turns, one image a second from 10:00:00 to 10:00:09 (camera 2 at the
    // odd seconds); the search covers 10:00:00 to 10:00:09; camera 2 is selected.
    void searchAndSelectCamera2()
    {
        record(1, { 1, 2 }, 10, test::at(2010, 3, 5, 10));
        start();
        tickRows({ 0, 1 });
        view.startTime = "10:00:00";
        view.endTime = "10:00:09";
        ctl->MbPesquisar_Click();
        ctl->playback().MbPause_Click();
        ctl->PctImagem_MouseUp(1, 1);
        ASSERT_EQ(ctl->viewState().selectedCamera, 2);
    }

    // Opens the dialog from the AVI button; `work` runs while it is open, and the steps of the
    // export it started run after it, as the dialog's events would run them.
    void exportAvi(const fs::path& file, std::function<void(ExportAvi&, FakeExportView&)> work)
    {
        view.saveAnswer = file.string();
        view.whileExportAvi = [&] {
            ExportAvi dialog(*ctl, exportView);
            dialog.Form_Load();
            work(dialog, exportView);
            runSteps(dialog);
        };
        ctl->MbAvi_Click();
    }

    void runSteps(ExportAvi& dialog)
    {
        while (exportView.stepsScheduled > 0) {
            --exportView.stepsScheduled;
            dialog.step();
        }
    }

    std::vector<int> shownIds()
    {
        std::vector<int> ids;
        for (const auto& [shown, icon] : boxes.shown)
            for (int id = 500; id <= 513; ++id)
                if (shown.rfind(test::text(id).substr(0, test::text(id).find('|')), 0) == 0) ids.push_back(id);
        return ids;
    }

    FakeExportView exportView;
};

TEST_F(Export, JpegOfTheShownPictureWithItsFiltersAndZoom)
{
    searchAndSelectCamera2();
    const fs::path file = dir.path() / "Foto Camera.jpg";
    ctl->SliderBrilho_Scroll(100); // all white
    view.saveAnswer = file.string();
    ctl->MbJpg_Click();
    ASSERT_EQ(view.saveDialogs.size(), 1u);
    EXPECT_EQ(view.saveDialogs[0].title, test::text(23));
    EXPECT_EQ(view.saveDialogs[0].fileName, "Imagem");
    EXPECT_EQ(view.saveDialogs[0].filter, "JPG (*.jpg)|*.jpg");
    EXPECT_EQ(view.saveDialogs[0].startFolder, (dir.path() / "c").string());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Gravou o arquivo: " + file.string());

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readFileBytes(file.c_str(), 1 << 20, bytes));
    RgbImage decoded;
    ASSERT_TRUE(decodeJpeg(bytes, decoded));
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_EQ(decoded.height(), 48);
    EXPECT_TRUE(near({ decoded.row(20)[0], decoded.row(20)[1], decoded.row(20)[2] }, { 255, 255, 255 }));

    // zoomed: the part that the rectangle marks, 53 x 40 of 176 x 132
    ctl->SliderBrilho_Scroll(0);
    ctl->ChkZoom_Click(true);
    ctl->MbJpg_Click();
    ASSERT_TRUE(readFileBytes(file.c_str(), 1 << 20, bytes));
    ASSERT_TRUE(decodeJpeg(bytes, decoded));
    EXPECT_EQ(decoded.width(), 19);
    EXPECT_EQ(decoded.height(), 15);
    EXPECT_TRUE(near({ decoded.row(7)[0], decoded.row(7)[1], decoded.row(7)[2] },
        test::colourOf(2, ctl->pictureTag(1)), 8));
}

TEST_F(Export, JpegCancelledOrNotWritten)
{
    searchAndSelectCamera2();
    ctl->MbJpg_Click(); // cancelled
    EXPECT_TRUE(boxes.shown.empty());
    view.saveAnswer = (dir.path() / "missing" / "x.jpg").string();
    ctl->MbJpg_Click();
    EXPECT_EQ(shownIds(), std::vector<int> { 508 });
}

TEST_F(Export, AviHoldsTheSelectedCamerasImagesOfTheRange)
{
    searchAndSelectCamera2();
    const fs::path file = dir.path() / "Video Clip.avi";
    exportAvi(file, [&](ExportAvi& dialog, FakeExportView& v) {
        EXPECT_EQ(v.file, file.string()); // the case kept
        EXPECT_EQ(v.date, "05/03/2010");
        EXPECT_EQ(v.from, "10:00:00");
        EXPECT_EQ(v.to, "10:00:09");
        dialog.Mb_OK_Click();
    });
    EXPECT_EQ(view.exportAviShown, 1);
    EXPECT_EQ(view.saveDialogs.at(0).title, test::text(24));
    EXPECT_EQ(view.saveDialogs.at(0).fileName, "video");
    EXPECT_EQ(view.saveDialogs.at(0).filter, "Videoclip (*.avi)|*.avi");
    EXPECT_EQ(shownIds(), std::vector<int> { 509 });
    EXPECT_TRUE(exportView.closed);
    EXPECT_EQ(exportView.progressMax, 6);
    EXPECT_EQ(exportView.progress, 6);
    const auto probe = test::probeAvi(file.string());
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.codec, "mpeg4");
    EXPECT_EQ(probe.frames, 5); // camera 2's images only
    EXPECT_EQ(probe.width, 64);
    EXPECT_EQ(probe.height, 48);
}

TEST_F(Export, AviOfAZoomedCameraHasTheZoomedSize)
{
    searchAndSelectCamera2();
    ctl->ChkZoom_Click(true);
    ctl->SliderSaturacao_Scroll(-100);
    const fs::path file = dir.path() / "zoom.avi";
    exportAvi(file, [&](ExportAvi& dialog, FakeExportView& v) {
        v.from = "10:00:02";
        v.to = "10:00:05";
        dialog.Mb_OK_Click();
    });
    const auto probe = test::probeAvi(file.string());
    EXPECT_EQ(probe.frames, 2); // 10:00:03 and 10:00:05
    EXPECT_EQ(probe.width, 18); // 19 x 15, even sides
    EXPECT_EQ(probe.height, 14);
}

TEST_F(Export, AviDialogChecksKeepItOpen)
{
    searchAndSelectCamera2();
    struct Case {
        const char* from;
        const char* to;
        int message;
        const char* focus;
    };
    const Case cases[] = {
        { "10:00:6x", "10:00:09", 500, "start" },
        { "10:00:00", "25:00:00", 500, "end" },
        { "10:00:05", "10:00:04", 501, "start" },
        { "09:59:59", "10:00:09", 511, "start" },
        { "10:00:00", "10:00:10", 512, "end" },
    };
    const fs::path file = dir.path() / "checks.avi";
    exportAvi(file, [&](ExportAvi& dialog, FakeExportView& v) {
        for (const auto& c : cases) {
            boxes.shown.clear();
            v.focus.clear();
            v.from = c.from;
            v.to = c.to;
            dialog.Mb_OK_Click();
            EXPECT_EQ(shownIds(), std::vector<int> { c.message }) << c.from << " " << c.to;
            EXPECT_EQ(v.focus, c.focus) << c.from << " " << c.to;
            EXPECT_FALSE(v.closed);
        }
        EXPECT_FALSE(fs::exists(file));
    });
}

TEST_F(Export, AviOfAnEmptyRangeIsAValidFile)
{
    searchAndSelectCamera2();
    const fs::path file = dir.path() / "empty.avi";
    exportAvi(file, [&](ExportAvi& dialog, FakeExportView& v) {
        v.from = v.to = "10:00:04"; // camera 1's second
        dialog.Mb_OK_Click();
    });
    EXPECT_EQ(shownIds(), std::vector<int> { 509 });
    const auto probe = test::probeAvi(file.string());
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.frames, 0);
}

TEST_F(Export, AviToAFolderNameIsRefusedWithTheDialogOpen)
{
    searchAndSelectCamera2();
    exportAvi(dir.path(), [&](ExportAvi& dialog, FakeExportView& v) {
        dialog.Mb_OK_Click();
        EXPECT_FALSE(v.closed);
    });
    ASSERT_EQ(shownIds(), std::vector<int> { 513 });
    EXPECT_EQ(boxes.shown[0].first, "Erro ao criar o arquivo: " + dir.path().string());
}

// The clip takes its name when it is finished: when something put at the name meanwhile keeps it
// from doing so, the export says it failed and leaves neither the clip nor anything beside it.
TEST_F(Export, AviThatCannotTakeItsNameFailsWith508)
{
    searchAndSelectCamera2();
    const fs::path folder = dir.path() / "clips";
    fs::create_directory(folder);
    const fs::path file = folder / "clip.avi";
    exportAvi(file, [&](ExportAvi& dialog, FakeExportView&) {
        dialog.Mb_OK_Click();
        fs::create_directories(file / "kept");
    });
    EXPECT_EQ(shownIds(), std::vector<int> { 508 });
    EXPECT_TRUE(fs::is_directory(file / "kept"));
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(folder))
        entries.push_back(e.path());
    EXPECT_EQ(entries, std::vector<fs::path> { file });
}

// Three files of cameras 1 and 2 in turn, six images each from 10:00:00 on, all searched; one of
// them deleted after the search, as the station deletes its oldest files when a unit fills up.
class GoneFile : public Export {
protected:
    void searchThreeFiles()
    {
        for (uint32_t f = 1; f <= 3; ++f)
            record(f, { 1, 2 }, 6, test::at(2010, 3, 5, 10, 0, static_cast<int>(6 * (f - 1))));
        start();
        tickRows({ 0, 1 });
        view.startTime = "10:00:00";
        view.endTime = "10:00:17";
        ctl->MbPesquisar_Click();
        ctl->playback().MbPause_Click();
        ASSERT_EQ(ctl->results().count(), 18);
    }
    void removeFile(uint32_t number)
    {
        ASSERT_TRUE(fs::remove(folder / imageFileName(number, test::kDayNumber)));
    }
};

// The records of the file keep their cameras and times: playback passes over its pictures group
// by group, at the pace it would have drawn them, and says nothing.
TEST_F(GoneFile, PlaybackPassesOverItsPicturesByWholeGroups)
{
    searchThreeFiles();
    auto& playback = ctl->playback();
    playback.SliderRolagem_Scroll(7); // the later files were read last
    playback.SliderRolagem_Scroll(13);
    removeFile(1);
    const auto before = ctl->results().at(1);

    playback.MbStop_Click(); // the first group: records 1 and 2, not drawn
    EXPECT_EQ(playback.resultPosition(), 2);
    EXPECT_EQ(ctl->pictureTag(0), 13);
    for (int32_t expected : { 4, 6, 8 }) {
        playback.MbNext_Click();
        EXPECT_EQ(playback.resultPosition(), expected);
    }
    EXPECT_EQ(ctl->pictureTag(0), 7); // the second file's first group is drawn
    EXPECT_EQ(ctl->pictureTag(1), 8);
    EXPECT_EQ(view.positionText, "0000008");
    EXPECT_EQ(ctl->results().at(1), before);
    EXPECT_EQ(before.camera, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

// A clip that needs a picture of the file cannot be whole: it fails at that picture with 508,
// keeping the frames written before it, and never says it was written.
TEST_F(GoneFile, AClipThatNeedsItsPicturesFailsWith508)
{
    searchThreeFiles();
    ctl->PctImagem_MouseUp(1, 1);
    ASSERT_EQ(ctl->viewState().selectedCamera, 2);
    removeFile(3);
    const fs::path file = dir.path() / "short.avi";
    exportAvi(file, [&](ExportAvi& dialog, FakeExportView&) { dialog.Mb_OK_Click(); });
    EXPECT_EQ(shownIds(), std::vector<int> { 508 });
    EXPECT_EQ(boxes.shown.at(0).first, "Erro ao gravar o arquivo: " + file.string());
    EXPECT_TRUE(exportView.closed);
    EXPECT_EQ(exportView.progressMax, 10); // nine pictures of camera 2 in the range
    const auto probe = test::probeAvi(file.string());
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.frames, 6); // those of the first two files
}

TEST_F(Export, AviWithoutTheCodecSaysSoBeforeAnyDialog)
{
    record(1, { 1 }, 2, test::at(2010, 3, 5, 10));
    ctl = std::make_unique<PrincipalController>(paths, view, boxes, [] { return test::at(2010, 3, 5, 12); },
        PrincipalController::Options { 1000, std::make_shared<NoCodec>() });
    ASSERT_TRUE(ctl->Form_Initialize());
    ctl->Form_Load();
    tickRows({ 0 });
    ctl->MbPesquisar_Click();
    ctl->MbAvi_Click();
    EXPECT_EQ(shownIds(), std::vector<int> { 510 });
    EXPECT_EQ(boxes.shown[0].second, MessageIcon::Stop);
    EXPECT_TRUE(view.saveDialogs.empty());
    EXPECT_EQ(view.exportAviShown, 0);
}

} // namespace
} // namespace qz::viewer
