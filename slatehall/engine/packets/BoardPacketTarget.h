#pragma once
// What the packet receivers need of the board container, its canvases and the shared
// web view. The receivers turn a body into a drawing record and hand it to the canvas
// window, which applies it on the user-interface thread; the container implements
// these with its boards (window messages with a bounded wait), tests with real pages.
#include <memory>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

struct stDRAW_DATA;

// Messages with which a record reaches a canvas (lParam is the record).
constexpr UINT WM_DRAWDATA = 2044;
constexpr UINT WM_OBJTOUCH = 2045;  // wParam: the action (1 undo, 2 redo)
constexpr UINT WM_SHOWRECT = 2046;  // scrolls the record's rectangle into view
// How long a receiver waits for the canvas to take one record.
constexpr DWORD kCanvasSendTimeoutMs = 1000;

// One board's canvas. Held through a shared pointer while a packet is applied, so a
// board that the user interface removes meanwhile stays valid until the packet is done.
class IPacketCanvas {
public:
    virtual ~IPacketCanvas() = default;
    // The key of the page on screen; empty while there is none.
    virtual std::wstring CurrentPageKey() const = 0;
    // Hands the record to the canvas and waits at most `timeoutMs` for it to be applied.
    // The record belongs to the caller again when this returns: a record the canvas
    // did not start on within the time is withdrawn, never used later. True when applied.
    virtual bool SendRecord(UINT message, WPARAM wParam, stDRAW_DATA& record, DWORD timeoutMs) = 0;
};

// The shared web view: takes the web page (22) and web scroll (23) records of any sender.
class IPacketWebView {
public:
    virtual ~IPacketWebView() = default;
    virtual bool SendRecord(UINT message, WPARAM wParam, stDRAW_DATA& record) = 0;
};

// The board container as the receive path sees it. Called on the receive worker.
class IBoardPacketTarget {
public:
    virtual ~IBoardPacketTarget() = default;
    // The canvas of the board whose id equals `boardId` exactly; null when none.
    virtual std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view boardId) = 0;
    // The shared web view; null when there is none.
    virtual std::shared_ptr<IPacketWebView> SharedWebView() = 0;
};
