#pragma once
// A board canvas with the tools and the packet registry installed, an 800 x 600 client
// on a whiteboard page, and the packets the outgoing hook takes recorded. Input goes
// through real Qt mouse events sent to the canvas's viewport.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <vector>

#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/StrokeTools.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

class ToolsTestContainer : public IBoardContainer {
public:
    HWND GetHostWindow() const override { return HWND(); }
    bool IsSingleBoardMode() const override { return true; }
    QWidget* GetListArea() override { return nullptr; }
    void SetFlashPageShown(bool, const std::wstring&) override {}
    void SendContentPacket(const std::wstring&) override {}
};

struct SentPacket {
    int type;
    boardpkt::Bytes body;
};

class ToolsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1033);
        InitSkinResources();
        ResetBoardSettings();
        SetCurrentOwnerId(L"teacher");
        InstallBoardTools();
        SetDrawTypeRegistry(BoardDrawTypeRegistry());
        // The outgoing hook takes packets only while a board container exists.
        SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"user-1"); }, [] { return std::wstring(); }});
        SetOutgoingPacketObserver([this](int type, const std::wstring&, boardpkt::ByteView body) {
            sent.push_back({type, boardpkt::Bytes(body.begin(), body.end())});
        });
        canvas = std::make_unique<CViewBoard>();
        canvas->resize(800, 600);
        canvas->OnInitialUpdate();
        canvas->CreateDefaultWhiteboard(FALSE, &container, L"user-1", L"User One");
        canvas->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        for (CToolObj* tool : ToolRegistry())
            if (tool->IsCapturing())
                tool->OnLButtonUp(*canvas, 0, {0, 0});
        SetOutgoingPacketObserver(nullptr);
        SetBoardPacketHost({});
        canvas.reset();
        ClearPageDrawings();
        DeleteViewDrawData();
        ResetBoardSettings();
        SetActiveCanvasProvider(nullptr);
        SetDropOpener(nullptr);
        SetPageMenuRunner(nullptr);
    }

    void Use(int type) { SetDrawType(canvas->GetDrawData(), type); }

    // Page point -> client point of the viewport.
    QPoint Client(POINT page)
    {
        const POINT c = canvas->DocToClient(page);
        return QPoint(c.x, c.y);
    }
    void Mouse(QEvent::Type type, POINT page, Qt::MouseButton button, Qt::MouseButtons held)
    {
        const QPoint at = Client(page);
        QMouseEvent event(type, QPointF(at), canvas->viewport()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
    void Press(POINT p) { Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void Move(POINT p) { Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void Release(POINT p) { Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void Drag(POINT from, POINT to, int steps = 5)
    {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Release(to);
    }

    CObjectDrawing& Drawing() { return *canvas->Page().Drawing(); }

    // A finished filled rectangle drawn by `owner` with a fixed number, as a tool leaves it.
    CDrawObj* Shape(RECT rect, int number, const wchar_t* owner = L"teacher")
    {
        stDRAW_DATA data;
        data.type = DRAW_FILLED_RECTANGLE;
        data.rect = rect;
        data.lineColor = data.fillColor = RGB(200, 0, 0);
        data.width = 1;
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
        obj->AssignOwner(owner, number);
        QPainter dc(canvas->Page().PageLayer());
        obj->Draw(dc, &canvas->Page());
        dc.end();
        CDrawObj* raw = obj.release();
        canvas->AddObject(raw);
        return raw;
    }

    std::vector<SentPacket> Sent(int type) const
    {
        std::vector<SentPacket> out;
        for (const SentPacket& p : sent)
            if (p.type == type)
                out.push_back(p);
        return out;
    }

    ToolsTestContainer container;
    std::unique_ptr<CViewBoard> canvas;
    std::vector<SentPacket> sent;
};
