#include "glasspane/model/DeskDrawTypes.h"

#include <memory>

namespace glasspane {

namespace {

DrawTypeRegistry g_toolRegistry;
std::function<void(const CDrawObj*)> g_objectDeleted;
std::unique_ptr<stDRAW_DATA> g_drawData;

void ObjectDeleted(const CDrawObj* obj)
{
    if (g_objectDeleted)
        g_objectDeleted(obj);
}

bool IsShapeType(int type)
{
    switch (type) {
    case DRAW_LINE:
    case DRAW_RECTANGLE:
    case DRAW_FILLED_RECTANGLE:
    case DRAW_ELLIPSE:
    case DRAW_FILLED_ELLIPSE:
    case DRAW_DIAMOND:
    case DRAW_FILLED_DIAMOND:
    case DRAW_ARROW_LINE:
    case DRAW_AXES:
    case glasspane::DRAW_DASHED_LINE:
        return true;
    default:
        return type >= DRAW_TRIANGLE && type <= DRAW_FILLED_HEXAGON;
    }
}

}  // namespace

bool IsSelectableKind(int kind)
{
    return kind == DRAW_MARK || kind == DRAW_PEN || kind == DRAW_HIGHLIGHTER || kind == DRAW_TEXT || IsShapeType(kind);
}

bool MakesObject(int type)
{
    switch (type) {
    case DRAW_MARK:
    case DRAW_PEN:
    case DRAW_HIGHLIGHTER:
    case DRAW_ERASER_PEN:
    case DRAW_ERASER_AREA:
    case DRAW_TEXT:
    case DRAW_ERASER_OBJECT:
    case DRAW_MOVE_OBJECT:
        return true;
    default:
        return IsShapeType(type);
    }
}

const DrawModelPolicy& DesktopDrawPolicy()
{
    static const DrawModelPolicy policy{
        glasspane::DRAW_DASHED_LINE,
        -1,  // no check stamp
        &MakesObject,
        &IsSelectableKind,
        PenCurve::BezierChain,
        DragEnd::SecondCorner,
        StampPicture::UnderProgramFolder,
        kHistoryCap,
        &g_toolRegistry,
        &ObjectDeleted,
    };
    return policy;
}

void SetDeskToolRegistry(const DrawTypeRegistry& registry) { g_toolRegistry = registry; }

void SetDeskObjectDeletedHook(std::function<void(const CDrawObj*)> hook) { g_objectDeleted = std::move(hook); }

stDRAW_DATA* GetDrawData()
{
    if (!g_drawData)
        g_drawData = std::make_unique<stDRAW_DATA>(DesktopDrawPolicy());
    return g_drawData.get();
}

void DeleteDrawData() { g_drawData.reset(); }

}  // namespace glasspane
