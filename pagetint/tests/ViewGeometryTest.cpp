#include <gtest/gtest.h>

#include "pagetint/ViewGeometry.h"

TEST(ViewGeometry, ZoomCodesAndCentring)
{
    struct Case {
        int cw, ch, w, h, code;
        int zoom, sw, sh, x, y;
    };
    const Case cases[] = {
        // Whole picture: the height limits (600 < 800 x 1000 / 1000).
        {800, 600, 1000, 1000, kZoomFitWhole, 60, 600, 600, -166, 0},
        // Whole picture: the width limits.
        {800, 600, 2000, 500, kZoomFitWhole, 40, 800, 200, 0, -500},
        {800, 600, 1000, 1000, kZoomFitWidth, 80, 800, 800, 0, 0},
        {800, 600, 1000, 1000, kZoomFitHeight, 60, 600, 600, -166, 0},
        // Percentages: smaller than the window is centred, larger is not.
        {800, 600, 400, 300, 100, 100, 400, 300, -200, -150},
        {800, 600, 400, 300, 200, 200, 800, 600, 0, 0},
        {800, 600, 400, 300, 50, 50, 200, 150, -600, -450},
        {300, 200, 400, 300, 100, 100, 400, 300, 0, 0},
        // A huge picture in a tiny window still gets a zoom of at least 1 percent.
        {3, 3, 100000, 100000, kZoomFitWhole, 1, 3, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        const ViewGeometry g = ComputeViewGeometry(c.cw, c.ch, c.w, c.h, c.code);
        ASSERT_TRUE(g.valid);
        EXPECT_EQ(g.zoom, c.zoom) << c.cw << "x" << c.ch << " code " << c.code;
        EXPECT_EQ(g.scaledWidth, c.sw) << c.code;
        EXPECT_EQ(g.scaledHeight, c.sh) << c.code;
        EXPECT_EQ(g.offsetX, c.x) << c.code;
        EXPECT_EQ(g.offsetY, c.y) << c.code;
    }
    EXPECT_FALSE(ComputeViewGeometry(0, 600, 10, 10, 100).valid);
    EXPECT_FALSE(ComputeViewGeometry(800, 600, 0, 10, kZoomFitWhole).valid);
}
