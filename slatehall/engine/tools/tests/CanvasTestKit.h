#pragma once
// Pieces for tests of a board canvas with the tools: a single-board container that asks
// nothing of its host, the packets the outgoing hook takes, an 800 x 600 canvas on a
// whiteboard page, real Qt mouse input at page points, and a finished shape as a tool
// leaves it.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"

class TestBoardContainer : public IBoardContainer {
public:
    HWND GetHostWindow() const override { return HWND(); }
    bool IsSingleBoardMode() const override { return true; }
    QWidget* GetListArea() override { return nullptr; }
    void SetFlashPageShown(bool, const std::wstring&) override {}
    void SendContentPacket(const std::wstring&) override {}
    void OnBoardDoubleClick(const std::wstring&) override {}
};

struct SentPacket {
    int type;
    boardpkt::Bytes body;
};

inline std::vector<SentPacket> PacketsOfType(const std::vector<SentPacket>& sent, int type)
{
    std::vector<SentPacket> out;
    for (const SentPacket& p : sent)
        if (p.type == type)
            out.push_back(p);
    return out;
}

// An 800 x 600 canvas on its default whiteboard page, shown.
inline std::unique_ptr<CViewBoard> MakeTestCanvas(IBoardContainer& container, const wchar_t* id,
                                                  const wchar_t* name)
{
    auto view = std::make_unique<CViewBoard>();
    view->resize(800, 600);
    view->OnInitialUpdate();
    view->CreateDefaultWhiteboard(FALSE, &container, id, name, new CDlgContentsList(FALSE, view.get(), view.get()));
    view->show();
    QApplication::processEvents();
    return view;
}

// Page point -> client point of the viewport.
inline QPoint ClientPointOf(CViewBoard& canvas, POINT page)
{
    const POINT c = canvas.DocToClient(page);
    return QPoint(c.x, c.y);
}

inline void SendMouse(CViewBoard& canvas, QEvent::Type type, POINT page, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    const QPoint at = ClientPointOf(canvas, page);
    QMouseEvent event(type, QPointF(at), canvas.viewport()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(canvas.viewport(), &event);
}
inline void PressAt(CViewBoard& canvas, POINT p)
{
    SendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void MoveTo(CViewBoard& canvas, POINT p) { SendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void ReleaseAt(CViewBoard& canvas, POINT p)
{
    SendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// A finished filled rectangle drawn by `owner` with a fixed number: drawn on the page
// layer and handed to the page, as a tool leaves it.
inline CDrawObj* AddFinishedShape(CViewBoard& canvas, RECT rect, int number, const wchar_t* owner = L"teacher")
{
    stDRAW_DATA data;
    data.type = DRAW_FILLED_RECTANGLE;
    data.rect = rect;
    data.lineColor = data.fillColor = RGB(200, 0, 0);
    data.width = 1;
    std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
    obj->AssignOwner(owner, number);
    QPainter dc(canvas.Page().PageLayer());
    obj->Draw(dc, &canvas.Page());
    dc.end();
    CDrawObj* raw = obj.release();
    canvas.AddObject(raw);
    return raw;
}
