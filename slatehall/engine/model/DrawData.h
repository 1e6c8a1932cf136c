#pragma once
// stDRAW_DATA: the board's drawing settings (current draw type, pen, fill, font,
// zoom) and, with the same layout, a drawing record that describes one object or
// event for a tool or a canvas.
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

class CToolObj;  // a drawing tool of the board (tool registry)
class CPkt;      // a board packet prototype (packet registry)
struct DrawModelPolicy;

struct stDRAW_DATA {
    stDRAW_DATA();
    // The settings of a board that runs the model with `boardPolicy` (kept by reference).
    explicit stDRAW_DATA(const DrawModelPolicy& boardPolicy);

    int type = 0;          // current draw type
    int prevType = 0;      // the type before the last change
    BOOL outline = TRUE;
    BOOL filled = FALSE;
    COLORREF lineColor = 0;
    COLORREF fillColor = 0;
    int width = 5;
    LOGFONTW font{};
    std::wstring text;         // text of a text object
    std::wstring imagePath;    // picture of a capture, mark or check; file of a content record
    std::wstring targetOwner;  // owner of the object acted on; content kind; web address
    std::wstring text2;        // page name of a content record; page text of a web scroll record
    int targetNumber = 0;      // number of the object acted on; flag of a content record
    RECT rect{0, 0, 0, 0};
    void* target = nullptr;  // the object acted on (CDrawObj*), or for a group move an int array
    const POINT* points = nullptr;
    int pointCount = 0;
    int zoom = 100;  // percent; 996 fit page, 997 fit width, 998 fit height
    std::wstring owner;
    int number = 0;
    int dx = 0;
    int dy = 0;
    CToolObj* tool = nullptr;
    CPkt* packet = nullptr;
    CPkt* scrollPacket = nullptr;
    CPkt* zoomPacket = nullptr;
    // The board these settings are for (DrawModelPolicy.h); the whiteboard's by default.
    // Objects made from the record take it.
    const DrawModelPolicy* policy;
};

// How the settings record reaches the board's tool and packet registries. The board
// library installs its registries here; without them every type has no tool and no
// packet prototype, which is what a board without packets (the desktop board) wants.
struct DrawTypeRegistry {
    CToolObj* (*findTool)(int type) = nullptr;
    CPkt* (*findPacket)(int type) = nullptr;
    void (*deactivateTool)(CToolObj* tool) = nullptr;
};
void SetDrawTypeRegistry(const DrawTypeRegistry& registry);

// The shared settings record of every user board's canvas (flag 0) or of the shared
// page viewer's canvas (nonzero flag), created on first request.
stDRAW_DATA* GetViewDrawData(int viewerFlag);
// Deletes both shared records (board container destruction); the next request makes new ones.
void DeleteViewDrawData();

// Makes `type` the current draw type: previous type, filled flag, tool and packet
// follow, and a tool that stops being current is deactivated. The tool comes from the
// registry of the record's policy, else from the module's.
void SetDrawType(stDRAW_DATA* data, int type);

// The host's query for the selected tool: the eDocTool command of the current type
// (the type before a screen capture). 1 when mapped; the line tool also gives its width.
int DrawTypeToDocTool(const stDRAW_DATA* data, int& docTool, int* width);

// Status commands 24 (colour), 25 (width) and 26 (zoom): 1 with the value, else 0.
int GetDrawStatus(int command, const stDRAW_DATA* data, int& value);
