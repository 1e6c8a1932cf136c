#pragma once
// The tools that drag a rectangle: the shapes (CToolRect) and the area eraser with the
// page clearing (CToolEraserRect). While dragging, the shape or the erased area shows
// as an overlay over the page; it reaches the working buffer at the release.
#include <memory>

#include "glasspane/board/ToolObj.h"
#include "slatehall/engine/model/DrawFocusRect.h"
#include "slatehall/engine/model/DrawRect.h"

namespace glasspane {

class CToolRect : public CToolObj {
public:
    explicit CToolRect(int code) : CToolObj(code) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void ForgetObject(const CDrawObj* obj) override;
    void ForgetCanvas(const CViewBoard* view) override;

    // The shape stored last (owned by the page).
    CDrawRect* LastStored() const { return m_stored; }

private:
    CLiveObject<CDrawRect> m_rubberBand;
    CDrawRect* m_stored = nullptr;
};

class CToolEraserRect : public CToolObj {
public:
    explicit CToolEraserRect(int code) : CToolObj(code) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    // A record of type 15 clears the page: both buffers back to the base, every object
    // of the page but a stroke being drawn removed.
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    void ForgetCanvas(const CViewBoard* view) override;

private:
    void ShowFrame(CViewBoard& view);

    CLiveObject<CDrawRect> m_rubberBand;  // shows the page background under it
    CLiveObject<CDrawFocusRect> m_frame;  // its dotted outline
};

}  // namespace glasspane
