#pragma once
// CBoardPage: the page a canvas shows, without any window: the contents list's item
// (its page image, baked buffer and page layer) and the page's drawing list from the
// page store. Finished objects are drawn onto the page layer once; the drawing list
// keeps at most 100 objects, older ones are baked into the baked buffer so that the
// layer can always be rebuilt from baked buffer + kept objects. Baking an object that
// draws from itself only waits (in the item) until the baked buffer is read: the buffer
// shares the page's pixels until then, so a page whose history is never rebuilt holds
// no copy of the page for it, and its strokes are drawn once, on the layer. The objects
// waiting hold at most the memory of the page's pixels (the picture they would be drawn
// into); past that the oldest are drawn until a tenth of it is free again, so no stroke
// pays for more than one such drawing and no drawing takes more than that tenth.
#include <QRect>

#include <cstddef>
#include <memory>

#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/DrawCanvas.h"

class CObjectDrawing;
class CDrawObj;
class QPainter;

class CBoardPage : public IDrawCanvas {
public:
    static constexpr std::size_t kHistoryCap = 100;

    void Bind(stCONTENT_ITEM* item, CObjectDrawing* drawing);
    void Unbind() { Bind(nullptr, nullptr); }
    stCONTENT_ITEM* Item() const { return m_item; }
    CObjectDrawing* Drawing() const { return m_drawing; }

    const QImage* GetPageImage() const override;
    const QImage* GetPageLayer() const override;
    // The page layer, with the ink a pen stroke has taken in drawn onto it first (see
    // stCONTENT_ITEM::InkedLayer).
    QImage* PageLayer() const;
    // Which layer the page has, without drawing the pending ink: for telling a new page
    // from the same one on every pointer move, never for its pixels.
    const void* SurfaceKey() const { return m_item ? m_item->pageLayer.get() : nullptr; }
    // The baked buffer with every waiting object drawn into it.
    QImage* BakedBuffer() const;
    // (0, 0, layer width, layer height); empty without a layer.
    QRect PageRect() const;
    bool HasSurface() const { return SurfaceKey() != nullptr; }

    // Appends a finished object (the page takes it) and bakes the oldest objects past
    // kHistoryCap into the baked buffer, when the page keeps objects and has one.
    void AddObject(CDrawObj* obj);
    // Copies the baked buffer (else the page image) over the page layer and asks for
    // a replay of the kept objects. False without a page image or layer.
    bool RebuildLayer();
    // Draws the kept objects onto the page layer when a replay is pending; true when
    // it drew.
    bool ReplayIfPending();
    bool IsReplayPending() const { return m_replay; }
    void RequestReplay() { m_replay = true; }

    // Undo of one object named by its identity: the object hidden, or null.
    CDrawObj* UndoObject(const wchar_t* owner, int number);
    // Redo: the object shown again and made the undo cursor, or null.
    CDrawObj* RedoObject(const wchar_t* owner, int number);
    void NotifyUndoStatus() const;

private:
    // Takes an object gone from the history: it waits, or it and those waiting are drawn.
    void Bake(std::unique_ptr<CDrawObj> obj);
    // Draws the oldest waiting objects into the baked buffer, in order, until those left
    // hold at most `leftBytes` (0: all of them).
    void DrawUnbaked(std::size_t leftBytes = 0) const;
    // The memory the waiting objects may hold: the page layer's pixels.
    std::size_t WaitingBound() const;

    stCONTENT_ITEM* m_item = nullptr;
    CObjectDrawing* m_drawing = nullptr;
    bool m_replay = false;
};
