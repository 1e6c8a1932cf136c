#include "uikit/SkinButtons.h"

#include <algorithm>

#include "platform/ui/RectConvert.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

void CreateSkinButtons(QWidget& dialog, std::span<const SkinButtonSpec> specs, std::span<CGdipButtonStyle> buttons,
                       UINT tooltipId)
{
    const RECT client = platform::ToRECT(dialog.rect());
    const std::size_t count = std::min(specs.size(), buttons.size());
    for (std::size_t i = 0; i < count; ++i) {
        const SkinButtonSpec& entry = specs[i];
        CGdipButtonStyle& button = buttons[i];
        const SkinLayoutItem& place = GetSkinLayout(static_cast<int>(entry.id));
        const bool tooltip = entry.id == tooltipId;
        button.Create(tooltip ? QString() : LangQString(entry.text), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                      CalcAnchoredRect(client, place), &dialog, entry.id);
        button.SetImage(place.bitmap, place.frames);
        button.SizeToImage();
        if (tooltip)
            button.SetToolTipText(LangQString(entry.text));
        else if (const auto& font = GetSkinFont(0).font)
            button.setFont(*font);
    }
}
