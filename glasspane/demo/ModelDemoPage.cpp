#include "glasspane/demo/ModelDemoPage.h"

#include <QPainter>

#include <cmath>
#include <memory>
#include <string>

#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"

namespace glasspane {

namespace {

constexpr int kCellWidth = 170;
constexpr int kCellHeight = 140;
constexpr int kColumns = 6;
constexpr int kRows = 5;
constexpr int kMargin = 20;

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kPalette[] = {RGB(200, 30, 30), RGB(30, 120, 200), RGB(20, 150, 60), RGB(230, 140, 0),
                                 RGB(120, 60, 170), RGB(0, 150, 150)};

// The drawing area of a cell: its rectangle above the label line.
QRect CellArea(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    return QRect(kMargin + column * kCellWidth, kMargin + row * kCellHeight, kCellWidth - 30, kCellHeight - 45);
}

class DemoPainter {
public:
    explicit DemoPainter(CDataContentsItem& page) : m_page(page) {}

    stDRAW_DATA Record(int type, RECT rect, COLORREF line, int width = 6, COLORREF fill = kBlack) const
    {
        stDRAW_DATA record(DesktopDrawPolicy());
        record.type = type;
        record.rect = rect;
        record.lineColor = line;
        record.fillColor = fill;
        record.width = width;
        return record;
    }

    // Stores an object as a tool does: numbered, drawn into the working buffer, kept.
    CDrawObj* Store(std::unique_ptr<CDrawObj> obj)
    {
        if (!obj)
            return nullptr;
        obj->AssignOwner(nullptr, -1);
        {
            QPainter dc(m_page.WorkBuffer());
            obj->Draw(dc, &m_page);
        }
        CDrawObj* kept = obj.get();
        m_page.AddObject(std::move(obj));
        return kept;
    }

    CDrawObj* Store(const stDRAW_DATA& record) { return Store(CreateDrawObject(record)); }

    // A shape dragged from the cell's top left to its bottom right, or the other way.
    CDrawObj* Shape(int cell, int type, COLORREF colour, bool upward = false)
    {
        const QRect a = CellArea(cell);
        RECT rect{a.left() + 10, a.top() + 10, a.right() - 10, a.bottom() - 10};
        if (upward)
            rect = {rect.right, rect.bottom, rect.left, rect.top};
        return Store(Record(type, rect, colour, 6, colour));
    }

    void Label(int cell, const wchar_t* text)
    {
        const QRect a = CellArea(cell);
        stDRAW_DATA record = Record(DRAW_TEXT, {a.left(), a.bottom() + 8, a.left(), a.bottom() + 8}, kBlack);
        record.font.lfHeight = -13;
        record.font.lfWeight = FW_NORMAL;
        record.text = text;
        Store(record);
    }

    // A stroke through the points, padded as the pen's release pads it.
    CDrawObj* Stroke(int type, COLORREF colour, int width, const std::vector<POINT>& points)
    {
        stDRAW_DATA record = Record(type, {points[0].x, points[0].y, points[0].x, points[0].y}, colour, width);
        auto stroke = std::make_unique<CDrawPoly>(record);
        for (const POINT& p : points)
            stroke->AddPoint(p);
        while (stroke->GetPointCount() > 3 && stroke->GetPointCount() % 3 != 1)
            stroke->AddPoint(points.back());
        stroke->RecalcBounds();
        return Store(std::move(stroke));
    }

    std::vector<POINT> Wave(int cell, int amplitude) const
    {
        const QRect a = CellArea(cell);
        std::vector<POINT> points;
        for (int x = a.left() + 8; x <= a.right() - 8; x += 6) {
            const double phase = (x - a.left()) / 18.0;
            points.push_back({x, a.center().y() + static_cast<LONG>(std::lround(amplitude * std::sin(phase)))});
        }
        return points;
    }

    // The canvas's rebuild after an undo, an erase or a move: the working buffer from the
    // saved buffer and every visible object drawn again.
    void Rebuild()
    {
        m_page.RestoreWorkBuffer();
        QPainter dc(m_page.WorkBuffer());
        m_page.DrawPageObjects(dc);
    }

