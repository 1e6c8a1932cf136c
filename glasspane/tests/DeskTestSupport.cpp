#include "DeskTestSupport.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "glasspane/model/DataContents.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DataView.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/PageStore.h"

namespace {

// Text measuring and drawing needs the GUI application (offscreen platform in tests).
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "glasspane_tests";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

const auto* g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr wchar_t kBoard[] = L"LUMORAPLUS4_COMMON_WB";

}  // namespace

stDRAW_DATA DeskRecord(int type, RECT rect, COLORREF line, int width, COLORREF fill)
{
    stDRAW_DATA record(glasspane::DesktopDrawPolicy());
    record.type = type;
    record.rect = rect;
    record.lineColor = line;
    record.fillColor = fill;
    record.width = width;
    return record;
}

COLORREF PixelAt(const QImage& image, int x, int y) { return PixelToColorRef(image.pixel(x, y)); }

bool PixelNear(const QImage& image, int x, int y, COLORREF colour, int tolerance)
{
    const COLORREF c = PixelAt(image, x, y);
    return std::abs(GetRValue(c) - GetRValue(colour)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(colour)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(colour)) <= tolerance;
}

bool IsMasking(const QImage& image, int x, int y) { return PixelAt(image, x, y) == glasspane::kMaskingColor; }

DeskPage::DeskPage()
{
    using namespace glasspane;
    CDataContents& pages = *FindOrCreateDataView(kBoard, kBoard, kBoard)->Contents();
    const std::wstring name = pages.NextWhiteboardPageName();
    m_page = pages.AddItem(kKindWhiteboard, name, L"Whiteboard_" + name);
    EXPECT_TRUE(m_page->EnsurePageBuffers());
}

DeskPage::~DeskPage()
{
    glasspane::DeleteAllDataViews();
    ClearPageDrawings();
}

std::string Describe(const RECT& r)
{
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    return s.str();
}
