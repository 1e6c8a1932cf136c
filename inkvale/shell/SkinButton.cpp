#include "inkvale/shell/SkinButton.h"

#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/WinUser.h"

void CreateSkinButton(CGdipButtonStyle& button, QWidget* parent, UINT id, int row, const QString& text,
                      const RECT& client)
{
    const SkinLayoutItem& item = GetSkinLayout(row);
    const RECT at = CalcAnchoredRect(client, item);
    button.Create(text, WS_CHILD | BS_OWNERDRAW, RECT{at.left, at.top, at.left, at.top}, parent, id);
    button.SetImage(item.bitmap, item.frames);
    button.SizeToImage();
    if (text.isEmpty())
        return;
    if (const std::optional<QFont>& font = GetSkinFont(kInkFontNormal).font)
        button.setFont(*font);
}
