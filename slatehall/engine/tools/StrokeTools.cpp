#include "slatehall/engine/tools/StrokeTools.h"

#include <QPainter>

#include <algorithm>

#include "platform/Rect.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/StrokeMask.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace {

constexpr COLORREF kEraserColor = 0xFF00FF;  // magenta: the eraser's transparent colour
constexpr int kEraserWidth = 20;
unsigned g_chunkPauseMs = 2;

constexpr POINT kEndMarker{boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark};

bool IsEndMarker(POINT p) { return p.x == kEndMarker.x && p.y == kEndMarker.y; }

bool EndsStroke(const stDRAW_DATA& record)
{
    for (int i = 0; i < record.pointCount && record.points; ++i)
        if (IsEndMarker(record.points[i]))
            return true;
    return false;
}

// A received chunk goes straight onto the layer's pixels, without a painter or a mask
// kept for redrawing (the same pixels), as the live pen's segments do.
void DrawReceived(CViewBoard& view, QImage& layer, CDrawPoly& chunk)
{
    if (IsDirectFormat(layer)) {
        chunk.DrawOnce(layer, &view.Page());
    } else {
        QPainter dc(&layer);
        chunk.Draw(dc, &view.Page());
    }
    view.InvalidateObject(&chunk);
}

QRect ToQRect(const RECT& r)
{
    const RECT n = NormalizeRect(r);
    return QRect(n.left, n.top, n.right - n.left, n.bottom - n.top);
}

// Pads with `fill` until the count modulo 3 is 1 (the curve needs 3n + 1 points).
void PadToCurve(CDrawPoly& poly, POINT fill)
{
    while (poly.GetPointCount() % 3 != 1)
        poly.AddPoint(fill);
}

// Copies `source` onto `target` over `clip`, except where `mask` is magenta: there
// `restore` shows instead. Both pictures are the page's size.
void ComposeOver(QImage& target, const QImage& mask, const QImage& restore, const QRect& clip)
{
    const QRect area = clip.intersected(target.rect()).intersected(mask.rect()).intersected(restore.rect());
    if (area.isEmpty())
        return;
    const QImage maskPixels = mask.format() == QImage::Format_RGB32 ? mask : mask.convertToFormat(QImage::Format_RGB32);
    const QImage restorePixels =
        restore.format() == QImage::Format_RGB32 ? restore : restore.convertToFormat(QImage::Format_RGB32);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* m = reinterpret_cast<const QRgb*>(maskPixels.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(restorePixels.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if ((m[x] & 0xFFFFFF) == 0xFF00FF)
                out[x] = r[x];
    }
}

// The area eraser's preview: the page image inside the dragged rectangle with a
// dotted outline, painted over the page while the button is down.
class CAreaEraserPreview : public CDrawObj {
public:
    explicit CAreaEraserPreview(const RECT& rect) : CDrawObj(rect) {}
    void Place(const RECT& rect)
    {
        m_rect = rect;
        RecomputeBounds();
    }
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override
    {
        const QRect r = ToQRect(m_rect);
        if (r.isEmpty())
            return;
        if (const QImage* image = canvas ? canvas->GetPageImage() : nullptr)
            dc.drawImage(r.topLeft(), *image, r);
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(QPen(Qt::black, 0, Qt::DotLine));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(r.adjusted(1, 1, -2, -2));
        dc.restore();
    }
};

}  // namespace

int StrokeChunkSize() { return GetBoardSettings().project == kProjectSubViews ? 19 : 10; }

// ---- rectangle-based tools, shared -------------------------------------------------

void CToolShapeBase::ForgetObject(const CDrawObj* obj)
{
    if (obj == m_historyCopy)
        m_historyCopy = nullptr;
}

void CToolShapeBase::RecordShape(CViewBoard& view, CDrawRect* copy, int type, const stDRAW_DATA& settings,
                                 const RECT& rect)
{
    copy->AssignOwner(nullptr, -1);
    copy->SetRect(rect);
    const std::wstring owner = copy->GetOwner();
    const int number = copy->GetNumber();
    m_historyCopy = copy;
    view.AddObject(copy);
    CPktRect::OnLButtonUp(owner, type, settings.lineColor, settings.fillColor, settings.width, number, rect.left,
                          rect.top, rect.right, rect.bottom);
}

