#pragma once
// The tools that act on objects already on the page: the object eraser, the single
// and group move, and the pointer shown on the other boards.
#include <QPointer>

#include <memory>
#include <vector>

#include "slatehall/engine/model/DrawFocusRect.h"
#include "slatehall/engine/tools/LiveObject.h"
#include "slatehall/engine/tools/ToolObj.h"

class CToolEraserObj : public CToolObj {
public:
    CToolEraserObj() : CToolObj(DRAW_ERASER_OBJECT) {}
    ~CToolEraserObj() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    void ForgetObject(const CDrawObj* obj) override;

private:
    CLiveObject<CDrawFocusRect> m_focus;
};

class CToolMoveObj : public CToolObj {
public:
    CToolMoveObj() : CToolObj(DRAW_MOVE_OBJECT) {}
    ~CToolMoveObj() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    void ForgetObject(const CDrawObj* obj) override;

private:
    POINT m_last{0, 0};
    RECT m_ghost{0, 0, 0, 0};
    CLiveObject<CDrawFocusRect> m_focus;
};

class CToolMoveObjGroup : public CToolObj {
public:
    static constexpr int kMaxObjects = 50;

    CToolMoveObjGroup() : CToolObj(DRAW_MOVE_GROUP) {}
    ~CToolMoveObjGroup() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    void ForgetObject(const CDrawObj* obj) override;

    // The selected objects in selection order (null where the page deleted one).
    std::vector<CDrawObj*> SelectedTargets() const;
    BOOL IsSelectionActive() const { return m_selectionActive; }

private:
    void ClearSelection();
    void ShowMarquee(CViewBoard& view, const RECT& rect);
    void HideMarquee();

    POINT m_down{0, 0};
    POINT m_last{0, 0};
    RECT m_marquee{0, 0, 0, 0};
    BOOL m_selectionActive = FALSE;
    std::vector<std::unique_ptr<CDrawFocusRect>> m_selection;  // each in the live list
    QPointer<CViewBoard> m_selectionView;
    CLiveObject<CDrawFocusRect> m_band;  // the rubber band's dotted outline
};

class CToolPointer : public CToolObj {
public:
    CToolPointer() : CToolObj(DRAW_POINTER) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    // A peer's pointer at `position` (page coordinates): the dot's corner goes 6 units
    // above and left of it, and a dot that would leave the page is hidden (the end
    // position of a released button lies outside every page).
    void ShowRemotePointer(CViewBoard& view, POINT position);
};
