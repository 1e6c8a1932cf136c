#pragma once
// The stamps: a mark (ring) and a check placed with a click. Their pictures are
// bitmaps under the program folder; a stamp from another board is drawn from this
// installation's own pictures.
#include <string>

#include "slatehall/engine/tools/ToolObj.h"

class CToolStamp : public CToolObj {
public:
    CToolStamp(int id, const wchar_t* picture, int cursorId) : CToolObj(id), m_picture(picture), m_cursorId(cursorId) {}

    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;

    // The relative picture path as it travels ("Skins\icon\Marking.bmp").
    const wchar_t* PicturePath() const { return m_picture; }

private:
    void Place(CViewBoard& view, stDRAW_DATA& record, bool newObject);

    const wchar_t* m_picture;
    int m_cursorId;
};

class CToolMark : public CToolStamp {
public:
    CToolMark();
};

class CToolCheck : public CToolStamp {
public:
    CToolCheck();
};

// The local file of a stamp picture named relative to the program folder (letter case
// as on disk); empty for a path that would leave the program folder.
std::wstring StampPictureFile(const std::wstring& relative);