void CToolShapeBase::ReceiveShape(CViewBoard& view, const stDRAW_DATA& record)
{
    if (QImage* layer = view.Page().PageLayer()) {
        CDrawRect temporary(record);
        QPainter dc(layer);
        temporary.Draw(dc, &view.Page());
        dc.end();
        view.InvalidateObject(&temporary);
    }
    auto* kept = new CDrawRect(record);
    kept->AssignOwner(record.owner.c_str(), record.number);
    view.AddObject(kept);
}

// ---- CToolRect ---------------------------------------------------------------------

CToolRect::~CToolRect() = default;

int CToolRect::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorShape);
    stDRAW_DATA* data = StartCapture(view, flags, point);
    if (!data)
        return 0;
    const POINT p = view.ClientToDoc(point);
    data->rect = {p.x, p.y, p.x, p.y};
    m_live.Show(view, std::make_unique<CDrawRect>(*data));
    return 1;
}

int CToolRect::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorShape);
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!m_live || !(flags & MK_LBUTTON_FLAG))
        return 1;
    const POINT p = view.ClientToDoc(point);
    view.InvalidateObject(m_live.get());
    m_live->MoveFirstCorner(p);
    view.InvalidateObject(m_live.get());
    return 1;
}

int CToolRect::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* data = EndCapture(view, flags, point);
    if (!data)
        return 0;
    const POINT p = view.ClientToDoc(point);
    if (!m_live)
        return 1;
    auto* copy = new CDrawRect(*data);
    copy->MoveFirstCorner(p);
    RecordShape(view, copy, m_id, *data, m_live->GetRect());
    if (QImage* layer = view.Page().PageLayer()) {
        QPainter dc(layer);
        m_live->Draw(dc, nullptr);
    }
    view.InvalidateObject(m_live.get());
    m_live.Drop();
    return 1;
}

void CToolRect::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    ReceiveShape(view, *record);
}

// ---- stroke tools, shared ----------------------------------------------------------

void CToolStrokeBase::ForgetObject(const CDrawObj* obj)
{
    if (obj == m_stroke)
        m_stroke = nullptr;
    for (auto it = m_remote.begin(); it != m_remote.end();)
        it = it->second == obj ? m_remote.erase(it) : std::next(it);
}

bool CToolStrokeBase::SurfaceChanged(CViewBoard& view) const { return view.Page().SurfaceKey() != m_surface; }

void CToolStrokeBase::StartStroke(CViewBoard& view, const stDRAW_DATA& settings, POINT p)
{
    const POINT next{p.x + 1, p.y};
    m_stroke = new CDrawPoly(settings);
    m_stroke->AssignOwner(nullptr, -1);
    m_strokeOwner = m_stroke->GetOwner();
    m_strokeNumber = m_stroke->GetNumber();
    m_stroke->BeginDrawing();
    m_segment.SetDrawSettings(settings);
    m_segment.AddPoint(p);
    m_stroke->AddPoint(p);
    m_outgoing.clear();
    m_outgoing.push_back(p);
    m_outgoing.push_back(next);
    m_segment.AddPoint(next);
    m_segment.RecalcBounds();
    m_stroke->AddPoint(next);
    m_surface = view.Page().SurfaceKey();
}

bool CToolStrokeBase::RestartOnNewPage(CViewBoard& view, UINT flags, POINT point)
{
    if (!SurfaceChanged(view))
        return false;
    FinishHistoryStroke();
    OnLButtonDown(view, flags, point);
    return true;
}

bool CToolStrokeBase::QueuePoint(const stDRAW_DATA& data, POINT p, std::chrono::milliseconds gapAfter)
{
    m_outgoing.push_back(p);
    if (static_cast<int>(m_outgoing.size()) < StrokeChunkSize())
        return false;
    SendChunk(data, gapAfter);
    m_outgoing.clear();
    m_outgoing.push_back(p);
    return true;
}

void CToolStrokeBase::EndStroke(const stDRAW_DATA& data)
{
    FinishHistoryStroke();
    m_outgoing.push_back(kEndMarker);
    SendChunk(data);
    m_outgoing.clear();
    m_stroke = nullptr;
}

