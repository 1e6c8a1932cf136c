#pragma once
// The tools that act on objects already on the page: the object eraser and the move,
// both showing a focus rectangle around the object under the pointer; and the pointer
// and stamp tools.
#include "glasspane/board/ToolObj.h"
#include "slatehall/engine/model/DrawFocusRect.h"

namespace glasspane {

class CToolEraserObj : public CToolObj {
public:
    CToolEraserObj();
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void ForgetCanvas(const CViewBoard* view) override;

private:
    CLiveObject<CDrawFocusRect> m_focus;
};

class CToolMoveObj : public CToolObj {
public:
    CToolMoveObj();
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void ForgetObject(const CDrawObj* obj) override;
    void ForgetCanvas(const CViewBoard* view) override;

private:
    RECT m_dragged{0, 0, 0, 0};  // the picked object's bounds as dragged
    CLiveObject<CDrawFocusRect> m_focus;
    CDrawObj* m_target = nullptr;  // the picked object (owned by the page)
};

class CToolPointer : public CToolObj {
public:
    CToolPointer();
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
};

// The stamp: its picture, relative to the program folder, placed where the button is released.
class CToolMark : public CToolObj {
public:
    static constexpr wchar_t kPicture[] = L"Skins\\icon\\Marking.bmp";

    CToolMark();
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
};

}  // namespace glasspane
