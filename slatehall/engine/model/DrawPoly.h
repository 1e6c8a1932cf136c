#pragma once
// CDrawPoly: free-hand strokes (pen, highlighter, eraser stroke) and closed polygons,
// held as a growing array of points.
#include <memory>
#include <span>

#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/StrokeMask.h"

enum : int {
    STROKE_POLYGON = 0,
    STROKE_PEN = 1,
    STROKE_HIGHLIGHTER = 2,
    STROKE_ERASER = 3,
};

class CDrawPoly : public CDrawObj {
public:
    // The first point allocates this many; a full array doubles, so a stroke of n points
    // copies fewer than 2n points in all and a short stroke holds little memory.
    static constexpr int kFirstCapacity = 64;

    CDrawPoly() = default;  // an empty working segment; settings come from SetDrawSettings
    explicit CDrawPoly(const stDRAW_DATA& data);
    ~CDrawPoly() override;

    void SetDrawSettings(const stDRAW_DATA& data) override;
    // Pen and polygon strokes go to DrawGraphics; highlighter and eraser strokes are
    // drawn here (the eraser only when a canvas is given).
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
    void DrawGraphics(QPainter& dc) override;
    // As Draw onto a whole image, for a line drawn once (a stroke's newest segment):
    // pen, polygon and highlighter lines go straight onto its pixels and keep no mask.
    void DrawOnce(QImage& surface, const IDrawCanvas* canvas);
    void DrawBaked(QImage& buffer, QPainter& dc, const IDrawCanvas* canvas) override;
    // Pen, polygon and highlighter strokes; the eraser stroke reads the canvas.
    bool DrawsFromItselfOnly() const override { return m_stroke != STROKE_ERASER; }
    std::size_t HeldBytes() const override;
    // The mask and the points' spare room go.
    void DropRedrawCache() override;
    void Offset(int dx, int dy) override;
    const CRuntimeClass* GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    void AddPoint(POINT point);
    BOOL GetLastPoint(POINT& point) const;
    // rect := the points' bounding box grown by 10 on every side; 1 when it changed.
    int RecalcBounds();
    // The eraser's path in its own pen (magenta, 20 wide), for STROKE_ERASER only.
    void DrawEraserPath(QPainter& dc) const;
    // Frees the point array (count and capacity 0).
    void FreePoints();
    // Forgets the points but keeps the array for the next ones (a working segment).
    void ClearPoints();
    // The array shrinks to the points it holds: a finished stroke keeps no spare room.
    void ShrinkToFit();

    int GetStroke() const { return m_stroke; }
    int GetPointCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    std::span<const POINT> GetPoints() const { return {m_points.get(), static_cast<std::size_t>(m_count)}; }

private:
    void TakeStrokeFrom(int drawType);
    StrokeMaskCache::Key MaskKey() const;
    // The line of a pen or polygon stroke within `area`.
    StrokeMask GraphicsMask(const QRect& area, StrokeMask::Use use, const QImage* paintsOn = nullptr) const;

    int m_stroke = STROKE_POLYGON;
    int m_count = 0;
    int m_capacity = 0;
    platform::ArenaArray<POINT> m_points;  // with the object, in the small-object arena
    std::uint64_t m_geometryVersion = 0;  // changes whenever a point does
    StrokeMaskCache m_mask;
};
