#pragma once
// The geometry board beside the whiteboard, as the board reaches it. The real one
// comes with the geometry board library; until a host installs it, the stand-in
// CGeometryBoardUnavailable answers "not available" and every board takes its
// non-geometry path.
#include <string>

#include "platform/Rect.h"
#include "platform/ui/WindowHandle.h"

class IGeometryBoard {
public:
    virtual ~IGeometryBoard() = default;
    virtual bool IsAvailable() const = 0;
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

// Stands in for the geometry board library while there is none: nothing is shown,
// nothing is opened, every query answers "not available" (0, no capture).
class CGeometryBoardUnavailable final : public IGeometryBoard {
public:
    bool IsAvailable() const override { return false; }
    int Init(const wchar_t*, HWND, const RECT&) override { return 0; }
    void Release() override {}
    void SetLanguageID(unsigned short) override {}
    void SetRoomInfo(const wchar_t*, int, unsigned, unsigned, const wchar_t*) override {}
    void SetUserType(int) override {}
    int SetAuthorityMode(int) override { return 0; }
    int ChangeView(int) override { return 0; }
    int AddUser(const wchar_t*, const wchar_t*) override { return 0; }
    int RemoveUser(const wchar_t*) override { return 0; }
    int ActiveUser(const wchar_t*) override { return 0; }
    void ShowUserBoardSelector(int) override {}
    void ShowGGBBoard(int) override {}
    void ChangedPosition() override {}
    void OpenGGBFile(const wchar_t*) override {}
    void OpenEmptyGGBFile() override {}
    int GetCaptureFilePath(wchar_t*) override { return 0; }
};

// The process's geometry board: the stand-in until SetGeometryBoard installs another
// (null restores the stand-in). The board does not own it.
IGeometryBoard& GetGeometryBoard();
void SetGeometryBoard(IGeometryBoard* board);
