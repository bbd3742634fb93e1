// The main window's logic over recordings the tests write: start-up, the search button and its
// checks, the mosaic drawn from the found images, playback ticks and the way back.
#include "viewer/PrincipalController.h"

#include "ViewerFixture.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

using test::at;
using test::FixtureImage;
using test::near;
using test::pixelAt;
using test::kDayNumber;
using test::text;
using Viewer = test::ViewerFixture;
namespace fs = std::filesystem;

TEST_F(Viewer, StartShowsTheFoldersTheirCamerasAndTodayOnTheCalendar)
{
    // A second, empty station folder is made before the recording, so the list shows both folders,
    // upper-cased and in drive-letter form.
    fs::create_directories(dir.path() / "c" / "ZARUZUDU" / "Estacao2");
    record(1, { 1 }, 1, at(2010, 3, 5, 10));
    start();
    EXPECT_EQ(
        view.entries, (std::vector<std::string> { "C:\\ZARUZUDU\\ESTACAO1", "C:\\ZARUZUDU\\ESTACAO2" }));
    EXPECT_EQ(view.selectedFolder, 0);
    ASSERT_EQ(view.cameraRows.size(), 32u);
    // Rows are listed for all 32 cameras even though only camera 1 was recorded.
    EXPECT_EQ(view.cameraRows[0], "CÂMERA 1");
    EXPECT_EQ(view.calendarTitle, "Março / 2010");
    EXPECT_TRUE(view.dayLabels[5].chosen); // today has files
    EXPECT_FALSE(view.folderDialogEnabled);
    EXPECT_EQ(view.panels[Panel::Search], std::make_pair(true, true));
    EXPECT_EQ(view.panels[Panel::PlaybackBar], std::make_pair(false, false));
    // No box shows an image before a search, so every tag is 0.
    for (int i = 0; i < kPictureBoxes; ++i)
        EXPECT_EQ(ctl->pictureTag(i), 0);

    // another folder clears the chosen day: it has no files today
    ctl->CmbPastaImagem_Click(1);
    EXPECT_EQ(ctl->calendar().selectedDayIndex(), -1);
}

TEST_F(Viewer, StartWithoutRecordingFolders)
{
    fs::remove_all(dir.path() / "c" / "ZARUZUDU");
    // With no station folders nothing is selected (-1) and no camera rows appear, yet the calendar
    // still opens on March 2010 with no day chosen.
    start();
    EXPECT_TRUE(view.entries.empty());
    EXPECT_EQ(view.selectedFolder, -1);
    EXPECT_TRUE(view.cameraRows.empty());
    EXPECT_EQ(view.calendarTitle, "Março / 2010");
    EXPECT_EQ(ctl->calendar().selectedDayIndex(), -1);
}

TEST_F(Viewer, SearchChecksStopAtTheFirstFailure)
{
    record(1, { 1 }, 1, at(2010, 3, 5, 10));
    struct Case {
        const char* start;
        const char* end;
        bool dayChosen;
        bool ticked;
        int message;
        const char* focus;
    };
    // Each case breaks one check. No day gives 502 with no focus, hour 24 gives 500 on start, a
    // malformed end gives 500 on end, and a start after the end gives 501 on start. Equal times
    // pass, and only the missing tick gives 503.
    const Case cases[] = {
        { "00:00:00", "23:59:59", false, true, 502, "" },
        { "24:00:00", "23:59:59", true, true, 500, "start" },
        { "00:00:00", "12:3x", true, true, 500, "end" },
        { "10:00:01", "10:00:00", true, true, 501, "start" },
        { "10:00:00", "10:00:00", true, false, 503, "" },
    };
    for (const auto& c : cases) {
        // start() runs again for each case so that the ticks, day and fields of the previous case
        // do not carry over.
        start();
        boxes.shown.clear();
        view.focus.clear();
        view.startTime = c.start;
        view.endTime = c.end;
        if (!c.dayChosen) ctl->PctRightCal_Click(); // April: no day chosen
        if (c.ticked) tickRows({ 0 });
        EXPECT_FALSE(ctl->qzValidateSearch());
        // Each failed search shows exactly one message, with the information icon.
        EXPECT_EQ(messageIds(), std::vector<int> { c.message }) << c.start << " " << c.end;
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.front().second, MessageIcon::Information);
        EXPECT_EQ(view.focus, c.focus);
    }
}

