#pragma once
// A board canvas with the tools and the packet registry installed, an 800 x 600 client
// on a whiteboard page, and the packets the outgoing hook takes recorded. Input goes
// through real Qt mouse events sent to the canvas's viewport.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>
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
#include "slatehall/engine/canvas/tests/RecordDelivery.h"
#include "slatehall/engine/tools/tests/CanvasTestKit.h"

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
        canvas = MakeTestCanvas(container, L"user-1", L"User One");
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

    QPoint Client(POINT page) { return ClientPointOf(*canvas, page); }
    void Mouse(QEvent::Type type, POINT page, Qt::MouseButton button, Qt::MouseButtons held)
    {
        SendMouse(*canvas, type, page, button, held);
    }
    void Press(POINT p) { PressAt(*canvas, p); }
    void Move(POINT p) { MoveTo(*canvas, p); }
    void Release(POINT p)
    {
        ReleaseAt(*canvas, p);
        DeliverQueuedPackets();
    }
    // The sender holds a pen stroke's later chunks back for the chunk pause; they reach
    // `sent` from its timer, once the event loop runs.
    void DeliverQueuedPackets()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (OutgoingPacketsWaiting() > 0 && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void Drag(POINT from, POINT to, int steps = 5)
    {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            Move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Release(to);
    }

    CObjectDrawing& Drawing() { return *canvas->Page().Drawing(); }
    // A peer's body handed to the canvas through its type's packet prototype (authority
    // 1: no scrolling into view), as the receive path does; returns once it is applied.
    void Receive(int type, const boardpkt::Bytes& body)
    {
        FindPacketPrototype(type)->Receive(canvas->PacketPort().get(), body, 1);
        ASSERT_TRUE(DeliverRecords(*canvas)) << type;
    }

    CDrawObj* Shape(RECT rect, int number, const wchar_t* owner = L"teacher")
    {
        return AddFinishedShape(*canvas, rect, number, owner);
    }
    std::vector<SentPacket> Sent(int type)
    {
        DeliverQueuedPackets();
        return PacketsOfType(sent, type);
    }

    TestBoardContainer container;
    std::unique_ptr<CViewBoard> canvas;
    std::vector<SentPacket> sent;
};