void CToolStrokeBase::FinishHistoryStroke()
{
    if (!m_stroke)
        return;
    if (m_stroke->GetPointCount() > 0)
        m_stroke->RecalcBounds();
    m_stroke->ShrinkToFit();
    m_stroke->EndDrawing();
}

void CToolStrokeBase::SendChunk(const stDRAW_DATA& data, std::chrono::milliseconds gapAfter)
{
    // A stroke the page has deleted meanwhile still ends on the other boards.
    CPktPoly::Post(m_outgoing, m_strokeOwner, m_id, data.lineColor, data.width, m_strokeNumber, gapAfter);
}

bool CToolStrokeBase::AppendUntilMarker(CDrawPoly& poly, const stDRAW_DATA& record, bool pad)
{
    bool marker = false;
    for (int i = 0; i < record.pointCount && record.points; ++i) {
        if (IsEndMarker(record.points[i])) {
            marker = true;
            break;
        }
        poly.AddPoint(record.points[i]);
    }
    if (pad) {
        POINT last{0, 0};
        poly.GetLastPoint(last);
        PadToCurve(poly, last);
    }
    if (poly.GetPointCount() > 0)
        poly.RecalcBounds();
    return marker;
}

void CToolStrokeBase::ApplyRemote(CViewBoard& view, const stDRAW_DATA& record, bool pad)
{
    if (!view.Page().Drawing())
        return;
    CDrawPoly* remote = nullptr;
    if (const auto it = m_remote.find(record.owner); it != m_remote.end()) {
        remote = it->second;
    } else {
        remote = new CDrawPoly(record);
        remote->AssignOwner(record.owner.c_str(), record.number);
        view.AddObject(remote);
    }
    const bool marker = AppendUntilMarker(*remote, record, pad);
    if (marker) {
        remote->ShrinkToFit();  // finished: it keeps no spare room
        m_remote.erase(record.owner);
    } else {
        m_remote[record.owner] = remote;
    }
}

void CToolStrokeBase::ReceiveStroke(CViewBoard& view, const stDRAW_DATA& record, bool pad)
{
    MarkModified(view);
    QImage* layer = view.Page().PageLayer();
    if (layer && view.Page().Drawing() && !m_remote.contains(record.owner) && EndsStroke(record)) {
        // A whole stroke in one record, as a board's records reach a student who joins:
        // the page's object is drawn itself, without a copy of its points made to be
        // drawn and dropped.
        auto* stroke = new CDrawPoly(record);
        stroke->AssignOwner(record.owner.c_str(), record.number);
        AppendUntilMarker(*stroke, record, pad);
        stroke->ShrinkToFit();
        DrawReceived(view, *layer, *stroke);
        view.AddObject(stroke);
        view.RefreshPointerWindow();
        return;
    }
    // A chunk of a stroke that goes on is drawn once and dropped; its points join the
    // owner's open stroke.
    if (layer) {
        CDrawPoly chunk(record);
        AppendUntilMarker(chunk, record, pad);
        DrawReceived(view, *layer, chunk);
    }
    ApplyRemote(view, record, pad);
    view.RefreshPointerWindow();
}

// ---- CToolPoly ---------------------------------------------------------------------

void CToolPoly::SetChunkPause(unsigned milliseconds) { g_chunkPauseMs = milliseconds; }

bool CToolPoly::InkPen() const { return m_id == DRAW_PEN && IsBoardPenMode(); }

void CToolPoly::SetToolCursor(CViewBoard& view) const
{
    if (m_id == DRAW_PEN && !InkPen())
        SetCursor(view, kCursorPen);
    else if (m_id == DRAW_HIGHLIGHTER)
        SetCursor(view, kCursorHighlighter);
}

void CToolPoly::ShowInk(CViewBoard& view, CDrawPoly& ink)
{
    // The window asks for the ink's small area at its next paint, which draws the ink
    // onto the layer first (CBoardPage::PageLayer).
    ink.RecalcBounds();
    view.InvalidateObject(&ink);
}

int CToolPoly::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetToolCursor(view);
    stDRAW_DATA* data = StartCapture(view, flags, point);
    if (!data || !HasPageLayer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    data->rect = {p.x, p.y, p.x, p.y};
    StartStroke(view, *data, p);
    m_inking = !InkPen();
    if (m_inking) {
        // The press leaves a dot: the point and the one beside it.
        CDrawPoly& ink = view.Page().Item()->StartInk(*data);
        for (const POINT& q : m_segment.GetPoints())
            ink.AddPoint(q);
        ShowInk(view, ink);
    }
    view.AddObject(m_stroke);
    view.RefreshPointerWindow();
    return 1;
}