TEST_F(Viewer, SearchDrawsTheFirstGroupAndPlays)
{
    // Nine entries over cameras 1, 2, 3 make three groups of three records.
    record(1, { 1, 2, 3 }, 9, at(2010, 3, 5, 10));
    start();
    tickRows({ 0, 1, 2 });
    ctl->MbPesquisar_Click();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(ctl->results().count(), 9);
    EXPECT_EQ(view.panels[Panel::Search].first, false);
    EXPECT_EQ(view.panels[Panel::Result1], std::make_pair(true, false));
    EXPECT_EQ(view.panels[Panel::Result2], std::make_pair(true, true));
    EXPECT_EQ(view.panels[Panel::FolderBar], std::make_pair(true, false));
    EXPECT_EQ(view.panels[Panel::PlaybackBar], std::make_pair(true, true));
    EXPECT_FALSE(view.busy);

    // three cameras: the 2 x 2 mosaic, the fourth box empty
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(view.boxes[static_cast<size_t>(i)]->visible) << i;
        EXPECT_EQ(view.boxes[static_cast<size_t>(i)]->rect.width, 6060);
        EXPECT_EQ(view.boxes[static_cast<size_t>(i)]->background, kPictureBackground);
    }
    EXPECT_FALSE(view.boxes[4]->visible);
    for (int i = 0; i < 3; ++i) {
        // A box's tag is the result position of the image it shows. So box i holds record i + 1,
        // and its colour encodes camera i + 1, entry i + 1.
        EXPECT_EQ(ctl->pictureTag(i), i + 1);
        EXPECT_TRUE(near(boxColour(i), test::colourOf(i + 1, i + 1))) << i;
    }
    EXPECT_EQ(ctl->pictureTag(3), 0);
    // The unused fourth box is flat grey 181 and is checked with zero tolerance.
    EXPECT_TRUE(near(boxColour(3), { 181, 181, 181 }, 0));
    // The position text is the last drawn position, 3, padded to seven digits.
    EXPECT_EQ(view.positionText, "0000003");

    // playing at the highest speed from the first group
    EXPECT_TRUE(view.scrollEnabled && view.speedButtonsEnabled && view.accelerationButtonsEnabled);
    EXPECT_EQ(view.scrollMin, 1);
    EXPECT_EQ(view.scrollMax, 9);
    EXPECT_EQ(view.scrollValue, 3);
    // The scroll spans all nine results. Value 3 ends the first group, and the selection is one
    // less.
    EXPECT_EQ(view.scrollSelection, 2);
    EXPECT_TRUE(view.timerOn);
    // A search plays at top speed: interval 1 ms, caption Max, acceleration factor 1.
    EXPECT_EQ(view.timerInterval, 1u);
    EXPECT_EQ(view.speedCaption, text(15) + "Max");
    EXPECT_EQ(view.accelerationText, text(36) + "1 ");
    EXPECT_EQ(view.filterPanelCleared, 1);

    ctl->playback().TmPlay_Timer();
    // One tick draws the second group, records 4 to 6, so box 0 now holds tag 4 and box 2 shows
    // camera 3, entry 6.
    EXPECT_EQ(ctl->pictureTag(0), 4);
    EXPECT_TRUE(near(boxColour(2), test::colourOf(3, 6)));
    EXPECT_EQ(view.positionText, "0000006");
    ctl->playback().TmPlay_Timer();
    ctl->playback().TmPlay_Timer(); // past the last group: stop and show the first again
    EXPECT_FALSE(view.timerOn);
    EXPECT_EQ(ctl->pictureTag(0), 1);
    EXPECT_TRUE(view.transport.playEnabled);
}