    CDataContentsItem& m_page;
};

struct ShapeCell {
    int type;
    const wchar_t* label;
    bool upward;
};

constexpr ShapeCell kShapes[] = {
    {DRAW_LINE, L"line", false},
    {glasspane::DRAW_DASHED_LINE, L"dashed line", false},
    {DRAW_ARROW_LINE, L"arrow, dragged up", true},
    {DRAW_AXES, L"axes", false},
    {DRAW_RECTANGLE, L"rectangle", false},
    {DRAW_FILLED_RECTANGLE, L"filled rectangle", false},
    {DRAW_ELLIPSE, L"ellipse", false},
    {DRAW_FILLED_ELLIPSE, L"filled ellipse", false},
    {DRAW_TRIANGLE, L"triangle", false},
    {DRAW_FILLED_TRIANGLE, L"triangle, dragged up", true},
    {DRAW_RIGHT_TRIANGLE, L"right triangle", false},
    {DRAW_FILLED_RIGHT_TRIANGLE, L"filled right triangle", false},
    {DRAW_PENTAGON, L"pentagon", false},
    {DRAW_FILLED_PENTAGON, L"filled pentagon", false},
    {DRAW_HEXAGON, L"hexagon", false},
    {DRAW_FILLED_HEXAGON, L"filled hexagon", false},
    {DRAW_DIAMOND, L"diamond", false},
    {DRAW_FILLED_DIAMOND, L"filled diamond", false},
};

}  // namespace

QRect DemoArea() { return QRect(0, 0, 2 * kMargin + kColumns * kCellWidth, 2 * kMargin + kRows * kCellHeight); }

void DrawDemoPage(CDataContentsItem& page)
{
    if (!page.WorkBuffer())
        return;
    DemoPainter demo(page);
    int cell = 0;
    for (const ShapeCell& shape : kShapes) {
        demo.Shape(cell, shape.type, kPalette[cell % std::size(kPalette)], shape.upward);
        demo.Label(cell, shape.label);
        ++cell;
    }

    demo.Stroke(DRAW_PEN, RGB(200, 30, 30), 5, demo.Wave(cell, 30));
    demo.Label(cell++, L"pen (Bezier)");

    demo.Shape(cell, DRAW_FILLED_RECTANGLE, kWhite);
    demo.Stroke(DRAW_HIGHLIGHTER, RGB(255, 230, 0), 16, demo.Wave(cell, 20));
    demo.Label(cell++, L"highlighter");

    demo.Shape(cell, DRAW_FILLED_RECTANGLE, RGB(30, 120, 200));
    {
        const QRect a = CellArea(cell);
        stDRAW_DATA area = demo.Record(DRAW_ERASER_AREA, {a.left() + 40, a.top() + 25, a.right() - 40, a.bottom() - 25},
                                       kBlack, 1, kTransparentKey);
        area.outline = FALSE;
        area.filled = TRUE;
        demo.Store(area);
    }
    demo.Label(cell++, L"eraser area");

    demo.Shape(cell, DRAW_FILLED_RECTANGLE, RGB(20, 150, 60));
    demo.Stroke(DRAW_ERASER_PEN, kTransparentKey, 20, demo.Wave(cell, 25));
    demo.Label(cell++, L"eraser pen");

    {
        const QRect a = CellArea(cell);
        stDRAW_DATA text = demo.Record(DRAW_TEXT, {a.left() + 10, a.top() + 20, a.left() + 10, a.top() + 20},
                                       RGB(120, 60, 170));
        text.font.lfHeight = -28;
        text.font.lfWeight = FW_BOLD;
        text.text = L"Glasspane\ntext";
        demo.Store(text);
    }
    demo.Label(cell++, L"text");

    {
        const QRect a = CellArea(cell);
        stDRAW_DATA stamp = demo.Record(DRAW_MARK, {a.left() + 30, a.top() + 20, a.left() + 30, a.top() + 20}, kBlack);
        stamp.imagePath = L"Skins\\icon\\Marking.bmp";
        demo.Store(stamp);
    }
    demo.Label(cell++, L"stamp");

    // An erased ellipse: the erase record hides it, the cell stays empty.
    CDrawObj* erased = demo.Shape(cell, DRAW_FILLED_ELLIPSE, RGB(230, 140, 0));
    {
        stDRAW_DATA record = demo.Record(DRAW_ERASER_OBJECT, erased->GetBounds(), kBlack);
        record.targetOwner = erased->GetOwner();
        record.targetNumber = erased->GetNumber();
        record.target = erased;
        erased->SetErased(TRUE);
        demo.Store(CreateDrawObject(record));
    }
    demo.Label(cell++, L"erased object");

    // A rectangle moved right and down by its move record.
    CDrawObj* moved = demo.Shape(cell, DRAW_RECTANGLE, RGB(0, 150, 150));
    {
        const int dx = 30, dy = 10;
        moved->Offset(dx, dy);
        stDRAW_DATA record = demo.Record(DRAW_MOVE_OBJECT, moved->GetRect(), kBlack);
        record.targetOwner = moved->GetOwner();
        record.targetNumber = moved->GetNumber();
        record.target = moved;
        record.dx = dx;
        record.dy = dy;
        demo.Store(CreateDrawObject(record));
    }
    demo.Label(cell++, L"moved object");

    demo.Rebuild();
}

}  // namespace glasspane