int CToolPoly::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetToolCursor(view);
    stDRAW_DATA* data = TrackCapture(view, flags, point);
    if (!data)
        return 0;
    if (!(flags & MK_LBUTTON_FLAG) || RestartOnNewPage(view, flags, point))
        return 1;
    const POINT p = view.ClientToDoc(point);
    if (p == m_point)
        return 1;
    m_point = p;
    if (m_stroke)
        m_stroke->AddPoint(p);
    // The point waits with the page's pending ink: drawn with the others when the layer
    // is next read, at the latest when the window paints.
    if (CDrawPoly* ink = m_inking ? view.Page().Item()->pendingInk.get() : nullptr) {
        ink->AddPoint(p);
        ShowInk(view, *ink);
    }
    QueuePoint(*data, p, std::chrono::milliseconds(g_chunkPauseMs));
    view.RefreshPointerWindow();
    return 1;
}

int CToolPoly::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* data = EndCapture(view, flags, point);
    if (!data)
        return 0;
    POINT p = view.ClientToDoc(point);
    if (!view.Page().PageRect().contains(p.x, p.y))
        p = m_point;
    if (m_stroke)
        m_stroke->AddPoint(p);
    if (m_stroke && m_stroke->GetPointCount() > 3)
        PadToCurve(*m_stroke, p);
    CDrawPoly* ink = m_inking && !SurfaceChanged(view) ? view.Page().Item()->pendingInk.get() : nullptr;
    if (ink) {
        ink->AddPoint(p);
        if (ink->GetPointCount() > 3)
            PadToCurve(*ink, p);
        ShowInk(view, *ink);
        // The finished stroke's last ink goes onto the layer now, not at a later reading.
        view.Page().PageLayer();
    }
    m_inking = false;
    EndStroke(*data);
    return 1;
}

void CToolPoly::DrawData(CViewBoard& view, stDRAW_DATA* record) { ReceiveStroke(view, *record, true); }

// ---- CToolEraserPen ----------------------------------------------------------------

void CToolEraserPen::EraseSegment(CViewBoard& view)
{
    QImage* layer = view.Page().PageLayer();
    const QImage* image = view.Page().GetPageImage();
    if (!layer || !image || m_snapshot.isNull())
        return;
    const QRect clip = ToQRect(m_segment.GetRect()).intersected(m_pageRect);
    if (clip.isEmpty())
        return;
    {
        QPainter snap(&m_snapshot);
        snap.setCompositionMode(QPainter::CompositionMode_Source);
        snap.drawImage(clip.topLeft(), *layer, clip);
        snap.setClipRect(clip);
        m_segment.DrawEraserPath(snap);
    }
    ComposeOver(*layer, m_snapshot, *image, clip);
    view.InvalidateObject(&m_segment);
}

int CToolEraserPen::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserPen);
    stDRAW_DATA* data = StartCapture(view, flags, point);
    if (!data || !HasPageLayer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    m_snapshot = QImage();
    stDRAW_DATA copy = *data;
    copy.type = DRAW_ERASER_PEN;
    copy.rect = {p.x, p.y, p.x, p.y};
    copy.lineColor = kEraserColor;
    copy.width = kEraserWidth;
    StartStroke(view, copy, p);
    QImage* layer = view.Page().PageLayer();
    m_pageRect = QRect(QPoint(0, 0), layer->size());
    m_snapshot = layer->convertToFormat(QImage::Format_RGB32);
    EraseSegment(view);
    view.AddObject(m_stroke);
    view.RefreshPointerWindow();
    return 1;
}

int CToolEraserPen::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserPen);
    stDRAW_DATA* data = TrackCapture(view, flags, point);
    if (!data)
        return 0;
    if (!(flags & MK_LBUTTON_FLAG) || RestartOnNewPage(view, flags, point))
        return 1;
    const POINT p = view.ClientToDoc(point);
    POINT last{};
    if (m_segment.GetLastPoint(last)) {
        m_segment.FreePoints();
        m_segment.AddPoint(last);
    }
    m_segment.AddPoint(p);
    m_segment.RecalcBounds();
    if (m_stroke)
        m_stroke->AddPoint(p);
    EraseSegment(view);
    QueuePoint(*data, p);  // no pause between chunks here
    view.RefreshPointerWindow();
    return 1;
}

