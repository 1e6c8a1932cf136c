#include "slatehall/engine/canvas/GeometryBoard.h"

#include "planiform/Planiform.h"
#include "platform/ui/Window.h"

namespace {

// The geometry board library behind its exports.
class CPlaniformGeometryBoard final : public IGeometryBoard {
public:
    int Init(const wchar_t* hostName, HWND parent, const RECT& rect) override
    {
        return Planiform_Init(hostName, platform::FromHandle(parent), rect);
    }
    void Release() override { Planiform_Release(); }
    void SetLanguageID(unsigned short languageId) override { Planiform_SetLanguageID(languageId); }
    void SetRoomInfo(const wchar_t* host, int port, unsigned topRoom, unsigned roomId, const wchar_t* userId) override
    {
        Planiform_SetRoomInfo(host, port, topRoom, roomId, userId);
    }
    void SetUserType(int userType) override { Planiform_SetUserType(static_cast<eGGB_UserType>(userType)); }
    int SetAuthorityMode(int mode) override
    {
        return Planiform_SetAuthorityMode(static_cast<eGGB_AuthorityMode>(mode));
    }
    int ChangeView(int view) override { return Planiform_ChangeView(static_cast<GGB_eViewActive>(view)); }
    int AddUser(const wchar_t* id, const wchar_t* name) override { return Planiform_AddUser(id, name); }
    int RemoveUser(const wchar_t* id) override { return Planiform_RemoveUser(id); }
    int ActiveUser(const wchar_t* id) override { return Planiform_ActiveUser(id); }
    void ShowUserBoardSelector(int show) override { Planiform_ShowUserBoardSelector(show); }
    void ShowGGBBoard(int show) override { Planiform_ShowGGBBoard(show); }
    void ChangedPosition() override { Planiform_ChangedPosition(); }
    void OpenGGBFile(const wchar_t* path) override { Planiform_OpenGGBFile(path); }
    void OpenEmptyGGBFile() override { Planiform_OpenEmptyGGBFile(); }
    int GetCaptureFilePath(wchar_t* buffer) override { return Planiform_GetCaptureFilePath(buffer); }
};

CPlaniformGeometryBoard g_planiform;
IGeometryBoard* g_board = &g_planiform;

}  // namespace

IGeometryBoard& GetGeometryBoard() { return *g_board; }
void SetGeometryBoard(IGeometryBoard* board) { g_board = board ? board : &g_planiform; }
