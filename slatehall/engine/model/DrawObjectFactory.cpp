#include "slatehall/engine/model/DrawObjectFactory.h"

#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawText.h"
#include "slatehall/engine/model/DrawTypes.h"

std::unique_ptr<CDrawObj> CreateDrawObject(const stDRAW_DATA& data)
{
    const DrawModelPolicy& policy = data.policy ? *data.policy : BoardDrawPolicy();
    if (!policy.makesObject(data.type))
        return nullptr;
    if (data.type == policy.checkStampType)
        return std::make_unique<CDrawCheck>(data);
    switch (data.type) {
    case DRAW_SCREEN_CAPTURE:
    case DRAW_SCREEN_CAPTURE_ALT:
    case DRAW_CAPTURE_NEW_PAGE:
    case DRAW_GEOMETRY_CAPTURE:
        return std::make_unique<CDrawScrCap>(data);
    case DRAW_MARK:
        return std::make_unique<CDrawMark>(data);
    case DRAW_POLYGON:
    case DRAW_PEN:
    case DRAW_HIGHLIGHTER:
    case DRAW_ERASER_PEN:
        return std::make_unique<CDrawPoly>(data);
    case DRAW_TEXT:
        return std::make_unique<CDrawText>(data);
    case DRAW_ERASER_OBJECT:
        return std::make_unique<CDrawEraserObj>(data);
    case DRAW_MOVE_OBJECT:
        return std::make_unique<CDrawMoveObj>(data);
    case DRAW_MOVE_GROUP:
        return std::make_unique<CDrawMoveObjGroup>(data);
    default:
        if (ShapeOfDrawType(data.type, nullptr, policy) >= 0)
            return std::make_unique<CDrawRect>(data);
        return nullptr;
    }
}
