#include "slatehall/engine/canvas/ViewBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

#include "platform/Format.h"
#include "platform/MulDiv.h"
#include "platform/PathText.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/CanvasInputLink.h"
#include "slatehall/engine/canvas/CanvasPacketPort.h"
#include "slatehall/engine/canvas/CanvasMessages.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/RecordMailbox.h"
#include "slatehall/engine/canvas/WndBoardName.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/canvas/CanvasHooks.h"

// Applying the typed records that reach the canvas through its record queue.
LRESULT CViewBoard::OnTypedRecord(const TypedRecord& record)
{
    std::visit([this](const auto& body) { ApplyTypedRecord(body); }, record);
    return 1;
}

void CViewBoard::ApplyTypedRecord(const ZoomRecord& record)
{
    if (m_drawData)
        m_drawData->zoom = record.zoom;
    m_zoomCache.Clear();
    InvalidateAll();
    PostNotify(BOARD_NOTIFY_ZOOM, record.zoom);
}

void CViewBoard::ApplyTypedRecord(const PointerModeRecord& record)
{
    PostNotify(BOARD_NOTIFY_POINTER_MODE, record.mode);
}

void CViewBoard::ApplyTypedRecord(const ContentRecord& record)
{
    if (record.flag == 2 && GetContentsList()) {
        const std::wstring file(platform::FileNameOf(std::wstring_view(record.fileName)));
        if (m_fileServer)
            m_fileServer->DropQueuedDownloads(file);
        {
            // The downloads' last events are delivered before the file goes: a nested
            // wait, so that no close tears this board down under it.
            const platform::NestedWaitScope waiting;
            QCoreApplication::processEvents();
        }
        QThread::msleep(InstalledCanvasHooks().contentDeleteWaitMs);
        GetContentsList()->DeleteContent(record.fileName.c_str(), FALSE);
    } else if ((record.flag == 0 || record.flag == 1) && m_fileServer) {
        m_fileServer->ReceivedContent(record.kind, record.pageName, record.fileName, record.flag);
    }
}

// A scroll bar without a range stays at its start.
void CViewBoard::ApplyTypedRecord(const ScrollRecord& record)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum() <= 0 ? 0 : record.x);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum() <= 0 ? 0 : record.y);
    m_lastScroll = ScrollPosition();
}

// The pointer tool shows a peer's pointer where one is installed; otherwise the canvas
// centres its own dot on the position (a viewer canvas shows none).
void CViewBoard::ApplyTypedRecord(const PointerRecord& record)
{
    const POINT position{record.x, record.y};
    if (InstalledCanvasHooks().pointerApplier) {
        InstalledCanvasHooks().pointerApplier(*this, position);
        return;
    }
    if (m_viewer)
        return;
    if (position.x == boardpkt::kStrokeEndMark && position.y == boardpkt::kStrokeEndMark) {
        if (m_pointer)
            m_pointer->hide();
        return;
    }
    CWndPointer* pointer = EnsurePointerWindow();
    const POINT at = DocToClient(position);
    pointer->move(at.x - pointer->width() / 2, at.y - pointer->height() / 2);
    pointer->show();
    pointer->raise();
}

// The drawing tool of the record's type takes it where the tools are installed (it
// merges stroke chunks, fetches pictures); otherwise the canvas places it.
void CViewBoard::StoreReceivedObject(stDRAW_DATA record)
{
    if (record.tool && InstalledCanvasHooks().applier)
        InstalledCanvasHooks().applier(*this, record);
    else
        ApplyReceivedRecord(record);
}

void CViewBoard::ApplyTypedRecord(const ShapeRecord& record) { StoreReceivedObject(StoredRecord(record)); }
void CViewBoard::ApplyTypedRecord(const StrokeRecord& record) { StoreReceivedObject(StoredRecord(record)); }
void CViewBoard::ApplyTypedRecord(const TextRecord& record) { StoreReceivedObject(StoredRecord(record)); }
void CViewBoard::ApplyTypedRecord(const PictureRecord& record) { StoreReceivedObject(StoredRecord(record)); }
void CViewBoard::ApplyTypedRecord(const GroupMoveRecord& record) { StoreReceivedObject(StoredRecord(record)); }

