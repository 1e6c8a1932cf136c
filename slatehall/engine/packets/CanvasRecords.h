#pragma once
// The records the packet receivers hand to a canvas or to the shared web view: one
// typed body per kind. What the model stores (shapes, strokes, texts, pictures,
// erasures, moves) becomes the model's drawing record only where the canvas stores it:
// StoredRecord builds that record from the typed body, at that point.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/WinTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"

// Zoom (17): a percentage, or one of the fit values resolved at the next paint.
struct ZoomRecord {
    std::int32_t zoom = 0;
    bool operator==(const ZoomRecord&) const = default;
};
// Pointer mode (20): handed on to the host.
struct PointerModeRecord {
    std::int32_t mode = 0;
    bool operator==(const PointerModeRecord&) const = default;
};
// Web page (22): the address a peer opened in the shared web view.
struct WebPageRecord {
    std::wstring address;
    bool operator==(const WebPageRecord&) const = default;
};
// Web scroll (23): the shared web view's scroll offset, and the page text it came with.
using WebScrollRecord = boardpkt::WebScrollBody;
// Content (19): a content page added (flag 0), added and shown (1) or deleted (2).
using ContentRecord = boardpkt::ContentText;

// Scroll (16): the page position a peer's canvas scrolled to.
struct ScrollRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScrollRecord&) const = default;
};
// Pointer (24): where a peer's pointer is; the stroke end mark in both coordinates (a
// released button) hides it.
struct PointerRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PointerRecord&) const = default;
};
// A rectangle of the page to scroll into view: goes ahead of a local record whose
// authority asks for it.
struct ShowRectRecord {
    RECT rect{0, 0, 0, 0};
    bool operator==(const ShowRectRecord&) const = default;
};

// Object records. `type` is the draw type the body arrived as.
// A rectangle body: a shape, the area eraser or clear page.
struct ShapeRecord {
    int type = 0;
    boardpkt::RectBody body;
    bool operator==(const ShapeRecord&) const = default;
};
// One chunk of a stroke (pen, highlighter, eraser pen).
struct StrokeRecord {
    int type = 0;
    boardpkt::StrokeBody body;
    bool operator==(const StrokeRecord&) const = default;
};
// A text object.
struct TextRecord {
    boardpkt::TextBody body;
    // Fonts compare by their bytes on the wire: LOGFONTW has no comparison of its own.
    bool operator==(const TextRecord& other) const;
};
// A picture: a capture, a mark or a check.
struct PictureRecord {
    int type = 0;
    boardpkt::ImageBody body;
    bool operator==(const PictureRecord&) const = default;
};
// Undo, redo, erase or move of one object.
struct ObjectTouchRecord {
    int type = 0;
    boardpkt::ObjTouchBody body;
    // Erase and move store an object of their own; every other action acts on the
    // page's history (undo, redo; any other action there does nothing).
    bool StoresObject() const
    {
        return body.action == boardpkt::kTouchErase || body.action == boardpkt::kTouchMove;
    }
    bool operator==(const ObjectTouchRecord&) const = default;
};
// A group move: objects of one owner moved by one offset.
struct GroupMoveRecord {
    boardpkt::GroupMoveBody body;
    bool operator==(const GroupMoveRecord&) const = default;
};

// A typed record; std::monostate is none (a canvas takes it and does nothing).
using TypedRecord = std::variant<std::monostate, ZoomRecord, PointerModeRecord, ContentRecord, WebPageRecord,
                                 WebScrollRecord, ScrollRecord, PointerRecord, ShowRectRecord, ShapeRecord,
                                 StrokeRecord, TextRecord, PictureRecord, ObjectTouchRecord, GroupMoveRecord>;

// The model's drawing record of an object record, as the page stores it: the draw type
// with the settings record's defaults, then the body's fields. The stroke's points and
// the group move's target numbers stay in the typed record, which the drawing record
// points at (for reading only): it is valid while the typed record lives and is not
// changed.
stDRAW_DATA StoredRecord(const ShapeRecord& record);
stDRAW_DATA StoredRecord(const StrokeRecord& record);
stDRAW_DATA StoredRecord(const TextRecord& record);
stDRAW_DATA StoredRecord(const PictureRecord& record);
stDRAW_DATA StoredRecord(const ObjectTouchRecord& record);
stDRAW_DATA StoredRecord(const GroupMoveRecord& record);
