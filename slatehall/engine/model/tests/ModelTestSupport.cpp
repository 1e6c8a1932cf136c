#include "ModelTestSupport.h"

#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "slatehall/engine/model/DrawObj.h"

namespace {

// Text measuring and drawing needs the GUI application (offscreen platform in tests).
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "slatehall_model_tests";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

const auto* g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

QImage BlankImage(int width, int height, COLORREF color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ToQColor(color));
    return image;
}

TestCanvas::TestCanvas(int width, int height, COLORREF pageColor)
    : pageImage(BlankImage(width, height, pageColor)), pageLayer(pageImage.copy())
{
}

void DrawOnLayer(TestCanvas& canvas, CDrawObj& obj)
{
    QPainter dc(&canvas.pageLayer);
    obj.Draw(dc, &canvas);
}

COLORREF PixelAt(const QImage& image, int x, int y) { return PixelToColorRef(image.pixel(x, y)); }

bool PixelNear(const QImage& image, int x, int y, COLORREF color, int tolerance)
{
    const COLORREF c = PixelAt(image, x, y);
    return std::abs(GetRValue(c) - GetRValue(color)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(color)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(color)) <= tolerance;
}

stDRAW_DATA Record(int type, RECT rect, COLORREF line, int width, COLORREF fill)
{
    stDRAW_DATA data;
    data.type = type;
    data.rect = rect;
    data.lineColor = line;
    data.fillColor = fill;
    data.width = width;
    return data;
}

std::string Describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}
