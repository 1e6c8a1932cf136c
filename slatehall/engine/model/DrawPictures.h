#pragma once
// The picture objects: placed screen and geometry captures (CDrawScrCap) and the two
// stamps (CDrawMark, CDrawCheck). Each holds only the picture's file path and reads
// the file again whenever it is drawn, so a replaced file shows at the next redraw.
#include <string>

#include "slatehall/engine/model/DrawObj.h"

class QImage;

class CDrawPicture : public CDrawObj {
public:
    const std::wstring& GetImagePath() const { return m_imagePath; }

protected:
    // Takes the path and sizes the rect to the picture (0 x 0 when it cannot be read).
    explicit CDrawPicture(const stDRAW_DATA& data);
    // Reads the picture and sizes the rect to it; a null image when the file is missing.
    QImage LoadAndPlace();

    std::wstring m_imagePath;
};

class CDrawScrCap : public CDrawPicture {
public:
    explicit CDrawScrCap(const stDRAW_DATA& data) : CDrawPicture(data) {}
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
};

// A stamp: its magenta background does not show.
class CDrawMark : public CDrawPicture {
public:
    explicit CDrawMark(const stDRAW_DATA& data) : CDrawPicture(data) {}
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
};

// The check stamp: drawn 9 units left of and 18 units above its rect's first corner.
class CDrawCheck : public CDrawPicture {
public:
    explicit CDrawCheck(const stDRAW_DATA& data) : CDrawPicture(data) {}
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
};
