#pragma once
// The picture objects: placed screen and geometry captures (CDrawScrCap) and the two
// stamps (CDrawMark, CDrawCheck). Each holds only the picture's file path and reads
// the file again whenever it is drawn, so a replaced file shows at the next redraw.
#include <string>

#include "slatehall/engine/model/DrawObj.h"

class QImage;

// The file of a picture named by a path relative to the program folder, found without
// regard to letter case; empty for a path that would lead out of the folder.
std::wstring ProgramFolderPicture(const std::wstring& relative);

class CDrawPicture : public CDrawObj {
public:
    const std::wstring& GetImagePath() const { return m_imagePath; }

protected:
    CDrawPicture() = default;  // no picture, as a load starts from
    // Takes the path and sizes the rect to the picture (0 x 0 when it cannot be read).
    explicit CDrawPicture(const stDRAW_DATA& data);
    // Reads the picture and sizes the rect to it; a null image when the file is missing.
    QImage LoadAndPlace();
    // The picture's file: the image path, or on a board whose stamps name their picture
    // under the program folder, that file.
    std::wstring PictureFile() const;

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
    CDrawMark() = default;
    explicit CDrawMark(const stDRAW_DATA& data) : CDrawPicture(data) {}
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
    const CRuntimeClass* GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;
};

// The check stamp: drawn 9 units left of and 18 units above its rect's first corner.
class CDrawCheck : public CDrawPicture {
public:
    explicit CDrawCheck(const stDRAW_DATA& data) : CDrawPicture(data) {}
    void Draw(QPainter& dc, const IDrawCanvas* canvas) override;
};
