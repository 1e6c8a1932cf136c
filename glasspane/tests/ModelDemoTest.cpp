// glasspane-model-demo writes a page with every kind of object: the PNG is the page
// drawn in-process, every object shows, and no pixel outside the objects is anything
// but the masking colour.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "DeskTestSupport.h"
#include "glasspane/demo/ModelDemoPage.h"
#include "glasspane/model/DataContentsItem.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "testing/RunCommand.h"
#include "testing/TestFolder.h"

namespace {

using namespace glasspane;

TEST(ModelDemo, WritesEveryKindOfObjectOnTheMaskingColour)
{
    TestFolder folder;
    const std::string png = (folder / "demo.png").string();
    int status = -1;
    const std::string output = RunCommand("./glasspane-model-demo '" + png + "' 2>&1", status);
    ASSERT_EQ(status, 0) << output;
    const QImage written(QString::fromStdString(png));
    ASSERT_FALSE(written.isNull());
    ASSERT_EQ(written.size(), DemoArea().size());

    DeskPage page;
    DrawDemoPage(*page);
    const QImage drawn = page->WorkBuffer()->copy(DemoArea()).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) == drawn) << "the PNG is the page as drawn";

    // Every object the page shows has pixels of its own; what lies outside every
    // object's bounds (grown by its pen, which may reach past them) is the masking colour.
    QImage covered(drawn.size(), QImage::Format_Grayscale8);
    covered.fill(0);
    const CObjectDrawing& store = *page->GetPageDrawing();
    int shown = 0;
    for (std::size_t i = 0; i < store.GetCount(); ++i) {
        const CDrawObj& obj = *store.GetAt(i);
        if (!obj.IsVisible() || obj.IsErased() || obj.GetKind() == DRAW_ERASER_OBJECT || obj.GetKind() == DRAW_MOVE_OBJECT)
            continue;
        const int grow = 2 * obj.GetPen().lopnWidth.x + 2;
        const RECT& b = obj.GetBounds();
        const QRect area = QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1))
                               .adjusted(-grow, -grow, grow, grow)
                               .intersected(drawn.rect());
        bool ownPixels = false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                covered.setPixel(x, y, 255);
                ownPixels = ownPixels || !IsMasking(drawn, x, y);
            }
        }
        EXPECT_TRUE(ownPixels || obj.GetKind() == DRAW_ERASER_AREA) << "kind " << obj.GetKind() << " at " << Describe(b);
        ++shown;
    }
    EXPECT_GE(shown, 40);
    int stray = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            stray += (qGray(covered.pixel(x, y)) == 0 && !IsMasking(drawn, x, y)) ? 1 : 0;
    }
    EXPECT_EQ(stray, 0) << "pixels outside every object that are not the masking colour";
}

}  // namespace
