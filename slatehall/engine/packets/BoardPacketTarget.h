#pragma once
// What the packet receivers need of the board container, its canvases and the shared
// web view. The receivers turn a body into a typed record (CanvasRecords.h) and hand it
// to the canvas window, which applies it on the user-interface thread; the container
// implements these with its boards (queued window messages), tests with real pages.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/CanvasRecords.h"

// Posted to the window that owns a record queue: hand the records waiting there on.
constexpr UINT WM_DELIVERRECORDS = 2047;
// A typed record reaches its window (lParam a const TypedRecord*).
constexpr UINT WM_TYPEDRECORD = 2048;

// One record on its way to a canvas or the web view, with the window that takes it.
struct CanvasRecord {
    HWND target;  // set by the port the record goes through
    TypedRecord typed;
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
