#include "inkvale/ui/InkvaleSkin.h"

#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/CommonPopup.h"

const CBaseDlg::FrameSkin kInkBoxFrame{kInkSkinCommonBoxBg, kInkFontBold, 5};
const CBaseDlg::FrameSkin kInkPopupFrame{kInkSkinCommonPopupBg, kInkFontNormal, 6};

MessageBoxSkin InkvaleMessageBoxSkin()
{
    MessageBoxSkin skin;
    skin.dialogRow = 4111;
    skin.iconRow = 4127;
    skin.textRow = 4128;
    skin.helpRow = 4129;
    skin.closeRow = 4130;
    skin.firstRow = 4131;
    skin.secondRow = 4132;
    skin.iconImages[0] = kInkSkinSymbolStop;
    skin.iconImages[1] = kInkSkinSymbolQuestion;
    skin.iconImages[2] = kInkSkinSymbolWarning;
    skin.iconImages[3] = kInkSkinSymbolInformation;
    skin.font = kInkFontNormal;
    skin.textGap = 15;
    skin.bottomSpace = 50;
    skin.measureFormat = DT_CALCRECT | DT_EDITCONTROL | DT_EXTERNALLEADING;
    skin.captionColours = std::pair<COLORREF, COLORREF>{0x7D4B2F, 0xC0C0C0};
    skin.frame = kInkBoxFrame;
    // A box shown before the pictures load (a second start of the program) still
    // shows usable buttons: one frame of the small button strip, 312 / 4 by 23.
    skin.bareButton = QSize(78, 23);
    return skin;
}

void UseInkvaleSkin()
{
    InitSkinTables(InkvaleSkinTables());
    CCommonBox::SetModuleFrameSkin(kInkBoxFrame);
    CCommonPopup::SetModuleFrameSkin(kInkPopupFrame);
    CCustMessageBox::SetModuleSkin(InkvaleMessageBoxSkin());
}
