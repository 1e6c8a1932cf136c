#pragma once
// How a board runs the shared drawing model. The whiteboard and the desktop board draw
// with the same classes; what differs between them is one policy per board, carried by
// its settings records (stDRAW_DATA::policy), by every object made from them and by its
// page drawings. Records, objects and pages made without one follow the whiteboard's.
#include <cstddef>

class CDrawObj;
struct DrawTypeRegistry;

// How a free-hand pen stroke (stroke kind 1) is smoothed.
enum class PenCurve {
    CardinalSpline,  // a cardinal spline through every point
    BezierChain,     // cubic Bezier segments p0 (p1 p2 p3) (p4 p5 p6)...; 3 points or fewer a polyline
};

// Which corner of a shape's rectangle is where the drag ended.
enum class DragEnd {
    FirstCorner,   // (left, top) is the release point, (right, bottom) the press point
    SecondCorner,  // (left, top) is the press point, (right, bottom) the release point
};

// Where a stamp's picture file is.
enum class StampPicture {
    AsGiven,              // the record's image path is the file
    UnderProgramFolder,   // the record's image path is relative to the program folder
};

struct DrawModelPolicy {
    // The draw type of the dashed line, and of the check stamp (-1 when the board has none).
    int dashedLineType;
    int checkStampType;
    // Types whose records make a drawing object.
    bool (*makesObject)(int type);
    // Kinds the hit test, area selection and undo status consider.
    bool (*isSelectableKind)(int kind);
    PenCurve penCurve;
    DragEnd dragEnd;
    StampPicture stampPicture;
    // Objects a page keeps undoable before the oldest are baked into its saved buffer.
    std::size_t historyCap;
    // The tools of the board's draw types; null: the module's registry (SetDrawTypeRegistry).
    const DrawTypeRegistry* registry;
    // Told of every object a page of the board deletes, before it is freed (beside the
    // module's hook, SetObjectDeletedHook); null for none.
    void (*objectDeleted)(const CDrawObj* obj);
};

// The whiteboard's policy.
const DrawModelPolicy& BoardDrawPolicy();
