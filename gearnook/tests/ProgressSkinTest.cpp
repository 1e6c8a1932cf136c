// The level bar: its glide towards a target, and what it paints.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <vector>

#include "gearnook/CProgressSkin.h"
#include "testing/TestFolder.h"

namespace {

// Steps the glide by hand until it stops (at most 100 ticks); the positions passed.
std::vector<int> Glide(CProgressSkin& bar, int target)
{
    bar.WindowProc(PSM_MOVETO, static_cast<WPARAM>(target), 10);
    std::vector<int> positions;
    while (bar.IsGliding() && positions.size() < 100) {
        bar.WindowProc(WM_TIMER, 10, 0);
        positions.push_back(bar.GetPos());
    }
    return positions;
}

TEST(ProgressSkin, GlidesATenthOfTheWayPlusOnePerTick)
{
    CProgressSkin bar;
    bar.SetRange(0, 100);
    EXPECT_EQ((std::vector<int>{11, 20, 29, 37, 44, 50, 56, 61, 65, 69, 73, 76, 79, 82, 84, 86, 88, 90, 92, 93, 94, 95,
                                96, 97, 98, 99, 100}),
              Glide(bar, 100));
    EXPECT_EQ((std::vector<int>{89, 79, 70, 62, 54, 47, 41, 35, 30, 26, 22, 18, 15, 12, 9, 7, 5, 3, 1, 0}),
              Glide(bar, 0));
}

TEST(ProgressSkin, ATargetAtThePositionStopsTheGlide)
{
    CProgressSkin bar;
    bar.SetRange(0, 100);
    bar.WindowProc(PSM_MOVETO, 100, 10);
    bar.WindowProc(WM_TIMER, 10, 0);
    bar.WindowProc(WM_TIMER, 10, 0);
    ASSERT_EQ(20, bar.GetPos());
    ASSERT_TRUE(bar.IsGliding());
    bar.WindowProc(PSM_MOVETO, 20, 10);
    EXPECT_FALSE(bar.IsGliding());
    EXPECT_EQ(20, bar.GetPos());
    EXPECT_EQ(20, bar.WindowProc(PBM_SETPOS, 0, 0)) << "the previous position";
    EXPECT_EQ(0, bar.WindowProc(PBM_GETPOS, 0, 0));
}

class ProgressSkinPaint : public ::testing::Test {
protected:
    // A 30-pixel skin: red left slice, green middle, blue right.
    static QImage Skin(int width = 30)
    {
        QImage skin(width, 20, QImage::Format_RGB32);
        QPainter p(&skin);
        p.fillRect(0, 0, width / 3, 20, Qt::red);
        p.fillRect(width / 3, 0, width / 3, 20, Qt::green);
        p.fillRect(2 * (width / 3), 0, width - 2 * (width / 3), 20, Qt::blue);
        return skin;
    }
    QImage Paint(int position, int width = 200)
    {
        m_bar.resize(width, 20);
        m_bar.SetPos(position);
        QImage out(width, 20, QImage::Format_RGB32);
        out.fill(Qt::black);
        m_bar.render(&out);
        return out;
    }
    void SetUp() override
    {
        m_bar.m_hBkBitmap = Skin();
        m_bar.m_rcMargin = {4, 3, 4, 3};
        m_bar.m_clrBar = 0xF49B68;
        m_bar.SetRange(0, 100);
    }
    CProgressSkin m_bar;
    TestFolder m_folder;
};

TEST_F(ProgressSkinPaint, PaintsTheSkinAndTheBar)
{
    const QColor bar(0x68, 0x9B, 0xF4);
    for (int position : {0, 50, 100}) {
        const QImage image = Paint(position);
        ASSERT_TRUE(image.save(QString::fromStdString((m_folder / ("level" + std::to_string(position) + ".png")).string())));
        EXPECT_EQ(QColor(Qt::red), image.pixelColor(2, 10)) << position;
        EXPECT_EQ(QColor(Qt::green), image.pixelColor(100, 1)) << position;
        EXPECT_EQ(QColor(Qt::blue), image.pixelColor(198, 10)) << position;
        // The bar runs from x 4 to 4 + position x 192 / 100.
        const int right = 4 + position * 192 / 100;
        if (position > 0) {
            EXPECT_EQ(bar, image.pixelColor(right - 1, 10)) << position;
        }
        if (position < 100) {
            EXPECT_NE(bar, image.pixelColor(right + 1, 10)) << position;
        }
        EXPECT_NE(bar, image.pixelColor(100, 2)) << "the top margin stays";
    }
}

TEST_F(ProgressSkinPaint, EqualBoundsDrawNoBarAndANarrowSkinStillDrawsOne)
{
    m_bar.SetRange(50, 50);
    const QColor bar(0x68, 0x9B, 0xF4);
    EXPECT_NE(bar, Paint(50).pixelColor(10, 10));

    m_bar.SetRange(0, 100);
    m_bar.m_hBkBitmap = Skin(2);
    EXPECT_EQ(bar, Paint(100).pixelColor(100, 10));
}

}  // namespace
