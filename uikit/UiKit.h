#pragma once
// The skinned UI kit, linked statically into every module with a user interface. Its
// skin tables and language state are the module's own; the window handles, messages
// and modal service it uses are the process's (platform/ui).
#include "uikit/BoardSkinTables.h"
#include "uikit/DFVCtrl.h"
#include "uikit/DFVDocTemplate.h"
#include "uikit/DFVDocument.h"
#include "uikit/DFVFrameWnd.h"
#include "uikit/DFVView.h"
#include "uikit/DragDropFiles.h"
#include "uikit/FileRoutines.h"
#include "uikit/JpegSave.h"
#include "uikit/Language.h"
#include "uikit/ListCtrlContents.h"
#include "uikit/NMemDC.h"
#include "uikit/NineGrid.h"
#include "uikit/SkinCommon.h"
#include "uikit/SkinTables.h"
#include "uikit/SplitterControl.h"
