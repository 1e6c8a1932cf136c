#pragma once
// The tools that draw along the pointer: pen and highlighter (CToolPoly) and the eraser
// pen (CToolEraserPen). Each keeps two strokes: the stored stroke, which collects every
// point and joins the page at the press (marked drawing until the release), and a
// working stroke holding only the points not yet painted, painted into the working
// buffer in pieces of at most four points, so a long stroke costs per move what a
// short one does.
#include "glasspane/board/ToolObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace glasspane {

class CDataContentsItem;

class CToolStroke : public CToolObj {
public:
    using CToolObj::CToolObj;
    void ForgetObject(const CDrawObj* obj) override;
    void ForgetCanvas(const CViewBoard* view) override;
    // The stroke being drawn (owned by the page), null between strokes.
    CDrawPoly* StoredStroke() const { return m_stored; }

protected:
    // The stroke starts at `p` with `settings`: both strokes hold p and (p.x + 1, p.y),
    // so that a click leaves a dot; the stored one joins the page.
    void StartStroke(CViewBoard& view, const stDRAW_DATA& settings, POINT p);
    // The stored stroke's rectangle follows its points and it is no longer drawing.
    void FinishStoredStroke();
    bool OnOtherPage(CViewBoard& view) const;

    CDrawPoly* m_stored = nullptr;
    CDrawPoly m_working;
    const CDataContentsItem* m_page = nullptr;  // the page at the press, compared only
};

class CToolPoly : public CToolStroke {
public:
    explicit CToolPoly(int code) : CToolStroke(code) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;

private:
    void PaintWorking(CViewBoard& view);
};

class CToolEraserPen : public CToolStroke {
public:
    static constexpr int kWidth = 20;

    CToolEraserPen() : CToolStroke(DRAW_ERASER_PEN) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;

private:
    // Along the working stroke the page background comes back in the working buffer.
    void Erase(CViewBoard& view);
};

}  // namespace glasspane
