#include "slatehall/engine/model/DrawHistoryRecords.h"

#include "slatehall/engine/model/DrawData.h"

namespace {

// The record's target fields name the object acted on.
void TakeTarget(const stDRAW_DATA& data, std::wstring& owner, int& number, CDrawObj*& target)
{
    owner = data.targetOwner;
    number = data.targetNumber;
    target = static_cast<CDrawObj*>(data.target);
}

}  // namespace

CDrawEraserObj::CDrawEraserObj(const stDRAW_DATA& data) : CDrawObj(data)
{
    TakeTarget(data, m_targetOwner, m_targetNumber, m_target);
}

void CDrawEraserObj::SetVisible(BOOL visible)
{
    if (visible != m_visible && m_target)
        m_target->SetErased(visible);
    m_visible = visible;
}

void CDrawEraserObj::ForgetTargets(const std::unordered_set<const CDrawObj*>& gone)
{
    if (gone.contains(m_target))
        m_target = nullptr;
}

CDrawMoveObj::CDrawMoveObj(const stDRAW_DATA& data) : CDrawObj(data), m_dx(data.dx), m_dy(data.dy)
{
    TakeTarget(data, m_targetOwner, m_targetNumber, m_target);
}

void CDrawMoveObj::SetVisible(BOOL visible)
{
    if (visible != m_visible && m_target) {
        if (visible) {
            if (m_dx != 0 || m_dy != 0)
                m_target->Offset(m_dx, m_dy);
        } else {
            m_target->Offset(-m_dx, -m_dy);
        }
    }
    m_visible = visible;
}

void CDrawMoveObj::ForgetTargets(const std::unordered_set<const CDrawObj*>& gone)
{
    if (gone.contains(m_target))
        m_target = nullptr;
}

CDrawMoveObjGroup::CDrawMoveObjGroup(const stDRAW_DATA& data) : CDrawObj(data) {}

CDrawMoveObjGroup::~CDrawMoveObjGroup() = default;

void CDrawMoveObjGroup::SetVisible(BOOL visible)
{
    if (visible != m_visible) {
        for (auto& move : m_moves)
            move->SetVisible(visible);
    }
    m_visible = visible;
}

void CDrawMoveObjGroup::ForgetTargets(const std::unordered_set<const CDrawObj*>& gone)
{
    for (auto& move : m_moves)
        move->ForgetTargets(gone);
}

void CDrawMoveObjGroup::AddMove(std::unique_ptr<CDrawMoveObj> move)
{
    if (move)
        m_moves.push_back(std::move(move));
}
