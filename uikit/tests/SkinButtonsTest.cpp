// A dialog's skinned buttons made from their layout rows: ids, captions, the tooltip
// button and the places the rows give.
#include <gtest/gtest.h>

#include <QWidget>

#include <array>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"
#include "uikit/SkinButtons.h"
#include "uikit/SkinTables.h"

TEST(SkinButtons, CaptionsTooltipAndPlacesFromTheLayoutRows)
{
    QWidget dialog;
    dialog.resize(600, 400);
    constexpr SkinButtonSpec kSpecs[] = {{4109, 286}, {4110, 1058}, {4111, 1658}};
    std::array<CGdipButtonStyle, 2> buttons;  // fewer buttons than specs: only those are made
    CreateSkinButtons(dialog, kSpecs, buttons, 4109);

    const RECT client = platform::ToRECT(dialog.rect());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i].parentWidget(), &dialog);
        EXPECT_EQ(platform::GetDlgCtrlID(&buttons[i]), static_cast<int>(kSpecs[i].id));
        const RECT place = CalcAnchoredRect(client, GetSkinLayout(static_cast<int>(kSpecs[i].id)));
        EXPECT_EQ(buttons[i].pos(), QPoint(place.left, place.top));
    }
    EXPECT_TRUE(buttons[0].text().isEmpty());
    ASSERT_NE(buttons[0].GetToolTip(), nullptr);
    EXPECT_EQ(buttons[1].text(), LangQString(1058));
    EXPECT_EQ(buttons[1].GetToolTip(), nullptr);
    EXPECT_EQ(dialog.findChildren<CGdipButtonStyle*>().size(), 2);
}