TEST_F(Viewer, CameraOrderOfTheFolderGivesThePictures)
{
    ViewFileRecord v;
    for (int i = 0; i < 32; ++i)
        v.tileOrder[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    // The picture order swaps cameras 1 and 5 and keeps camera 2 in picture 1. Every other picture
    // keeps its own camera.
    v.tileOrder[0] = 5, v.tileOrder[1] = 2, v.tileOrder[4] = 1;
    const auto bytes = v.encode();
    test::writeBytes(folder / "VIEW.SYS", { bytes.begin(), bytes.end() });
    record(1, { 1, 2, 3, 4, 5 }, 10, at(2010, 3, 5, 10));
    start();
    EXPECT_EQ(view.cameraRows[0], ""); // camera 5 has no name in this file
    // Through the tile order, ticking rows 0 and 1 picks cameras 5 and 2.
    tickRows({ 0, 1 });
    ctl->MbPesquisar_Click();
    EXPECT_EQ(ctl->searchCameras().pictureToCamera[0], 5);
    // records: camera 2 (entry 2), then camera 5 (entry 5): groups {2, 5}
    EXPECT_TRUE(near(boxColour(0), test::colourOf(5, 5)));
    EXPECT_TRUE(near(boxColour(1), test::colourOf(2, 2)));
}

TEST_F(Viewer, SensorRecordingsAreFoundAndShownFromSnsFiles)
{
    // One .HRR recording of two entries and one .SNS recording of three, both for camera 1.
    record(1, { 1 }, 2, at(2010, 3, 5, 10), ".HRR");
    record(2, { 1 }, 3, at(2010, 3, 5, 11), ".SNS");
    start();
    // Choosing recording type 1 is followed by picking day 5 again. The search then finds only the
    // three .SNS entries.
    ctl->OptTipoGrv_Click(1);
    ctl->LblDiaCal_Click(5);
    tickRows({ 0 });
    ctl->MbPesquisar_Click();
    ASSERT_EQ(ctl->results().count(), 3);
    EXPECT_EQ(ctl->results().at(1).fileKind, KindSns);
    EXPECT_TRUE(near(boxColour(0), test::colourOf(1, 1)));
    EXPECT_EQ(ctl->pictureTag(0), 1);
}

TEST_F(Viewer, OneImageIsShownWithoutPlayingAndALaterSearchPlaysAgain)
{
    record(1, { 1, 2 }, 4, at(2010, 3, 5, 10));
    start();
    tickRows({ 1 });
    // A one-second window holds a single result, so the playback controls stay off and the one
    // ticked camera gets the full 12180-twip box.
    view.startTime = "10:00:01";
    view.endTime = "10:00:01";
    ctl->MbPesquisar_Click();
    ASSERT_EQ(ctl->results().count(), 1);
    EXPECT_FALSE(view.scrollEnabled || view.speedButtonsEnabled || view.accelerationButtonsEnabled);
    EXPECT_FALSE(view.timerOn);
    EXPECT_EQ(ctl->pictureTag(0), 1);
    EXPECT_EQ(view.boxes[0]->rect.width, 12180); // one camera: one big box

    // After going back, widening the window to two results turns the scroll, speed and
    // acceleration controls and the timer back on. The scroll then ends at the result count.
    ctl->MbVoltar_Click();
    view.endTime = "10:00:03";
    ctl->MbPesquisar_Click();
    ASSERT_EQ(ctl->results().count(), 2);
    EXPECT_TRUE(view.scrollEnabled && view.speedButtonsEnabled && view.accelerationButtonsEnabled);
    EXPECT_EQ(view.scrollMax, 2);
    EXPECT_TRUE(view.timerOn);
}

TEST_F(Viewer, NothingFoundSaysSoAndKeepsTheSearchPanel)
{
    record(1, { 1 }, 3, at(2010, 3, 5, 10));
    start();
    tickRows({ 0 });
    // Starting at 11:00, after the recording made at 10:00, finds nothing. Message 506 is shown,
    // and the search and folder panels stay as they were.
    view.startTime = "11:00:00";
    ctl->MbPesquisar_Click();
    EXPECT_EQ(messageIds(), std::vector<int> { 506 });
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.front().first, "A pesquisa foi concluida,\\nnão há imagens a serem exibidas");
    EXPECT_EQ(view.panels[Panel::Search], std::make_pair(true, true));
    EXPECT_EQ(view.panels[Panel::FolderBar], std::make_pair(true, true));
    EXPECT_FALSE(view.busy);
}

