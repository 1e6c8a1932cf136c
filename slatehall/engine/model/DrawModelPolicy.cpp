#include "slatehall/engine/model/DrawModelPolicy.h"

#include "slatehall/engine/model/DrawTypes.h"

namespace {

// Every type the object factory knows makes its object on the whiteboard.
bool EveryType(int) { return true; }

bool WhiteboardSelectable(int kind) { return IsDrawableKind(kind); }

}  // namespace

const DrawModelPolicy& BoardDrawPolicy()
{
    static const DrawModelPolicy policy{
        DRAW_DASHED_LINE,
        DRAW_CHECK,
        &EveryType,
        &WhiteboardSelectable,
        PenCurve::CardinalSpline,
        DragEnd::FirstCorner,
        StampPicture::AsGiven,
        100,  // the page's history cap (CBoardPage::kHistoryCap)
        nullptr,
        nullptr,
    };
    return policy;
}