void CViewBoard::ApplyReceivedRecord(stDRAW_DATA& record)
{
    if (m_viewer)
        return;
    CObjectDrawing* drawing = m_page.Drawing();
    if (!drawing)
        return;
    if (record.type == DRAW_CLEAR_PAGE) {
        drawing->ClearPage();
        SetModified();
        RebuildPageLayer(nullptr);
        return;
    }
    if (record.type == DRAW_MOVE_GROUP) {
        // The numbers belong to the receiver: each moved object is found and kept here.
        const int* numbers = static_cast<const int*>(record.target);
        auto group = std::make_unique<CDrawMoveObjGroup>(record);
        for (int i = 0; numbers && i < record.pointCount; ++i) {
            CDrawObj* target = drawing->FindObject(record.targetOwner.c_str(), numbers[i]);
            if (!target)
                continue;
            stDRAW_DATA move;
            move.type = DRAW_MOVE_OBJECT;
            move.targetOwner = record.targetOwner;
            move.targetNumber = numbers[i];
            move.target = target;
            move.dx = record.dx;
            move.dy = record.dy;
            target->Offset(record.dx, record.dy);
            group->AddMove(std::make_unique<CDrawMoveObj>(move));
        }
        record.target = nullptr;
        group->AssignOwner(record.owner.c_str(), record.number);
        m_page.AddObject(group.release());
        SetModified();
        RebuildPageLayer(nullptr);
        return;
    }
    CDrawObj* target = nullptr;
    if (record.type == DRAW_ERASER_OBJECT || record.type == DRAW_MOVE_OBJECT) {
        target = drawing->FindObject(record.targetOwner.c_str(), record.targetNumber);
        if (!target)
            return;
        record.target = target;
    }
    std::unique_ptr<CDrawObj> obj = CreateDrawObject(record);
    record.target = nullptr;
    if (!obj)
        return;
    if (auto* poly = dynamic_cast<CDrawPoly*>(obj.get())) {
        for (int i = 0; record.points && i < record.pointCount; ++i) {
            if (record.points[i].x != boardpkt::kStrokeEndMark)  // a stroke's end point
                poly->AddPoint(record.points[i]);
        }
        poly->RecalcBounds();
    }
    obj->AssignOwner(record.owner.c_str(), record.number);
    CDrawObj* added = obj.release();
    if (target) {
        if (record.type == DRAW_ERASER_OBJECT)
            target->SetErased(TRUE);
        else
            target->Offset(record.dx, record.dy);
        m_page.AddObject(added);
        SetModified();
        RebuildPageLayer(nullptr);
        return;
    }
    // A layer waiting for its replay gets the object with the others.
    if (QImage* layer = m_page.PageLayer(); layer && !m_page.IsReplayPending()) {
        QPainter dc(layer);
        added->Draw(dc, &m_page);
    }
    m_page.AddObject(added);
    SetModified();
    m_zoomCache.Clear();
    InvalidateAll();
}

// Erase and move store an object of their own; undo and redo hide or show the object
// the record names, by its owner and number.
void CViewBoard::ApplyTypedRecord(const ObjectTouchRecord& record)
{
    if (record.StoresObject()) {
        StoreReceivedObject(StoredRecord(record));
        return;
    }
    if (!m_page.Drawing())
        return;
    const boardpkt::ObjTouchBody& touch = record.body;
    CDrawObj* obj = nullptr;
    if (touch.action == boardpkt::kTouchUndo)
        obj = m_page.UndoObject(touch.targetOwner.c_str(), touch.targetNumber);
    else if (touch.action == boardpkt::kTouchRedo)
        obj = m_page.RedoObject(touch.targetOwner.c_str(), touch.targetNumber);
    if (obj) {
        const bool move = obj->GetKind() == DRAW_MOVE_OBJECT || obj->GetKind() == DRAW_MOVE_GROUP;
        RebuildPageLayer(move ? nullptr : obj);
    }
}

// Scrolls by the least that brings the rectangle into view; one already in view
// changes nothing.
void CViewBoard::ApplyTypedRecord(const ShowRectRecord& record)
{
    PrepareMapping();
    const QSize client = viewport()->size();
    const RECT view = ClientToDocRect({0, 0, client.width(), client.height()});
    RECT r = NormalizeRect(record.rect);
    r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    // The differences are in page units; the scroll position is in screen pixels.
    const auto toScreen = [this](int pageUnits) { return platform::MulDiv(pageUnits, m_mapping.zoom, 100); };
    int sx = m_lastScroll.x;
    int sy = m_lastScroll.y;
    bool moved = false;
    if (r.left < view.left) {
        sx = std::max(0, sx + toScreen(r.left - view.left));
        moved = true;
    } else if (r.right > view.right) {
        sx += toScreen(r.right - view.right);
        moved = true;
    }
    if (r.top < view.top) {
        sy = std::max(0, sy + toScreen(r.top - view.top));
    } else if (r.bottom > view.bottom) {
        sy += toScreen(r.bottom - view.bottom);
    } else if (!moved) {
        return;
    }
    ApplyTypedRecord(ScrollRecord{sx, sy});
}
