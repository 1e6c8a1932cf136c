// Where top-level windows open: whole inside the free area of their screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/ui/Placement.h"

// A window is centred over its owner or the screen, and always lies whole inside the
// screen's free area: one taller or wider than the screen is made to fit, one over an
// owner at an edge or a corner is moved in, and one that fits over its owner stays
// centred on it.
TEST(CenterInsideScreen, AWindowOpensWholeInsideItsScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(free.isValid());
    const struct {
        const char* name;
        QSize size;
        QRect owner;  // none when empty
        bool centredOnOwner;
    } cases[] = {
        {"taller than the screen, no owner", {470, free.height() + 32}, {}, false},
        {"wider and taller than the screen", {free.width() + 100, free.height() + 100}, {}, false},
        {"over an owner in the bottom-right corner",
         {300, 200},
         {free.right() - 99, free.bottom() - 49, 100, 50},
         false},
        {"over an owner at the top-left corner", {300, 200}, {free.left(), free.top(), 60, 40}, false},
        {"over an owner in the middle", {200, 100}, {free.center().x() - 150, free.center().y() - 100, 300, 200}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        if (!c.owner.isEmpty()) {
            owner.setGeometry(c.owner);
            owner.show();
        }
        QWidget window;
        window.resize(c.size);
        platform::CenterInsideScreen(window, c.owner.isEmpty() ? nullptr : &owner);
        EXPECT_TRUE(free.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        if (c.centredOnOwner) {
            EXPECT_LE(std::abs(window.frameGeometry().center().x() - owner.frameGeometry().center().x()), 1);
            EXPECT_LE(std::abs(window.frameGeometry().center().y() - owner.frameGeometry().center().y()), 1);
            EXPECT_EQ(window.size(), c.size);
        }
    }
}
