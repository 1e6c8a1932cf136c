#pragma once
// Shared pieces of the desktop board's model tests: records for the desktop board,
// pixel reads and a whiteboard page with its buffers in the module's registries.
#include <QImage>

#include <string>

#include "glasspane/model/DeskDrawTypes.h"
#include "platform/WinGdi.h"
#include "slatehall/engine/model/DrawData.h"

namespace glasspane {
class CDataContentsItem;
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = 0x000000;

// A desktop-board record of `type` over rect (press corner first) with the given pen.
stDRAW_DATA DeskRecord(int type, RECT rect, COLORREF line = kRed, int width = 6, COLORREF fill = kBlue);

COLORREF PixelAt(const QImage& image, int x, int y);
// True when every channel is within `tolerance` of the colour.
bool PixelNear(const QImage& image, int x, int y, COLORREF colour, int tolerance = 40);
bool IsMasking(const QImage& image, int x, int y);

// A new whiteboard page of a fresh desktop board with its three buffers; the data views
// and page drawings of the module are emptied when the fixture goes.
class DeskPage {
public:
    DeskPage();
    ~DeskPage();
    DeskPage(const DeskPage&) = delete;
    DeskPage& operator=(const DeskPage&) = delete;
    glasspane::CDataContentsItem& operator*() const { return *m_page; }
    glasspane::CDataContentsItem* operator->() const { return m_page; }

private:
    glasspane::CDataContentsItem* m_page = nullptr;
};

std::string Describe(const RECT& r);