TEST_F(Viewer, BackToTheSearchPanelResetsTheMosaic)
{
    record(1, { 1, 2 }, 4, at(2010, 3, 5, 10));
    start();
    tickRows({ 0, 1 });
    ctl->MbPesquisar_Click();
    // The type option is changed in the view and a zoom is set before going back, to show which
    // state back reads and which it resets.
    view.typeOption = 1;
    ctl->viewState().cameras[1].zoomPercent = 80;
    ctl->MbVoltar_Click();
    EXPECT_FALSE(view.timerOn);
    EXPECT_EQ(ctl->playback().state(), PlayerState::Pause);
    for (int i = 0; i < kPictureBoxes; ++i) {
        EXPECT_FALSE(view.boxes[static_cast<size_t>(i)]->visible);
        EXPECT_EQ(ctl->pictureTag(i), 0);
    }
    // Per-camera view settings return to their defaults.
    EXPECT_EQ(ctl->viewState().cameras[1], CameraViewSettings {});
    // Back takes the recording type from the view's option, here 1.
    EXPECT_EQ(ctl->recordingType(), 1);
    EXPECT_EQ(view.panels[Panel::Search], std::make_pair(true, true));
    EXPECT_EQ(view.panels[Panel::Result1], std::make_pair(false, false));
    EXPECT_EQ(view.panels[Panel::PlaybackBar], std::make_pair(false, false));
    // the day and the ticked cameras stay
    EXPECT_EQ(ctl->calendar().selectedDayIndex(), 5);
}

// Each case starts from the intact file, draws position 1, then damages entry index 1 and expects
// drawing position 2 to fail. Box 0 must keep tag 1 and exactly its old colour. Only the
// undecodable image raises a message, 507; every other case fails silently.
TEST_F(Viewer, DamagedImagesAreNotShownAndNothingIsWrittenPastTheBuffer)
{
    record(1, { 1 }, 3, at(2010, 3, 5, 10));
    start();
    tickRows({ 0 });
    ctl->MbPesquisar_Click();
    ctl->playback().MbPause_Click();
    ASSERT_EQ(ctl->results().count(), 3);
    const fs::path file = folder / imageFileName(1, kDayNumber);
    std::vector<uint8_t> good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The lookup is dereferenced, so the intact file must hold an entry at index 1.
    const auto entryOf = [&](std::vector<uint8_t>& bytes, int n) { return *imageEntryAt(bytes, n); };
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    const std::pair<const char*, Damage> cases[] = {
        { "size past the file",
            [&](auto& b) {
                auto e = entryOf(b, 1);
                e.size = 1'000'000;
                e.encode(std::span(b).subspan(imageEntryOffset(1)));
            } },
        { "size past the image block",
            [&](auto& b) {
                auto e = entryOf(b, 1);
                e.size = 2'000'000;
                // The file is grown so that the size fits inside the file and only the image block
                // limit is broken.
                b.resize(e.offset + 2'000'000);
                e.encode(std::span(b).subspan(imageEntryOffset(1)));
            } },
        { "offset wraps",
            [&](auto& b) {
                auto e = entryOf(b, 1);
                // With an offset this close to 2^32, offset plus size exceeds the 32-bit range.
                e.offset = 0xFFFFFFF0;
                e.encode(std::span(b).subspan(imageEntryOffset(1)));
            } },
        { "another camera",
            [&](auto& b) {
                auto e = entryOf(b, 1);
                e.camera = 2;
                e.encode(std::span(b).subspan(imageEntryOffset(1)));
            } },
        { "camera 40",
            [&](auto& b) {
                auto e = entryOf(b, 1);
                // Camera 40 lies outside the 32 cameras.
                e.camera = 40;
                e.encode(std::span(b).subspan(imageEntryOffset(1)));
            } },
        { "count below the entry",
            [&](auto& b) {
                // A head count of 1 leaves entry index 1 outside the count.
                ImageFileHead { 2, 1, {} }.encode(b);
            } },
        { "count 501",
            [&](auto& b) {
                ImageFileHead { 2, 501, {} }.encode(b);
            } },
        { "not a JPEG",
            [&](auto& b) {
                auto e = entryOf(b, 1);
                // One repeated byte leaves no JPEG data to decode.
                std::fill_n(b.begin() + e.offset, e.size, uint8_t { 0x55 });
            } },
        { "file deleted", [&](auto&) { fs::remove(file); } },
    };
    for (const auto& [what, damage] : cases) {
        test::writeBytes(file, good);
        // Drawing position 1 first gives box 0 a known picture to compare against.
        ASSERT_TRUE(ctl->qzViewImage(1, ViewMode::Draw));
        const test::Rgb before = boxColour(0);
        boxes.shown.clear();
        std::vector<uint8_t> bytes = good;
        damage(bytes);
        // The deleted-file case skips the rewrite, so the file stays absent.
        if (fs::exists(file)) test::writeBytes(file, bytes);
        EXPECT_FALSE(ctl->qzViewImage(2, ViewMode::Draw)) << what;
        EXPECT_EQ(ctl->pictureTag(0), 1) << what;
        EXPECT_TRUE(near(boxColour(0), before, 0)) << what;
        if (std::string(what) == "not a JPEG")
            EXPECT_EQ(messageIds(), std::vector<int> { 507 });
        else
            EXPECT_TRUE(boxes.shown.empty()) << what;
    }
}

