#pragma once
// The tools that draw: rectangle-based shapes (CToolRect), pen, highlighter and
// polygon strokes (CToolPoly), erasing along a path (CToolEraserPen) and erasing a
// rectangle or the whole page (CToolEraserRect).
#include <QImage>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/tools/ToolObj.h"

// Outgoing stroke points travel in chunks of 10, or 19 for the sub-view project.
int StrokeChunkSize();

class CToolRect : public CToolObj {
public:
    explicit CToolRect(int id) : CToolObj(id) {}
    ~CToolRect() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    void ForgetObject(const CDrawObj* obj) override;

private:
    void DropLiveShape();

    std::unique_ptr<CDrawRect> m_live;  // the preview in the canvas's live list
    QPointer<CViewBoard> m_liveView;
    CDrawRect* m_historyCopy = nullptr;  // owned by the page
};

// Shared by the pen-like tools: the stroke in progress, the segment not yet drawn,
// the points not yet sent and the strokes being received, by owner.
class CToolStrokeBase : public CToolObj {
public:
    using CToolObj::CToolObj;
    void ForgetObject(const CDrawObj* obj) override;
    // Forgets every open remote stroke (a page clear deleted them).
    void ForgetRemoteStrokes() { m_remote.clear(); }
    const std::vector<POINT>& OutgoingPoints() const { return m_outgoing; }

protected:
    bool SurfaceChanged(CViewBoard& view) const;
    void RememberSurface(CViewBoard& view);
    void FinishHistoryStroke();
    void SendChunk(const stDRAW_DATA& data);
    // Appends received points up to an end marker; true when the marker was there.
    static bool AppendUntilMarker(CDrawPoly& poly, const stDRAW_DATA& record, bool pad);
    void ApplyRemote(CViewBoard& view, const stDRAW_DATA& record, bool pad);

    CDrawPoly* m_stroke = nullptr;  // in the page history, marked drawing
    std::wstring m_strokeOwner;     // its identity, kept for the packets should the page delete it
    int m_strokeNumber = 0;
    CDrawPoly m_segment;
    std::vector<POINT> m_outgoing;
    std::map<std::wstring, CDrawPoly*> m_remote;  // owned by the page
    const QImage* m_surface = nullptr;  // the page layer at button-down
};

class CToolPoly : public CToolStrokeBase {
public:
    explicit CToolPoly(int id) : CToolStrokeBase(id) {}
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;

    // The 2 ms pause after each sent chunk (tests may shorten it).
    static void SetChunkPause(unsigned milliseconds);

private:
    bool InkPen() const;
    void SetToolCursor(CViewBoard& view) const;
    void DrawSegment(CViewBoard& view);
};

class CToolEraserPen : public CToolStrokeBase {
public:
    CToolEraserPen() : CToolStrokeBase(13) {}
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

class CToolEraserRect : public CToolObj {
public:
    explicit CToolEraserRect(int id) : CToolObj(id) {}
    ~CToolEraserRect() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    void ForgetObject(const CDrawObj* obj) override;

private:
    void DropPreview();

    CDrawRect* m_historyCopy = nullptr;
    std::unique_ptr<CDrawRect> m_live;     // the dragged rectangle (not in the live list)
    std::unique_ptr<CDrawObj> m_preview;   // shows the page image inside it, dotted outline
    QPointer<CViewBoard> m_previewView;
    const QImage* m_surface = nullptr;  // the page layer at button-down
};
