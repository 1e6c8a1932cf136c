#pragma once
// A geometry board for tests: it answers every call as done; a test overrides what
// it watches or reports.
#include "slatehall/engine/canvas/GeometryBoard.h"

class GeometryBoardDouble : public IGeometryBoard {
public:
    int Init(const wchar_t*, HWND, const RECT&) override { return 1; }
    void Release() override {}
    void SetLanguageID(unsigned short) override {}
    void SetRoomInfo(const wchar_t*, int, unsigned, unsigned, const wchar_t*) override {}
    void SetUserType(int) override {}
    int SetAuthorityMode(int) override { return 1; }
    int ChangeView(int) override { return 1; }
    int AddUser(const wchar_t*, const wchar_t*) override { return 1; }
    int RemoveUser(const wchar_t*) override { return 1; }
    int ActiveUser(const wchar_t*) override { return 1; }
    void ShowUserBoardSelector(int) override {}
    void ShowGGBBoard(int) override {}
    void ChangedPosition() override {}
    void OpenGGBFile(const wchar_t*) override {}
    void OpenEmptyGGBFile() override {}
    int GetCaptureFilePath(wchar_t*) override { return 0; }
};
