#include "slatehall/engine/tools/StampTools.h"

#include <QPainter>

#include <memory>

#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/tools/ToolCursors.h"

// The name comes from another board: it may only name a file under the program folder.
std::wstring StampPictureFile(const std::wstring& relative) { return ProgramFolderPicture(relative); }

CToolMark::CToolMark() : CToolStamp(DRAW_MARK, L"Skins\\icon\\Marking.bmp", kCursorMark) {}
CToolCheck::CToolCheck() : CToolStamp(DRAW_CHECK, L"Skins\\icon\\Checking.bmp", kCursorCheck) {}

int CToolStamp::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, m_cursorId);
    return StartCapture(view, flags, point) ? 1 : 0;
}

int CToolStamp::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, m_cursorId);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

// Draws a stamp of the record onto the page layer, repaints its area and hands a kept
// stamp to the page: a new one takes the current user and the next number, which the
// record then holds; a received one keeps the record's.
void CToolStamp::Place(CViewBoard& view, stDRAW_DATA& record, bool newObject)
{
    if (std::unique_ptr<CDrawObj> temporary = CreateDrawObject(record)) {
        if (QImage* layer = view.Page().PageLayer()) {
            QPainter dc(layer);
            temporary->Draw(dc, &view.Page());
        }
        view.InvalidateObject(temporary.get());
    }
    std::unique_ptr<CDrawObj> kept = CreateDrawObject(record);
    if (!kept)
        return;
    if (newObject) {
        kept->AssignOwner(nullptr, -1);
        record.owner = kept->GetOwner();
        record.number = kept->GetNumber();
    } else {
        kept->AssignOwner(record.owner.c_str(), record.number);
    }
    view.AddObject(kept.release());
}

int CToolStamp::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    const POINT p = view.ClientToDoc(point);
    stDRAW_DATA record;
    SetDrawType(&record, m_id);
    record.rect = {p.x, p.y, p.x, p.y};
    record.imagePath = StampPictureFile(m_picture);
    Place(view, record, true);
    PostImagePacket(m_picture, record.owner, m_id, record.number, p.x, p.y);
    return 1;
}

void CToolStamp::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    if (!record)
        return;
    const std::wstring file = StampPictureFile(record->imagePath);
    if (file.empty())
        return;
    record->imagePath = file;
    Place(view, *record, false);
}
