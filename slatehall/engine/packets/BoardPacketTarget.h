#pragma once
// What the packet receivers need of the board container, its canvases and the shared
// web view. The receivers turn a body into a typed record (or, for what the model
// stores, a drawing record) and hand it to the canvas window, which applies it on the
// user-interface thread; the container implements
// these with its boards (queued window messages), tests with real pages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/CanvasRecords.h"

// Messages with which a record reaches a canvas (lParam is the record).
constexpr UINT WM_DRAWDATA = 2044;
// Posted to the window that owns a record queue: hand the records waiting there on.
constexpr UINT WM_DELIVERRECORDS = 2047;
// A typed record reaches its window (lParam a const TypedRecord*).
constexpr UINT WM_TYPEDRECORD = 2048;

// One record on its way to a canvas or the web view: a typed record, or the message it
// goes with and the model's record together with the buffers its pointers name (stroke
// points, group-move targets), so that it can wait in a queue after the receiver that
// made it has returned.
struct CanvasRecord {
    HWND target;  // the window that takes it (set by the port the record goes through)
    TypedRecord typed;  // when it holds a record, `message` and `data` are not used
    UINT message = WM_DRAWDATA;
    WPARAM wParam = 0;
    stDRAW_DATA data;
    std::vector<POINT> points;
    std::vector<int> targets;

    // The record with its pointers aimed at the buffers above; valid until this object
    // is moved or destroyed.
    stDRAW_DATA& Bind()
    {
        data.points = points.empty() ? nullptr : points.data();
        if (!targets.empty())
            data.target = targets.data();
        return data;
    }
};

// One board's canvas. Held through a shared pointer while a packet is applied, so a
// board that the user interface removes meanwhile stays valid until the packet is done.
class IPacketCanvas {
public:
    virtual ~IPacketCanvas() = default;
    // The key of the page on screen; empty while there is none.
    virtual std::wstring CurrentPageKey() const = 0;
    // Queues the record for the canvas, behind every record queued before it (for this
    // board or another); the canvas applies it on the user-interface thread. The caller
    // never waits for that thread.
    virtual void PostRecord(CanvasRecord record) = 0;
};

// The shared web view: takes the web page (22) and web scroll (23) records of any sender
// (WebPageRecord, WebScrollRecord), queued in the same way.
class IPacketWebView {
public:
    virtual ~IPacketWebView() = default;
    virtual void PostRecord(CanvasRecord record) = 0;
};

// The board container as the receive path sees it. Called on the receive worker.
class IBoardPacketTarget {
public:
    virtual ~IBoardPacketTarget() = default;
    // The canvas of the board whose id equals `boardId` exactly; null when none.
    virtual std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view boardId) = 0;
    // The shared web view; null when there is none.
    virtual std::shared_ptr<IPacketWebView> SharedWebView() = 0;
    // Records handed to the boards and the web view and not yet applied. While there are
    // many, the receive worker leaves further packets in its ring (which is bounded at
    // the entry) instead of piling them up behind a busy user-interface thread.
    virtual std::size_t PendingRecords() { return 0; }
};
