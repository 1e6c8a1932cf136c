#pragma once
// The geometry board beside the whiteboard, as the board reaches it: the geometry
// board library (libPlaniform.so) through its exports. A test installs another board
// with SetGeometryBoard.
#include <string>

#include "platform/Rect.h"
#include "platform/ui/WindowHandle.h"

class IGeometryBoard {
public:
    virtual ~IGeometryBoard() = default;
    virtual int Init(const wchar_t* hostName, HWND parent, const RECT& rect) = 0;
    virtual void Release() = 0;
    virtual void SetLanguageID(unsigned short languageId) = 0;
    virtual void SetRoomInfo(const wchar_t* host, int port, unsigned topRoom, unsigned roomId, const wchar_t* userId) = 0;
    virtual void SetUserType(int userType) = 0;
    virtual int SetAuthorityMode(int mode) = 0;
    virtual int ChangeView(int view) = 0;
    virtual int AddUser(const wchar_t* id, const wchar_t* name) = 0;
    virtual int RemoveUser(const wchar_t* id) = 0;
    virtual int ActiveUser(const wchar_t* id) = 0;
    virtual void ShowUserBoardSelector(int show) = 0;
    virtual void ShowGGBBoard(int show) = 0;
    virtual void ChangedPosition() = 0;
    virtual void OpenGGBFile(const wchar_t* path) = 0;
    virtual void OpenEmptyGGBFile() = 0;
    // 1 with the path of the last capture in `buffer` (260 characters), else 0.
    virtual int GetCaptureFilePath(wchar_t* buffer) = 0;
};

// The process's geometry board: the geometry board library until SetGeometryBoard
// installs another (null restores the library). The board does not own it.
IGeometryBoard& GetGeometryBoard();
void SetGeometryBoard(IGeometryBoard* board);
