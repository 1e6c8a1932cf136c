#pragma once
// What a canvas uses of the board container that holds it: the host's notice window,
// the layout mode, the host-supplied list area, the Flash page state, the room's content
// packets and the double click that picks a board in the grid. The board container
// implements it.
#include <string>

#include "platform/ui/WindowHandle.h"

class QWidget;

class IBoardContainer {
public:
    virtual ~IBoardContainer() = default;
    // The window that receives UM_BOARD_NOTIFY; null while the host set none.
    virtual HWND GetHostWindow() const = 0;
    // One board shown alone (true) or the grid of user boards.
    virtual bool IsSingleBoardMode() const = 0;
    // The host's list window that holds the contents lists; null when there is none.
    virtual QWidget* GetListArea() = 0;
    // A Flash page is shown (its file name) or not; the container then suspends or
    // restores the active canvas's scrolling.
    virtual void SetFlashPageShown(bool shown, const std::wstring& fileName) = 0;
    // Sends a content packet (draw type 19) to the room.
    virtual void SendContentPacket(const std::wstring& text) = 0;
    // The canvas of this board was double-clicked: in the grid, the board is shown alone.
    virtual void OnBoardDoubleClick(const std::wstring& boardId) = 0;
};
