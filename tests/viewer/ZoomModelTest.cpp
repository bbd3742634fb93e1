// The zoom rectangle on the 176 x 132 preview: sizes in percent, the push back inside at the
// right and bottom edges, and the drag that centres it on the pointer.
#include "viewer/ZoomModel.h"

#include <gtest/gtest.h>

namespace qz::viewer {
namespace {

TEST(ZoomModel, SizedInPercentOfThePreviewAndKeptInside)
{
    struct Case {
        ZoomRect from;
        int percent;
        ZoomRect expected;
    };
    const Case cases[] = {
        { {}, 30, { 46, 66, 40, 53 } }, // a fresh camera
        { { 46, 66, 40, 53 }, 100, { 0, 0, 132, 176 } },
        { { 0, 0, 132, 176 }, 10, { 0, 0, 13, 18 } }, // 17.6 x 13.2 rounded
        { { 46, 120, 40, 53 }, 40, { 46, 106, 53, 70 } }, // pushed back from the right edge
        { { 120, 10, 40, 53 }, 30, { 92, 10, 40, 53 } }, // and from the bottom
        { { 46, 66, 40, 53 }, 55, { 46, 66, 73, 97 } }, // room enough: the corner stays
    };
    for (const auto& c : cases) {
        const ZoomRect got = zoomRectSized(ZoomShape::of(c.from), c.percent);
        EXPECT_EQ(got, c.expected) << c.percent << ": " << got.top << "," << got.left << " " << got.height
                                   << "x" << got.width;
    }
}

TEST(ZoomModel, DraggingCentresOnThePointerWithinThePreview)
{
    const ZoomShape rect = ZoomShape::of({ 46, 66, 40, 53 });
    struct Case {
        double x, y;
        double left, top;
    };
    const Case cases[] = {
        { 5, 5, 0, 0 }, // near the top-left corner
        { 170, 130, 123, 92 }, // near the bottom-right corner: 176 - 53, 132 - 40
        { 100, 60, 73.5, 40 }, // half pixels stay on the shape
        { 26.5, 20, 0, 0 }, // exactly half the width from the edge
        { 149.5, 112, 123, 92 }, // the far edge reached exactly
    };
    for (const auto& c : cases) {
        const ZoomShape s = zoomShapeCentred(rect, c.x, c.y);
        EXPECT_DOUBLE_EQ(s.left, c.left) << c.x;
        EXPECT_DOUBLE_EQ(s.top, c.top) << c.y;
        EXPECT_DOUBLE_EQ(s.width, 53);
        EXPECT_DOUBLE_EQ(s.height, 40);
    }
    // the stored rectangle is in whole pixels, half pixels rounded to even
    EXPECT_EQ(zoomRectSized(zoomShapeCentred(rect, 100, 60), 30), (ZoomRect { 40, 74, 40, 53 }));
}

TEST(ZoomModel, APressStartsADragOnlyInsideTheRectangle)
{
    const ZoomShape rect = ZoomShape::of({ 46, 66, 40, 53 });
    EXPECT_TRUE(zoomShapeHolds(rect, 66, 46));
    EXPECT_TRUE(zoomShapeHolds(rect, 118, 85));
    EXPECT_FALSE(zoomShapeHolds(rect, 119, 60)); // left + width is outside
    EXPECT_FALSE(zoomShapeHolds(rect, 80, 86));
    EXPECT_FALSE(zoomShapeHolds(rect, 65, 60));
}

TEST(ZoomModel, SliderValuesReachTheImageLibraryAsFractions)
{
    struct Case {
        double brightness, contrast, saturation;
        FilterArguments expected;
    };
    const Case cases[] = {
        { 0, 0, -100, { 0, 0, 0.0 } },
        { 0, 0, 100, { 0, 0, 2.0 } },
        { -100, 0, 0, { -1.0, 0, 1.0 } },
        { 40, -20, 50, { 0.4, -0.2, 1.5 } },
    };
    for (const auto& c : cases) {
        CameraViewSettings s;
        s.brightness = c.brightness, s.contrast = c.contrast, s.saturation = c.saturation;
        const FilterArguments f = filterArguments(s);
        EXPECT_DOUBLE_EQ(f.brightness, c.expected.brightness);
        EXPECT_DOUBLE_EQ(f.contrast, c.expected.contrast);
        EXPECT_DOUBLE_EQ(f.saturation, c.expected.saturation);
    }
}

} // namespace
} // namespace qz::viewer
