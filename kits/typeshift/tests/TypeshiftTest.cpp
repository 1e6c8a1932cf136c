#include <gtest/gtest.h>

#include <QLineEdit>

#include <memory>

#include "kits/typeshift/Typeshift.h"
#include "platform/ui/Window.h"

TEST(Typeshift, RecordsTheModeOnALiveWindowAndRefusesAStaleOne)
{
    auto edit = std::make_unique<QLineEdit>();
    const HWND window = platform::HandleOf(edit.get());
    EXPECT_EQ(Typeshift_SetIMEMode(window, 8, 0, FALSE), 1);
    EXPECT_EQ(edit->property("typeshiftMode").toUInt(), 8u);
    EXPECT_EQ(edit->property("typeshiftValue").toUInt(), 0u);
    EXPECT_FALSE(edit->property("typeshiftOpen").toBool());
    EXPECT_EQ(Typeshift_SetIMEMode(window, 8, 0, TRUE), 1);
    EXPECT_TRUE(edit->property("typeshiftOpen").toBool());
    EXPECT_EQ(edit->text(), QString()) << "the text is not touched";

    edit.reset();
    EXPECT_EQ(Typeshift_SetIMEMode(window, 8, 0, FALSE), 0);
    EXPECT_EQ(Typeshift_SetIMEMode(HWND{}, 8, 0, FALSE), 0);
}