int CToolEraserPen::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* data = EndCapture(view, flags, point);
    if (!data)
        return 0;
    m_snapshot = QImage();
    EndStroke(*data);
    return 1;
}

void CToolEraserPen::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    record->lineColor = kEraserColor;
    record->width = kEraserWidth;
    ReceiveStroke(view, *record, false);
}

// ---- CToolEraserRect ---------------------------------------------------------------

CToolEraserRect::~CToolEraserRect() = default;

int CToolEraserRect::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserArea);
    stDRAW_DATA* data = StartCapture(view, flags, point);
    if (!data || !HasPageLayer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    m_live.reset();
    m_preview.Hide(0);
    stDRAW_DATA copy = *data;
    copy.type = DRAW_ERASER_AREA;
    copy.rect = {p.x, p.y, p.x, p.y};
    copy.fillColor = kEraserColor;
    copy.lineColor = 0;
    copy.width = 1;
    copy.outline = FALSE;
    copy.filled = TRUE;
    m_live = std::make_unique<CDrawRect>(copy);
    m_surface = view.Page().PageLayer();
    return 1;
}

int CToolEraserRect::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserArea);
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!m_live || !(flags & MK_LBUTTON_FLAG))
        return 1;
    const QImage* layer = view.Page().PageLayer();
    if (layer && layer == m_surface) {
        const RECT old = m_live->GetRect();
        m_live->MoveFirstCorner(view.ClientToDoc(point));
        if (!m_preview)
            m_preview.Show(view, std::make_unique<CAreaEraserPreview>(m_live->GetRect()));
        static_cast<CAreaEraserPreview*>(m_preview.get())->Place(m_live->GetRect());
        view.InvalidateDocRect(old);
        view.InvalidateDocRect(m_live->GetRect());
        view.RefreshPointerWindow();
    } else if (layer) {
        // A new page under the drag: its layer is the one to restore from now on.
        m_surface = layer;
    }
    return 1;
}

int CToolEraserRect::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* data = EndCapture(view, flags, point);
    if (!data)
        return 0;
    m_preview.Hide(0);
    if (m_live) {
        const RECT rect = m_live->GetRect();
        QImage* layer = view.Page().PageLayer();
        const QImage* image = view.Page().GetPageImage();
        if (layer && image) {
            // Dragged either way, the same area comes back.
            const QRect area = ToQRect(rect);
            QPainter dc(layer);
            dc.setCompositionMode(QPainter::CompositionMode_Source);
            dc.drawImage(area.topLeft(), *image, area);
        }
        view.InvalidateDocRect(rect);
        RecordShape(view, new CDrawRect(*data), DRAW_ERASER_AREA, *data, rect);
        m_live.reset();
    }
    return 1;
}

void CToolEraserRect::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    if (record->type == DRAW_CLEAR_PAGE) {
        QImage* layer = view.Page().PageLayer();
        const QImage* image = view.Page().GetPageImage();
        if (layer && image) {
            QPainter dc(layer);
            dc.setCompositionMode(QPainter::CompositionMode_Source);
            dc.drawImage(0, 0, *image);
        }
        if (QImage* baked = view.Page().BakedBuffer(); baked && image) {
            QPainter dc(baked);
            dc.setCompositionMode(QPainter::CompositionMode_Source);
            dc.drawImage(0, 0, *image);
        }
        view.Redraw();
        if (CObjectDrawing* drawing = view.Page().Drawing()) {
            drawing->ClearPage();
            for (int id : {DRAW_POLYGON, DRAW_PEN, DRAW_HIGHLIGHTER, DRAW_ERASER_PEN})
                if (auto* tool = dynamic_cast<CToolStrokeBase*>(FindTool(id)))
                    tool->ForgetRemoteStrokes();
        }
        return;
    }
    record->fillColor = kEraserColor;
    record->outline = FALSE;
    record->filled = TRUE;
    ReceiveShape(view, *record);
}
