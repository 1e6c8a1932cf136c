#pragma once
// The text, screen-capture, mark and check tools hold their places in the tool
// registry here. Their own behaviour (the text editor, the capture popup, placing
// stamps) comes with the text and capture tools; until then each behaves as the base
// tool: it takes the drag and marks the board modified, and builds nothing.
#include "slatehall/engine/tools/ToolObj.h"

class CToolText : public CToolObj {
public:
    CToolText() : CToolObj(18) {}
};

class CToolScrCap : public CToolObj {
public:
    explicit CToolScrCap(int id) : CToolObj(id) {}
    // Places a finished capture (the capture tool's seventh operation).
    virtual void DrawCaptureImage(CViewBoard& view, stDRAW_DATA* record);
};

class CToolMark : public CToolObj {
public:
    CToolMark() : CToolObj(3) {}
};

class CToolCheck : public CToolObj {
public:
    CToolCheck() : CToolObj(44) {}
};
