#include <gtest/gtest.h>

#include "platform/MulDiv.h"
#include "slatehall/engine/canvas/ZoomMapping.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(platform::MulDiv(1000, 100, 2002), 50);  // 49.95
    EXPECT_EQ(platform::MulDiv(50, 1145, 100), 573);   // 572.5
    EXPECT_EQ(platform::MulDiv(-50, 1145, 100), -573);
    EXPECT_EQ(platform::MulDiv(7, 3, 0), -1);
    EXPECT_EQ(platform::MulDiv(0x7FFFFFFF, 4, 1), -1);
}

constexpr RECT kWhiteboard{0, 0, 2000, 1143};  // W = 2002, H = 1145 with the shadow

TEST(ZoomMapping, Table)
{
    struct Case {
        int cw, ch;
        RECT page;
        int zoom;
        ZoomMapping expected;  // zoom, width, height, origin x, origin y
    } const cases[] = {
        // A page narrower than the window is centred.
        {1000, 800, {0, 0, 800, 600}, 100, {100, 802, 602, -100, -100}},
        {1000, 800, kWhiteboard, 100, {100, 2002, 1145, -1, -1}},
        {1000, 800, kWhiteboard, 50, {50, 1001, 573, -1, -228}},
        {1000, 800, kWhiteboard, 150, {150, 3003, 1718, -1, -1}},
        {4000, 2000, kWhiteboard, 150, {150, 3003, 1718, -333, -95}},
        // Fit page on a wide window fits the height ...
        {1600, 600, kWhiteboard, 996, {52, 1041, 600, -538, -1}},
        // ... and on a tall window the width.
        {800, 1200, kWhiteboard, 996, {40, 800, 458, -1, -928}},
        {1000, 500, kWhiteboard, 997, {50, 1000, 573, -1, -1}},
        {1000, 500, kWhiteboard, 998, {44, 881, 500, -136, -1}},
        {800, 600, kWhiteboard, 996, {40, 800, 458, -1, -178}},
        {800, 600, kWhiteboard, 998, {52, 1041, 600, -1, -1}},
        // A zoom far above 100 has no upper bound.
        {800, 600, kWhiteboard, 1000, {1000, 20020, 11450, -1, -1}},
    };
    for (const Case& c : cases) {
        const ZoomMapping m = ComputeZoomMapping(c.cw, c.ch, c.page, c.zoom);
        EXPECT_EQ(m.zoom, c.expected.zoom) << c.cw << "x" << c.ch << " zoom " << c.zoom;
        EXPECT_EQ(m.width, c.expected.width) << c.cw << "x" << c.ch << " zoom " << c.zoom;
        EXPECT_EQ(m.height, c.expected.height) << c.cw << "x" << c.ch << " zoom " << c.zoom;
        EXPECT_EQ(m.originX, c.expected.originX) << c.cw << "x" << c.ch << " zoom " << c.zoom;
        EXPECT_EQ(m.originY, c.expected.originY) << c.cw << "x" << c.ch << " zoom " << c.zoom;
    }
    // A window with no room still gives a usable zoom.
    EXPECT_GE(ComputeZoomMapping(0, 0, kWhiteboard, 997).zoom, 1);
}

TEST(ZoomMapping, ScrollSizesAreSetOnlyWhenNeeded)
{
    struct Case {
        int cw, ch, ww, wh;
        int sw, sh;
        SIZE last;
        bool set;
    } const cases[] = {
        {1000, 800, 1000, 817, 1010, 790, {0, 0}, false},  // vertical bar hidden, within 28 both ways
        {983, 800, 1000, 817, 1010, 790, {0, 0}, true},    // both bars shown
        {1000, 800, 1000, 817, 1029, 790, {0, 0}, true},   // 29 wider
        {1000, 800, 1000, 817, 2002, 1145, {2002, 1145}, false},  // the same extent again
        {1000, 800, 1000, 817, 2002, 1145, {3003, 1718}, true},
    };
    for (const Case& c : cases) {
        SIZE last = c.last;
        ZoomMapping m;
        m.width = c.sw;
        m.height = c.sh;
        EXPECT_EQ(UpdateScrollExtent(c.cw, c.ch, c.ww, c.wh, m, last), c.set) << c.sw << "x" << c.sh;
        if (c.set) {
            EXPECT_EQ(last.cx, c.sw);
            EXPECT_EQ(last.cy, c.sh);
        }
    }
}

TEST(ZoomMapping, InterpolationPerZoom)
{
    struct Case {
        int zoom;
        PageInterpolation interpolation;
    } const cases[] = {
        {100, PageInterpolation::Copy},          {10, PageInterpolation::HighQualityBilinear},
        {25, PageInterpolation::HighQualityBilinear}, {50, PageInterpolation::HighQualityBilinear},
        {75, PageInterpolation::HighQualityBilinear}, {150, PageInterpolation::Bicubic},
        {40, PageInterpolation::Bicubic},        {52, PageInterpolation::Bicubic},
        {200, PageInterpolation::Bicubic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpolationForZoom(c.zoom), c.interpolation) << c.zoom;
}

TEST(ZoomMapping, CoordinatesRoundTrip)
{
    const ZoomMapping centred = ComputeZoomMapping(1000, 800, {0, 0, 800, 600}, 100);
    EXPECT_EQ(DocToClient(centred, {0, 0}, {0, 0}).x, 100);
    EXPECT_EQ(ClientToDoc(centred, {0, 0}, {100, 100}).y, 0);

    const ZoomMapping half = ComputeZoomMapping(1000, 800, kWhiteboard, 50);
    const POINT scroll{0, 0};
    const POINT client = DocToClient(half, scroll, {400, 300});
    EXPECT_EQ(client.x, 201);  // (400 + 1) / 2 rounded
    EXPECT_EQ(client.y, 264);  // (300 + 228) / 2
    const POINT back = ClientToDoc(half, scroll, client);
    EXPECT_NEAR(back.x, 400, 2);
    EXPECT_NEAR(back.y, 300, 2);
    const POINT scrolled = DocToClient(half, {50, 0}, {400, 300});
    EXPECT_EQ(scrolled.x, 151);

    const RECT r = DocToClientRect(half, scroll, {300, 200, 100, 100});  // given reversed
    EXPECT_LE(r.left, r.right);
    EXPECT_LE(r.top, r.bottom);
}

}  // namespace
