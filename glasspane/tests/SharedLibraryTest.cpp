// libGlasspane.so as a program uses it: linked as the shared library and reached through
// its exports only, over a host window of the test's, with real mouse input on the
// window the board shows there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <filesystem>

#include "glasspane/Glasspane.h"
#include "glasspane/tests/PrivateLocalData.h"
#include "platform/ui/Window.h"
#include "testing/MappedLibrary.h"
#include "testing/PumpEvents.h"

namespace {

int RedPixels(QWidget& widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    return red;
}

bool AnyVisibleChild(const QWidget& host)
{
    for (const QWidget* child : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return true;
    return false;
}

// A left-button drag at host points, delivered to the window under the press.
void Drag(QWidget& host, QPoint from, QPoint to)
{
    QWidget* target = host.childAt(from);
    ASSERT_NE(target, nullptr);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPoint local = target->mapFrom(&host, at);
        QMouseEvent event(type, QPointF(local), target->mapToGlobal(QPointF(local)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / 8, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST(GlasspaneLibrary, IsTheSharedLibrary) { EXPECT_TRUE(LibraryMapped("libGlasspane.so")); }

TEST(GlasspaneLibrary, WithoutABoardTheExportsDoNothingAndStoreNothing)
{
    const PrivateLocalData local;
    Glasspane_Delete();
    Glasspane_Delete();  // twice is harmless
    EXPECT_EQ(Glasspane_GetMaskingColor(), 0xFF00FEu);
    EXPECT_EQ(Glasspane_Init(), 1);
    EXPECT_EQ(Glasspane_RmtVideoStart(nullptr), 1);
    // What the host set last stays (0x0000FF, 4 and the select tool in a new process).
    const DWORD colour = Glasspane_GetColor();
    const int width = Glasspane_GetLineWidth();
    const eDesktopDrawTool tool = Glasspane_GetDrawTool();
    Glasspane_SetColor(colour ^ 0x00FF00);
    Glasspane_SetLineWidth(width + 8);
    Glasspane_SetDrawTool(tool == DESKTOOL_PEN ? DESKTOOL_LINE : DESKTOOL_PEN);
    EXPECT_EQ(Glasspane_GetColor(), colour);
    EXPECT_EQ(Glasspane_GetLineWidth(), width);
    EXPECT_EQ(Glasspane_GetDrawTool(), tool);
    EXPECT_EQ(Glasspane_Start(), 0);
    // A board that could not be made is not started, and no window shows for it.
    EXPECT_EQ(Glasspane_Create(HWND(), RECT{0, 0, 10, 10}), 0);
    EXPECT_EQ(Glasspane_Start(), 0);
    QApplication::processEvents();
    for (const QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className() << " " << window->width() << "x"
                                          << window->height();
    Glasspane_Delete();
    EXPECT_FALSE(std::filesystem::exists(local.Path() / "Glasspane" / "0")) << "the board's work folder stays";
}

TEST(GlasspaneLibrary, ABoardMadeShownDrawnOnAndRemovedThroughTheExports)
{
    const PrivateLocalData local;
    QWidget host;
    host.resize(900, 700);
    host.show();
    ASSERT_EQ(Glasspane_Create(platform::HandleOf(&host), RECT{0, 0, 800, 600}), 1);
    QApplication::processEvents();
    EXPECT_FALSE(AnyVisibleChild(host)) << "built hidden";
    ASSERT_EQ(Glasspane_Start(), 1);
    ASSERT_TRUE(PumpUntil([&] { return AnyVisibleChild(host); }));

    Glasspane_SetColor(0x0000FF);  // red
    Glasspane_SetLineWidth(6);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    EXPECT_EQ(Glasspane_GetDrawTool(), DESKTOOL_PEN);
    Drag(host, {150, 150}, {400, 300});
    EXPECT_GT(RedPixels(host), 200);
    Glasspane_SetDrawTool(DESKTOOL_UNDO);
    EXPECT_EQ(Glasspane_GetDrawTool(), DESKTOOL_PEN) << "undo is an action, not a tool";
    EXPECT_TRUE(PumpUntil([&] { return RedPixels(host) == 0; }));
    Glasspane_SetDrawTool(DESKTOOL_REDO);
    EXPECT_TRUE(PumpUntil([&] { return RedPixels(host) > 200; }));

    Glasspane_Delete();
    QApplication::processEvents();
    EXPECT_FALSE(AnyVisibleChild(host));
    EXPECT_EQ(Glasspane_Start(), 0);
}
