#pragma once
// The desktop board's drawing model: the whiteboard's classes (slatehall/engine/model)
// run with the desktop board's policy. Its draw types are the whiteboard's codes
// (DrawTypes.h) with these differences: 44 is its dashed line, 43 is unused, and it has
// no check stamp, round rectangle, polygon, group move or geometry capture; the screen
// capture types run the capture popup and build no object.
//
//   type  tool class          object                       type  tool class   object
//   3     CToolMark           CDrawMark (stamp)            18    CToolText    CDrawText
//   4     CToolRect           CDrawRect shape 5, line      24    CToolPointer none
//   5     CToolRect           shape 0                      27    CToolEraserObj CDrawEraserObj
//   7, 8, 9  CToolRect        shapes 1, 3, 4               28    CToolMoveObj CDrawMoveObj
//   11, 12   CToolPoly        CDrawPoly kinds 1, 2         29-36 CToolRect    shapes 8-15
//   13    CToolEraserPen      CDrawPoly kind 3             38-40 CToolRect    shapes 16-18
//   14    CToolEraserRect     CDrawRect shape 7            42    CToolRect    shape 19
//   15    CToolEraserRect     none (clears the page)       44    CToolRect    shape 6, dashed
//   1, 2, 37  CToolScrCap     none (the capture popup)
#include <cstddef>
#include <functional>

#include "platform/WinTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawModelPolicy.h"
#include "slatehall/engine/model/DrawTypes.h"

class CDrawObj;

namespace glasspane {

// The desktop board's dashed line (the whiteboard's DRAW_DASHED_LINE is 43).
inline constexpr int DRAW_DASHED_LINE = 44;

// The colour of everything not drawn on: the board windows show it see-through.
inline constexpr COLORREF kMaskingColor = 0xFF00FE;
// Objects a page keeps undoable before the oldest are baked into its saved buffer.
inline constexpr std::size_t kHistoryCap = 500;

// Kinds the hit test, the rubber-band selection and the undo status consider: 3, 4, 5,
// 7-9, 11, 12, 18, 29-36, 38-40, 42 and 44.
bool IsSelectableKind(int kind);
// Types whose records build a drawing object (the table above).
bool MakesObject(int type);

// The desktop board's policy: its types and kinds, Bezier pen strokes, shapes stored as
// dragged (press corner first), stamps named under the program folder, 500 undoable
// objects, and its own tool registry.
const DrawModelPolicy& DesktopDrawPolicy();
// The tools of the desktop board's draw types, used by SetDrawType on its records;
// empty until the tools install theirs.
void SetDeskToolRegistry(const DrawTypeRegistry& registry);
// Told of every object a desktop-board page deletes, before it is freed; none at first.
void SetDeskObjectDeletedHook(std::function<void(const CDrawObj*)> hook);

// The module's drawing settings record (type, tool, colours, width 5, zoom 100, outline
// on), made on first use; DeleteDrawData frees it and the next request makes a new one.
stDRAW_DATA* GetDrawData();
void DeleteDrawData();

}  // namespace glasspane
