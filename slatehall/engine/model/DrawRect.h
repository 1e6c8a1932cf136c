#pragma once
// CDrawRect: every rectangle-based shape (lines, rectangles, ellipses, polygons,
// arrows, axes) and the area eraser, drawn from its dragged rectangle.
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/StrokeMask.h"

enum : int {
    SHAPE_RECTANGLE = 0,
    SHAPE_FILLED_RECTANGLE = 1,
    SHAPE_ROUND_RECTANGLE = 2,
    SHAPE_ELLIPSE = 3,
    SHAPE_FILLED_ELLIPSE = 4,
    SHAPE_LINE = 5,
    SHAPE_DASHED_LINE = 6,
    SHAPE_ERASER_AREA = 7,
    SHAPE_TRIANGLE = 8,
    SHAPE_FILLED_TRIANGLE = 9,
    SHAPE_RIGHT_TRIANGLE = 10,
    SHAPE_FILLED_RIGHT_TRIANGLE = 11,
    SHAPE_PENTAGON = 12,
    SHAPE_FILLED_PENTAGON = 13,
    SHAPE_HEXAGON = 14,
    SHAPE_FILLED_HEXAGON = 15,
    SHAPE_DIAMOND = 16,
    SHAPE_FILLED_DIAMOND = 17,
    SHAPE_ARROW_LINE = 18,
    SHAPE_AXES = 19,
};

class CDrawRect : public CDrawObj {
public:
    CDrawRect() = default;  // an empty rectangle, as a load starts from
    explicit CDrawRect(const stDRAW_DATA& data);

    void SetDrawSettings(const stDRAW_DATA& data) override;
    // Round rectangles and the area eraser are drawn here; the rest go to DrawGraphics.
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
    void DrawGraphics(QPainter& dc) override;
    const CRuntimeClass* GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    int GetShape() const { return m_shape; }
    POINT GetRoundness() const { return m_roundness; }

private:
    void TakeShapeFrom(int drawType);

    int m_shape = SHAPE_RECTANGLE;
    POINT m_roundness{16, 16};
    StrokeMaskCache m_outline;
};

// The shape of a draw type on a board run with `policy` and whether that shape forces
// its brush on; -1 for none.
int ShapeOfDrawType(int drawType, bool* forcedBrush = nullptr, const DrawModelPolicy& policy = BoardDrawPolicy());
