#pragma once
// The content uploader's own skin table: only its bitmap of the content-kind icons,
// which lies with the suite's skins in the main program folder above its own.
#include "platform/WinTypes.h"

constexpr UINT kBitmapContentKindIcons = 130;

// Takes the table; once, before the first dialog.
void InitSendwellSkin();
