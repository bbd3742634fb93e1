// Per-camera adjustment and zoom on the main window's logic: selecting a camera by its picture,
// the filter mask that the sliders and boxes keep, the zoom rectangle and its drag, and the
// switch between the mosaic and one picture.
#include "ViewerFixture.h"

namespace qz::viewer {
namespace {

using test::near;
using test::pixelAt;
using test::Rgb;

// Adds two helpers over the fixture's controller `ctl` and fake `view`: a search that puts two
// cameras on screen, and a reader for one camera's filter mask.
class Adjustment : public test::ViewerFixture {
protected:
    // Cameras 1 and 2 take turns, one image a second from 10:00:00; playback paused.
    void searchTwoCameras()
    {
        record(1, { 1, 2 }, 6, test::at(2010, 3, 5, 10));
        start();
        // Ticks both camera rows so that the search covers both cameras, then pauses, because a
        // picture release during playback selects nothing (see the first test).
        tickRows({ 0, 1 });
        ctl->MbPesquisar_Click();
        ctl->playback().MbPause_Click();
    }
    // The cameras vector is indexed by the camera number itself, so cameras[2] is camera 2 and
    // index 0 goes unused in these tests.
    uint8_t mask(int camera) { return ctl->viewState().cameras[static_cast<size_t>(camera)].filterMask; }
};

TEST_F(Adjustment, ALeftReleaseOnAShownPictureSelectsItsCamera)
{
    searchTwoCameras();
    // The first argument is the box index and the second the button, where 1 is the left button.
    ctl->PctImagem_MouseUp(1, 2); // right button
    ctl->PctImagem_MouseUp(3, 1); // empty box
    // Zero means no camera is selected. The button is still remembered below, although the release
    // on an empty box selected nothing.
    EXPECT_EQ(ctl->viewState().selectedCamera, 0);
    EXPECT_EQ(ctl->viewState().lastMouseButton, 1);
    ctl->playback().MbPlay_Click();
    ctl->PctImagem_MouseUp(1, 1); // during playback
    EXPECT_EQ(ctl->viewState().selectedCamera, 0);
    ctl->playback().MbPause_Click();

    ctl->PctImagem_MouseUp(1, 1);
    // Box 1 holds camera 2 because the two cameras take turns in the results.
    EXPECT_EQ(ctl->viewState().selectedCamera, 2);
    ASSERT_TRUE(view.selectionFrame);
    EXPECT_EQ(*view.selectionFrame, view.boxes[1]->rect);
    EXPECT_TRUE(view.adjustPanelEnabled);
    // A camera that was never adjusted shows the default controls.
    EXPECT_EQ(view.filterControls, FilterControls {});
    EXPECT_EQ(view.zoom, ZoomControls {});

    // brightness on camera 2 redraws its picture; camera 1 keeps its own settings
    const int32_t tag = ctl->pictureTag(1);
    const Rgb before = boxColour(1);
    ctl->SliderBrilho_Scroll(40);
    EXPECT_EQ(view.filterTexts[0], "40");
    // The redraw reuses the picture already shown rather than loading another one.
    EXPECT_EQ(ctl->pictureTag(1), tag);
    // Brightness 40 is expected to raise red and green by 40 × 255 / 100 = 102, capped at 255,
    // within a tolerance of 8.
    EXPECT_TRUE(near(boxColour(1), { std::min(before.r + 102, 255), std::min(before.g + 102, 255), 230 }, 8));
    ctl->ChkSharpen_Click(true);
    ctl->PctImagem_MouseUp(0, 1);
    EXPECT_EQ(ctl->viewState().selectedCamera, 1);
    EXPECT_EQ(view.filterControls, FilterControls {});
    ctl->PctImagem_MouseUp(1, 1);
    EXPECT_EQ(view.filterControls, (FilterControls { 40, 0, 0, true, false }));

    // playback start clears the selection and the panel
    ctl->playback().MbPlay_Click();
    EXPECT_EQ(ctl->viewState().selectedCamera, 0);
    EXPECT_FALSE(view.selectionFrame);
    EXPECT_FALSE(view.adjustPanelEnabled);
    EXPECT_EQ(view.filterControls, FilterControls {});
    EXPECT_EQ(ctl->viewState().cameras[2].brightness, 40); // the settings stay
}

TEST_F(Adjustment, TheFilterMaskFollowsTheSlidersAndBoxes)
{
    searchTwoCameras();
    ctl->PctImagem_MouseUp(0, 1);
    struct Step {
        std::function<void()> change;
        uint8_t mask;
    };
    // Each step gives the mask expected after it. Bit 1 is set while brightness or contrast is
    // non-zero, bit 2 for saturation, 4 for sharpen and 8 for despeckle. For example, contrast -20
    // with saturation -100 gives 1 | 2 = 3.
    const Step steps[] = {
        { [&] { ctl->SliderBrilho_Scroll(40); }, 1 },
        { [&] { ctl->SliderBrilho_Scroll(0); }, 0 },
        { [&] { ctl->SliderContraste_Scroll(-20); }, 1 },
        { [&] { ctl->SliderBrilho_Scroll(0); }, 1 }, // contrast still not 0
        { [&] { ctl->SliderSaturacao_Scroll(-100); }, 3 },
        { [&] { ctl->SliderContraste_Scroll(0); }, 2 },
        { [&] { ctl->SliderSaturacao_Scroll(0); }, 0 },
        { [&] { ctl->ChkSharpen_Click(true); }, 4 },
        { [&] { ctl->ChkDespeckle_Click(true); }, 12 },
        { [&] { ctl->ChkSharpen_Click(false); }, 8 },
    };
    int n = 0;
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(mask(1), step.mask) << "step " << n++;
    }
    // Only the selected camera 1 was changed, so camera 2's mask stays clear.
    EXPECT_EQ(mask(2), 0);
    // saturation -100 turns the picture grey
    ctl->SliderSaturacao_Scroll(-100);
    const Rgb grey = boxColour(0);
    // The sum of the channel differences stays within 4 for a grey pixel.
    EXPECT_LE(std::abs(grey.r - grey.g) + std::abs(grey.g - grey.b), 4);
}

TEST_F(Adjustment, ZoomShowsThePreviewAndMovesTheRectangle)
{
    searchTwoCameras();
    ctl->PctImagem_MouseUp(1, 1);
    ctl->ChkZoom_Click(true);
    // The rectangle's sides are 30% of the 132 × 176 preview, rounded: 39.6 becomes 40 and 52.8
    // becomes 53.
    EXPECT_EQ(view.zoom, (ZoomControls { true, true, ZoomRect { 46, 66, 40, 53 }, 30, true, "30" }));
    // Point 88, 66 is the middle of the 176 × 132 preview.
    EXPECT_TRUE(near(pixelAt(view.preview.target(), 88, 66), test::colourOf(2, ctl->pictureTag(1))));
    EXPECT_TRUE(near(boxColour(1), test::colourOf(2, ctl->pictureTag(1))));

    ctl->SliderZoom_Scroll(100);
    EXPECT_EQ(view.zoom.frame, (ZoomRect { 0, 0, 132, 176 }));
    EXPECT_EQ(view.zoom.text, "100");
    ctl->SliderZoom_Scroll(10);
    // At 10%, 13.2 rounds to 13 and 17.6 rounds to 18. Changing the slider also puts the rectangle
    // back at 0, 0.
    EXPECT_EQ(view.zoom.frame, (ZoomRect { 0, 0, 13, 18 }));
    ctl->SliderZoom_Scroll(30);

    // a press outside the rectangle, or a move without a press, does not drag
    ctl->PctImagem_Zoom_MouseDown(150, 100);
    ctl->PctImagem_Zoom_MouseMove(170, 130);
    EXPECT_EQ(view.zoom.frame, (ZoomRect { 0, 0, 40, 53 }));
    ctl->PctImagem_Zoom_MouseDown(10, 10);
    ctl->PctImagem_Zoom_MouseMove(170, 130);
    // A drag of 160 by 120 is clamped so that the rectangle stays inside: 132 - 40 = 92 and 176 -
    // 53 = 123.
    EXPECT_EQ(view.zoom.frame, (ZoomRect { 92, 123, 40, 53 }));
    ctl->PctImagem_Zoom_MouseMove(5, 5);
    // Dragging back past the origin clamps both coordinates to 0.
    EXPECT_EQ(view.zoom.frame, (ZoomRect { 0, 0, 40, 53 }));
    ctl->PctImagem_Zoom_MouseUp();
    ctl->PctImagem_Zoom_MouseMove(170, 130);
    // After the release, moves stop dragging, and the camera keeps the last rectangle.
    EXPECT_EQ(ctl->viewState().cameras[2].zoomRect, (ZoomRect { 0, 0, 40, 53 }));

    // another camera starts from the defaults; camera 2 keeps its zoom
    ctl->PctImagem_MouseUp(0, 1);
    EXPECT_EQ(view.zoom, ZoomControls {});
    ctl->PctImagem_MouseUp(1, 1);
    EXPECT_EQ(view.zoom, (ZoomControls { true, true, ZoomRect { 0, 0, 40, 53 }, 30, true, "30" }));
    ctl->ChkZoom_Click(false);
    EXPECT_EQ(view.zoom, ZoomControls {});
    EXPECT_EQ(ctl->viewState().cameras[2].zoomEnabled, 0);
}

TEST_F(Adjustment, ADoubleClickSwitchesBetweenTheMosaicAndOnePicture)
{
    searchTwoCameras();
    ctl->PctImagem_MouseUp(1, 1);
    // The double-click follows a fresh left release on box 1.
    ctl->PctImagem_DblClick(1);
    EXPECT_TRUE(ctl->viewState().singleViewActive);
    EXPECT_FALSE(view.boxes[0]->visible);
    EXPECT_TRUE(view.boxes[1]->visible);
    EXPECT_EQ(view.boxes[1]->rect, kSinglePictureRect);
    EXPECT_EQ(view.box(1).width(), 812);
    EXPECT_EQ(view.box(1).height(), 640);
    EXPECT_TRUE(near(boxColour(1), test::colourOf(2, ctl->pictureTag(1))));
    // The button is reset, so another double-click needs another left release first.
    EXPECT_EQ(ctl->viewState().lastMouseButton, 0);

    ctl->PctImagem_DblClick(1); // no fresh left release
    EXPECT_TRUE(ctl->viewState().singleViewActive);
    ctl->PctImagem_MouseUp(1, 1);
    ctl->PctImagem_DblClick(1);
    EXPECT_FALSE(ctl->viewState().singleViewActive);
    EXPECT_TRUE(view.boxes[0]->visible);
    // Leaving the single view gives box 1 back its mosaic rectangle, and the selection frame
    // follows it.
    EXPECT_EQ(view.boxes[1]->rect.width, 6060);
    EXPECT_EQ(*view.selectionFrame, view.boxes[1]->rect);
}

TEST_F(Adjustment, ADoubleClickWithOneCameraDoesNothing)
{
    // A recording from camera 1 only, so there is no other picture to switch away from.
    record(1, { 1 }, 3, test::at(2010, 3, 5, 10));
    start();
    tickRows({ 0 });
    ctl->MbPesquisar_Click();
    ctl->playback().MbPause_Click();
    ctl->PctImagem_MouseUp(0, 1);
    ctl->PctImagem_DblClick(0);
    EXPECT_FALSE(ctl->viewState().singleViewActive);
}

} // namespace
} // namespace qz::viewer
