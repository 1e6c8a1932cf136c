#pragma once
// A desktop board made through the library's exports over an 800 x 600 rectangle of a
// shown host window, with its local data in a private folder; real Qt mouse input at
// page points of its canvas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "glasspane/Glasspane.h"
#include "glasspane/GlasspaneModule.h"
#include "glasspane/board/ViewBoard.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/model/DrawObj.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "glasspane/tests/PrivateLocalData.h"

// The pen the tests draw with (a COLORREF: 0x00BBGGRR).
inline constexpr COLORREF kPenRed = 0x0000FF;

class DeskBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARSK_LOCAL_APPDATA", (m_folder / "local").c_str(), 1);
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 700);
        m_host->show();
        ASSERT_EQ(Glasspane_Create(platform::HandleOf(m_host.get()), RECT{0, 0, 800, 600}), 1);
        ASSERT_EQ(Glasspane_Start(), 1);
        m_canvas = glasspane::ActiveBoardCanvas();
        ASSERT_NE(m_canvas, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return m_canvas->isVisible() && m_canvas->width() == 800; }));
        Glasspane_SetColor(kPenRed);
    }

    void TearDown() override
    {
        Glasspane_Delete();
        m_host.reset();
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    glasspane::CViewBoard& Canvas() { return *m_canvas; }
    CObjectDrawing& Drawing() { return *m_canvas->PageDrawing(); }
    stDRAW_DATA& Settings() { return *m_canvas->GetDrawData(); }
    std::size_t ObjectCount() { return m_canvas->PageDrawing()->GetCount(); }

    QPoint ClientAt(POINT page)
    {
        const POINT c = m_canvas->DocToClient(page);
        return QPoint(c.x, c.y);
    }
    void SendMouse(QEvent::Type type, QPoint client, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(client), m_canvas->mapToGlobal(QPointF(client)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &event);
    }
    void PressAt(POINT page) { SendMouse(QEvent::MouseButtonPress, ClientAt(page), Qt::LeftButton, Qt::LeftButton); }
    void MoveTo(POINT page) { SendMouse(QEvent::MouseMove, ClientAt(page), Qt::NoButton, Qt::LeftButton); }
    void ReleaseAt(POINT page)
    {
        SendMouse(QEvent::MouseButtonRelease, ClientAt(page), Qt::LeftButton, Qt::NoButton);
    }
    void Drag(POINT from, POINT to)
    {
        PressAt(from);
        MoveTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
        MoveTo(to);
        ReleaseAt(to);
    }

    TestFolder m_folder;
    std::unique_ptr<QWidget> m_host;
    glasspane::CViewBoard* m_canvas = nullptr;
};
