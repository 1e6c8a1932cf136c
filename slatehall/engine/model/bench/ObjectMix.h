#pragma once
// The benchmarks' page of drawing objects as a lesson gathers them: mostly pen strokes
// and shapes, some highlighting, text and lines, a few eraser strokes. Fixed seed, so
// every benchmark that draws it draws the same page.
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/WinGdi.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace benchmix {

inline std::vector<std::unique_ptr<CDrawObj>> MixedObjects(int count, int width, int height)
{
    std::vector<std::unique_ptr<CDrawObj>> out;
    std::mt19937 random(20240607);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    static const int kShapes[] = {DRAW_RECTANGLE, DRAW_FILLED_RECTANGLE, DRAW_ELLIPSE,  DRAW_FILLED_ELLIPSE,
                                  DRAW_TRIANGLE,  DRAW_RIGHT_TRIANGLE,   DRAW_PENTAGON, DRAW_FILLED_HEXAGON,
                                  DRAW_DIAMOND,   DRAW_FILLED_DIAMOND,   DRAW_ROUND_RECTANGLE};
    static const int kLines[] = {DRAW_LINE, DRAW_ARROW_LINE, DRAW_DASHED_LINE, DRAW_AXES};
    static const wchar_t* kTexts[] = {L"x + y = 12", L"Photosynthesis", L"Question 3\n(a) 42 (b) 17", L"Good!"};
    for (int i = 0; i < count; ++i) {
        const int pick = uniform(0, 99);
        stDRAW_DATA data;
        data.lineColor = RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255));
        data.fillColor = RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255));
        data.width = uniform(2, 8);
        const int x = uniform(0, width - 200);
        const int y = uniform(0, height - 150);
        data.rect = {x + uniform(20, 200), y + uniform(20, 150), x, y};
        std::vector<POINT> stroke;
        if (pick < 45 || pick >= 98) {
            data.type = pick < 35 ? DRAW_PEN : pick < 45 ? DRAW_HIGHLIGHTER : DRAW_ERASER_PEN;
            if (data.type != DRAW_PEN)
                data.width = 20;
            if (data.type == DRAW_ERASER_PEN)
                data.lineColor = 0xFF00FF;
            POINT p{x, y};
            const int points = uniform(20, 60);
            for (int k = 0; k < points; ++k) {
                stroke.push_back(p);
                p.x = std::clamp(p.x + uniform(-2, 8), 0, width - 1);
                p.y = std::clamp(p.y + uniform(-6, 6), 0, height - 1);
            }
        } else if (pick < 78) {
            data.type = kShapes[uniform(0, std::size(kShapes) - 1)];
        } else if (pick < 88) {
            data.type = DRAW_TEXT;
            data.font.lfHeight = -uniform(14, 40);
            data.font.lfWeight = 400;
            data.text = kTexts[uniform(0, std::size(kTexts) - 1)];
            data.rect = {x, y, x, y};
        } else {
            data.type = kLines[uniform(0, std::size(kLines) - 1)];
        }
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
        if (auto* poly = dynamic_cast<CDrawPoly*>(obj.get())) {
            for (POINT p : stroke)
                poly->AddPoint(p);
            poly->RecalcBounds();
        }
        obj->AssignOwner(L"bench", i + 1);
        out.push_back(std::move(obj));
    }
    return out;
}

}  // namespace benchmix
