#pragma once
// CDrawFocusRect: the dotted frame the object tools show around the object under the
// pointer. It lives in the canvas's live list only, never in a page history.
#include "slatehall/engine/model/DrawObj.h"

class CDrawFocusRect : public CDrawObj {
public:
    explicit CDrawFocusRect(const stDRAW_DATA& data);
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
    void ForgetTargets(const std::unordered_set<const CDrawObj*>& gone) override;
    CDrawObj* GetTarget() const { return m_target; }

private:
    CDrawObj* m_target = nullptr;
};
