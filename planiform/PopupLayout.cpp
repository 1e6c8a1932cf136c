#include "planiform/PopupLayout.h"

#include "planiform/PlaniformSkin.h"
#include "platform/ui/RectConvert.h"

void LayOutPopup(CCommonPopup& popup, int dialogRow)
{
    const SkinLayoutItem& row = GetSkinLayout(dialogRow);
    popup.resize(row.cx, row.cy);
    popup.SetTitleTextColor(row.captionColour, row.captionColour2);
}

void CreateSkinButton(CGdipButtonStyle& button, QWidget* parent, UINT id, const QString& text, bool tooltip,
                      bool visible)
{
    const SkinLayoutItem& row = GetSkinLayout(static_cast<int>(id));
    const DWORD style = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW | (visible ? WS_VISIBLE : 0);
    button.Create(tooltip ? QString() : text, style, CalcAnchoredRect(platform::ToRECT(parent->rect()), row), parent,
                  id);
    button.SetImage(row.bitmap, row.frames);
    button.SizeToImage();
    if (tooltip)
        button.SetToolTipText(text);
    if (const auto& font = GetSkinFont(kGgbControlFont).font)
        button.setFont(*font);
}

void MoveSkinButton(CGdipButtonStyle& button, QWidget* parent, UINT id)
{
    if (!button.IsWindowCreated())
        return;
    const RECT place = CalcAnchoredRect(platform::ToRECT(parent->rect()), GetSkinLayout(static_cast<int>(id)));
    button.move(place.left, place.top);
}
