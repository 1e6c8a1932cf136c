#pragma once
// The tools that draw: rectangle-based shapes (CToolRect), pen, highlighter and
// polygon strokes (CToolPoly), erasing along a path (CToolEraserPen) and erasing a
// rectangle or the whole page (CToolEraserRect).
#include <QImage>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/tools/LiveObject.h"
#include "slatehall/engine/tools/ToolObj.h"

// Outgoing stroke points travel in chunks of 10, or 19 for the sub-view project.
int StrokeChunkSize();

// Shared by the rectangle-based tools: the last shape handed to the page, and how a
// finished shape is recorded and a received one applied.
class CToolShapeBase : public CToolObj {
public:
    using CToolObj::CToolObj;
    void ForgetObject(const CDrawObj* obj) override;

protected:
    // Gives `copy` the current user's owner and next number and `rect`, hands it to the
    // page as the history copy and sends its rectangle packet of `type` with the
    // settings record's colours and width.
    void RecordShape(CViewBoard& view, CDrawRect* copy, int type, const stDRAW_DATA& settings, const RECT& rect);
    // Draws a received shape onto the page layer and keeps it under its sender's owner
    // and number.
    static void ReceiveShape(CViewBoard& view, const stDRAW_DATA& record);

    CDrawRect* m_historyCopy = nullptr;  // owned by the page
};

class CToolRect : public CToolShapeBase {
public:
    explicit CToolRect(int id) : CToolShapeBase(id) {}
    ~CToolRect() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;

private:
    CLiveObject<CDrawRect> m_live;  // the preview
};

// Shared by the pen-like tools: the stroke in progress, the eraser's segment not yet
// drawn, the points not yet sent and the strokes being received, by owner. The pen's
// points not yet drawn wait with the page (stCONTENT_ITEM::pendingInk).
class CToolStrokeBase : public CToolObj {
public:
    using CToolObj::CToolObj;
    void ForgetObject(const CDrawObj* obj) override;
    // Forgets every open remote stroke (a page clear deleted them).
    void ForgetRemoteStrokes() { m_remote.clear(); }
    const std::vector<POINT>& OutgoingPoints() const { return m_outgoing; }

protected:
    bool SurfaceChanged(CViewBoard& view) const;
    // Starts a stroke at `p` drawn with `settings`: the history stroke (marked drawing,
    // not yet on the page), the segment and the outgoing points, each holding p and
    // (p.x + 1, p.y) so that a click leaves a dot; the page layer is remembered.
    void StartStroke(CViewBoard& view, const stDRAW_DATA& settings, POINT p);
    // The page changed under a held button: the stroke ends there and a new one starts
    // at `point`. False when the page is the same.
    bool RestartOnNewPage(CViewBoard& view, UINT flags, POINT point);
    // Queues `p` to be sent; a full chunk is sent and the next one starts with `p`.
    // True when a chunk went. `gapAfter`: the sender holds the next packet back for
    // that long after the chunk (see PostLocalPacket).
    bool QueuePoint(const stDRAW_DATA& data, POINT p,
                    std::chrono::milliseconds gapAfter = std::chrono::milliseconds(0));
    // Ends the stroke: the history stroke is finished and the last chunk is sent with
    // the end marker.
    void EndStroke(const stDRAW_DATA& data);
    void FinishHistoryStroke();
    void SendChunk(const stDRAW_DATA& data, std::chrono::milliseconds gapAfter = std::chrono::milliseconds(0));
    // Appends received points up to an end marker; true when the marker was there.
    static bool AppendUntilMarker(CDrawPoly& poly, const stDRAW_DATA& record, bool pad);
    // A received chunk: drawn onto the page layer at once and appended to its owner's
    // open stroke; `pad` makes the points a curve of 3n + 1.
    void ReceiveStroke(CViewBoard& view, const stDRAW_DATA& record, bool pad);
    void ApplyRemote(CViewBoard& view, const stDRAW_DATA& record, bool pad);

    CDrawPoly* m_stroke = nullptr;  // in the page history, marked drawing
    std::wstring m_strokeOwner;     // its identity, kept for the packets should the page delete it
    int m_strokeNumber = 0;
    CDrawPoly m_segment;
    std::vector<POINT> m_outgoing;
    std::map<std::wstring, CDrawPoly*> m_remote;  // owned by the page
    const void* m_surface = nullptr;  // the page layer at button-down (CBoardPage::SurfaceKey)
};

class CToolPoly : public CToolStrokeBase {
public:
    explicit CToolPoly(int id) : CToolStrokeBase(id) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;

    // The pause after each chunk a pen stroke sends, 2 ms: kept by the packet sender,
    // which holds the next packet back that long; the pen itself never waits. Tests
    // and benchmarks may change it.
    static void SetChunkPause(unsigned milliseconds);

private:
    bool InkPen() const;
    void SetToolCursor(CViewBoard& view) const;
    // Invalidates the pending ink's area.
    static void ShowInk(CViewBoard& view, CDrawPoly& ink);

    bool m_inking = false;  // the stroke under way puts its ink on the page layer
};

class CToolEraserPen : public CToolStrokeBase {
public:
    CToolEraserPen() : CToolStrokeBase(DRAW_ERASER_PEN) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;

private:
    // Along the segment's path the page image replaces the page layer.
    void EraseSegment(CViewBoard& view);

    QImage m_snapshot;  // null between strokes
    QRect m_pageRect;
};

class CToolEraserRect : public CToolShapeBase {
public:
    explicit CToolEraserRect(int id) : CToolShapeBase(id) {}
    ~CToolEraserRect() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;

private:
    std::unique_ptr<CDrawRect> m_live;  // the dragged rectangle (not in the live list)
    CLiveObject<CDrawObj> m_preview;    // shows the page image inside it, dotted outline
    const QImage* m_surface = nullptr;  // the page layer at button-down
};
