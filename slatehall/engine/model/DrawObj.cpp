#include "slatehall/engine/model/DrawObj.h"

#include <algorithm>

#include "platform/Sync.h"
#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/PageRange.h"

namespace {

DWORD g_objectCounter = 0;
std::wstring g_currentOwnerId;

}  // namespace

void SetCurrentOwnerId(const std::wstring& ownerId) { g_currentOwnerId = ownerId; }
const std::wstring& GetCurrentOwnerId() { return g_currentOwnerId; }
DWORD GetObjectCounter() { return g_objectCounter; }

CDrawObj::CDrawObj() = default;

CDrawObj::CDrawObj(const stDRAW_DATA& data) : m_kind(data.type)
{
    CDrawObj::SetDrawSettings(data);
    g_objectCounter = platform::GetTickCount();
}

CDrawObj::CDrawObj(const RECT& rect)
    : m_rect(rect), m_penOn(TRUE), m_pen{PS_SOLID, {1, 1}, 0}, m_brushOn(TRUE), m_brush{BS_SOLID, 0xC0C0C0, 0}
{
    RecomputeBounds();
    g_objectCounter = platform::GetTickCount();
}

CDrawObj::~CDrawObj() = default;

void CDrawObj::SetDrawSettings(const stDRAW_DATA& data)
{
    m_rect = data.rect;
    RecomputeBounds();
    m_penOn = data.outline;
    m_pen.lopnStyle = PS_SOLID;
    m_pen.lopnWidth = {data.width, data.width};
    m_pen.lopnColor = data.lineColor;
    m_brushOn = data.filled;
    m_brush.lbStyle = BS_SOLID;
    m_brush.lbColor = data.fillColor;
    if (data.policy)
        m_policy = data.policy;
}

void CDrawObj::SetLineColor(COLORREF color) { m_pen.lopnColor = color; }
void CDrawObj::SetFillColor(COLORREF color) { m_brush.lbColor = color; }
COLORREF CDrawObj::GetLineColor() const { return m_pen.lopnColor; }
COLORREF CDrawObj::GetFillColor() const { return m_brush.lbColor; }
BOOL CDrawObj::IsHollow() const { return m_brushOn ? FALSE : TRUE; }
BOOL CDrawObj::IsOutlineOff() const { return m_penOn ? FALSE : TRUE; }

BOOL CDrawObj::SetHollow(BOOL hollow)
{
    const BOOL previous = IsHollow();
    m_brushOn = hollow ? FALSE : TRUE;
    return previous;
}

BOOL CDrawObj::SetOutlineOff(BOOL off)
{
    const BOOL previous = IsOutlineOff();
    m_penOn = off ? FALSE : TRUE;
    if (off) {
        m_pen.lopnWidth = {0, 0};
    } else if (m_pen.lopnWidth.x == 0 || m_pen.lopnWidth.y == 0) {
        m_pen.lopnWidth = {1, 1};
    }
    return previous;
}

void CDrawObj::Draw(QPainter&, const IDrawCanvas*) {}

namespace {

// The canvas an object is baked for. An object that reads the surface it is drawn over
// (an eraser stroke) must read the buffer it is baked into, which holds only the objects
// older than it: the working surface also holds every newer object, and those would be
// fixed into the page with it, to stay there once they are erased, moved or undone.
class BakeCanvas final : public IDrawCanvas {
public:
    BakeCanvas(const QImage& buffer, const IDrawCanvas* page) : m_buffer(buffer), m_page(page) {}
    const QImage* GetPageImage() const override { return m_page ? m_page->GetPageImage() : nullptr; }
    const QImage* GetPageLayer() const override { return &m_buffer; }

private:
    const QImage& m_buffer;
    const IDrawCanvas* m_page;
};

}  // namespace

void CDrawObj::DrawBaked(QImage& buffer, QPainter& dc, const IDrawCanvas* canvas)
{
    const BakeCanvas baking(buffer, canvas);
    Draw(dc, canvas ? &baking : nullptr);
}
void CDrawObj::DrawGraphics(QPainter&) {}

std::size_t CDrawObj::HeldBytes() const
{
    // A text longer than the string's own room lives apart from it.
    const auto apart = [](const std::wstring& text) {
        return text.capacity() > std::wstring().capacity() ? (text.capacity() + 1) * sizeof(wchar_t) : 0;
    };
    return sizeof(CDrawObj) + apart(m_owner) + apart(m_targetOwner);
}
void CDrawObj::BeginDrawing() { m_drawing = TRUE; }
void CDrawObj::EndDrawing() { m_drawing = FALSE; }
BOOL CDrawObj::IsDrawing() const { return m_drawing; }

void CDrawObj::Offset(int dx, int dy)
{
    // Moves add up; an object never leaves the page range, however often it is moved.
    m_rect = {ClampPageCoordinate(m_rect.left + std::int64_t{dx}), ClampPageCoordinate(m_rect.top + std::int64_t{dy}),
              ClampPageCoordinate(m_rect.right + std::int64_t{dx}), ClampPageCoordinate(m_rect.bottom + std::int64_t{dy})};
    RecomputeBounds();
}

void CDrawObj::SetRect(const RECT& rect) { m_rect = rect; }
void CDrawObj::SetVisible(BOOL visible) { m_visible = visible; }
void CDrawObj::ForgetTargets(const std::unordered_set<const CDrawObj*>&) {}

void CDrawObj::AssignOwner(const wchar_t* owner, int number)
{
    if (owner || number != -1) {
        m_owner = owner ? owner : L"";
        m_number = number;
        return;
    }
    m_owner = g_currentOwnerId;
    m_number = static_cast<int>(++g_objectCounter);
}

void CDrawObj::NormalizeBounds(LONG left, LONG top, LONG right, LONG bottom)
{
    m_bounds = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (m_bounds.right - m_bounds.left < 4) {
        m_bounds.left -= 2;
        m_bounds.right += 2;
    }
    if (m_bounds.bottom - m_bounds.top < 4) {
        m_bounds.top -= 2;
        m_bounds.bottom += 2;
    }
}

void CDrawObj::MoveFirstCorner(POINT point)
{
    m_rect.left = point.x;
    m_rect.top = point.y;
    RecomputeBounds();
}

bool CDrawObj::BoundsContain(LONG x, LONG y) const
{
    return x >= m_bounds.left && x < m_bounds.right && y >= m_bounds.top && y < m_bounds.bottom;
}
