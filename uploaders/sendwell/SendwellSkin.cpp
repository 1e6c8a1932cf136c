#include "uploaders/sendwell/SendwellSkin.h"

#include "uikit/SkinTables.h"

namespace {

const BitmapResourceEntry kBitmaps[] = {
    {kBitmapContentKindIcons, L"/../skins/icon/content_kinds.png"},
};

}  // namespace

void InitSendwellSkin()
{
    SkinTableSet tables;
    tables.icon = SkinImageEntry{1, kSkinNoColour, 0, L""};
    tables.cursor = SkinImageEntry{1, kSkinNoColour, 0, L""};
    tables.bitmaps = kBitmaps;
    InitSkinTables(tables);
}
