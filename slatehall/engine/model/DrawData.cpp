#include "slatehall/engine/model/DrawData.h"

#include <memory>

#include "slatehall/engine/model/DrawModelPolicy.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace {

DrawTypeRegistry g_registry;
std::unique_ptr<stDRAW_DATA> g_boardDrawData;
std::unique_ptr<stDRAW_DATA> g_viewerDrawData;

const DrawTypeRegistry& RegistryOf(const DrawModelPolicy* policy)
{
    return policy && policy->registry ? *policy->registry : g_registry;
}

CToolObj* LookUpTool(const DrawTypeRegistry& registry, int type)
{
    return registry.findTool ? registry.findTool(type) : nullptr;
}

CPkt* LookUpPacket(const DrawTypeRegistry& registry, int type)
{
    return registry.findPacket ? registry.findPacket(type) : nullptr;
}

// eDocTool commands of the draw types that the host can select; 0 for none.
int DocToolOf(int type)
{
    switch (type) {
    case DRAW_NONE: return 12;
    case DRAW_MARK: return 7;
    case DRAW_LINE: return 16;
    case DRAW_RECTANGLE: return 17;
    case DRAW_FILLED_RECTANGLE: return 18;
    case DRAW_ELLIPSE: return 19;
    case DRAW_FILLED_ELLIPSE: return 20;
    case DRAW_PEN: return 13;
    case DRAW_HIGHLIGHTER: return 14;
    case DRAW_ERASER_PEN: return 21;
    case DRAW_ERASER_AREA: return 22;
    case DRAW_TEXT: return 15;
    case DRAW_POINTER: return 31;
    case DRAW_ERASER_OBJECT: return 34;
    case DRAW_MOVE_OBJECT: return 36;
    case DRAW_DIAMOND: return 51;
    case DRAW_FILLED_DIAMOND: return 52;
    case DRAW_ARROW_LINE: return 53;
    case DRAW_AXES: return 55;
    case DRAW_DASHED_LINE: return 56;
    case DRAW_CHECK: return 57;
    default:
        if (type >= DRAW_TRIANGLE && type <= DRAW_FILLED_HEXAGON)
            return 40 + (type - DRAW_TRIANGLE);
        return 0;
    }
}

}  // namespace

stDRAW_DATA::stDRAW_DATA() : stDRAW_DATA(BoardDrawPolicy()) {}

stDRAW_DATA::stDRAW_DATA(const DrawModelPolicy& boardPolicy)
    : scrollPacket(LookUpPacket(RegistryOf(&boardPolicy), DRAW_SCROLL)),
      zoomPacket(LookUpPacket(RegistryOf(&boardPolicy), DRAW_ZOOM)),
      policy(&boardPolicy)
{
}

void SetDrawTypeRegistry(const DrawTypeRegistry& registry) { g_registry = registry; }

stDRAW_DATA* GetViewDrawData(int viewerFlag)
{
    auto& slot = viewerFlag ? g_viewerDrawData : g_boardDrawData;
    if (!slot)
        slot = std::make_unique<stDRAW_DATA>();
    return slot.get();
}

void DeleteViewDrawData()
{
    g_boardDrawData.reset();
    g_viewerDrawData.reset();
}

void SetDrawType(stDRAW_DATA* data, int type)
{
    if (!data || data->type == type)
        return;
    data->prevType = data->type;
    data->type = type;
    data->filled = FALSE;
    const DrawTypeRegistry& registry = RegistryOf(data->policy);
    CToolObj* oldTool = data->tool;
    data->tool = LookUpTool(registry, type);
    data->packet = LookUpPacket(registry, type);
    if (oldTool && oldTool != data->tool && registry.deactivateTool)
        registry.deactivateTool(oldTool);
}

int DrawTypeToDocTool(const stDRAW_DATA* data, int& docTool, int* width)
{
    if (!data)
        return 0;
    int type = data->type;
    if (IsScreenCaptureType(type)) {
        type = data->prevType;
        if (IsScreenCaptureType(type))
            return 0;
    }
    const int command = DocToolOf(type);
    if (command == 0)
        return 0;
    docTool = command;
    if (type == DRAW_LINE && width)
        *width = data->width;
    return 1;
}

int GetDrawStatus(int command, const stDRAW_DATA* data, int& value)
{
    if (!data)
        return 0;
    switch (command) {
    case 24: value = static_cast<int>(data->fillColor); return 1;
    case 25: value = data->width; return 1;
    case 26: value = data->zoom; return 1;
    default: return 0;
    }
}