TEST_F(Viewer, LayoutsRedrawTheirBoxesFromTheTags)
{
    record(1, { 1, 2 }, 4, at(2010, 3, 5, 10));
    start();
    tickRows({ 0, 1 });
    ctl->MbPesquisar_Click();
    ctl->playback().MbPause_Click();
    // the single-picture layout redraws box 0 from its tag at the new size
    ctl->qzSetupPctImage(true, 1);
    // 812 pixels is the 12180-twip single box at 15 twips per pixel.
    EXPECT_EQ(view.box(0).width(), 812);
    EXPECT_TRUE(near(boxColour(0), test::colourOf(1, 1)));
    // counts outside 1..32 change nothing; hiding clears every tag
    for (int count : { 0, 33 }) {
        ctl->qzSetupPctImage(true, count);
        EXPECT_EQ(view.box(0).width(), 812);
    }
    ctl->qzSetupPctImage(false, 5);
    for (int i = 0; i < kPictureBoxes; ++i) {
        EXPECT_FALSE(view.boxes[static_cast<size_t>(i)]->visible);
        EXPECT_EQ(ctl->pictureTag(i), 0);
    }
}

TEST_F(Viewer, ATickWaitsWhileAMessageBoxIsOpen)
{
    record(1, { 1 }, 3, at(2010, 3, 5, 10));
    start();
    tickRows({ 0 });
    ctl->MbPesquisar_Click();
    ASSERT_TRUE(view.timerOn);
    // the picture of record 2 is damaged: its message box is open while the timer ticks on
    const fs::path file = folder / imageFileName(1, kDayNumber);
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto e = *imageEntryAt(bytes, 1);
    std::fill_n(bytes.begin() + e.offset, e.size, uint8_t { 0x55 });
    test::writeBytes(file, bytes);
    int positionsWhileOpen = 0;
    // The fixture runs this while the message box is up. That makes a nested tick, which must not
    // advance past position 2.
    boxes.whileOpen = [&] {
        ctl->playback().TmPlay_Timer();
        positionsWhileOpen = ctl->playback().resultPosition();
    };
    ctl->playback().TmPlay_Timer();
    EXPECT_EQ(messageIds(), std::vector<int> { 507 });
    EXPECT_EQ(positionsWhileOpen, 2);
    // Both during and after the box, playback rests on position 2, the record whose draw failed.
    EXPECT_EQ(ctl->playback().resultPosition(), 2);
}

} // namespace
} // namespace qz::viewer
