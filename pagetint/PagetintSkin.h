#pragma once
// The library's skin tables: the popup background picture, the editor's icon, no
// cursor and eleven font records; no layout rows.
#include "uikit/SkinTables.h"

const SkinTableSet& PagetintSkinTables();
