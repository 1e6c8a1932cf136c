#pragma once
// History records: erasing and moving objects are entries of the page history, so
// undo and redo take them back one step at a time. They draw nothing; they act on
// their target when their visibility changes. A record never owns its target.
#include <memory>
#include <vector>

#include "slatehall/engine/model/DrawObj.h"

// One object erased: while the record is visible its target is marked erased.
class CDrawEraserObj : public CDrawObj {
public:
    CDrawEraserObj() = default;  // no target, as a load starts from
    explicit CDrawEraserObj(const stDRAW_DATA& data);
    void SetVisible(BOOL visible) override;
    const CRuntimeClass* GetRuntimeClass() const override;
    void ForgetTargets(const std::unordered_set<const CDrawObj*>& gone) override;
    CDrawObj* GetTarget() const { return m_target; }

private:
    CDrawObj* m_target = nullptr;
};

// One object moved by (dx, dy): showing the record moves the target, hiding it moves it back.
class CDrawMoveObj : public CDrawObj {
public:
    CDrawMoveObj() = default;  // no target, as a load starts from
    explicit CDrawMoveObj(const stDRAW_DATA& data);
    void SetVisible(BOOL visible) override;
    const CRuntimeClass* GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;
    void ForgetTargets(const std::unordered_set<const CDrawObj*>& gone) override;
    CDrawObj* GetTarget() const { return m_target; }
    int GetDx() const { return m_dx; }
    int GetDy() const { return m_dy; }

private:
    CDrawObj* m_target = nullptr;
    int m_dx = 0;
    int m_dy = 0;
};

// Several objects moved together; the group owns its member moves, which are not in
// the page's list. A member whose target the page deleted stays in the group inert.
class CDrawMoveObjGroup : public CDrawObj {
public:
    explicit CDrawMoveObjGroup(const stDRAW_DATA& data);
    ~CDrawMoveObjGroup() override;
    void SetVisible(BOOL visible) override;
    void ForgetTargets(const std::unordered_set<const CDrawObj*>& gone) override;

    void AddMove(std::unique_ptr<CDrawMoveObj> move);
    const std::vector<std::unique_ptr<CDrawMoveObj>>& GetMoves() const { return m_moves; }

private:
    std::vector<std::unique_ptr<CDrawMoveObj>> m_moves;
};
