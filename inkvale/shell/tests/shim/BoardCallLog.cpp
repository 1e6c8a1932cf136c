#include "inkvale/shell/tests/shim/BoardCallLog.h"

#include <dlfcn.h>

#include <mutex>
#include <sstream>

#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_log;
thread_local int g_depth = 0;
std::wstring g_hwpDocFileName;

// The next definition of this very function, the library's own: found by the shim's
// symbol name, so the decorated names need not be written out.
template <typename Fn>
Fn Real(Fn self)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(self), &info) || !info.dli_sname)
        return nullptr;
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, info.dli_sname));
}

std::string Text(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; p && *p; ++p)
        out += *p < 0x80 ? static_cast<char>(*p) : '?';
    return out;
}

template <typename... Args>
void Log(const char* name, const Args&... args)
{
    if (g_depth > 0)
        return;
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    const std::lock_guard lock(g_lock);
    g_log.push_back(line.str());
}

// Marks a forwarded call so that the library's own nested calls are not logged.
struct Forwarding {
    Forwarding() { ++g_depth; }
    ~Forwarding() { --g_depth; }
};

std::string IntArg(const void* arg) { return arg ? std::to_string(*static_cast<const int*>(arg)) : "null"; }

}  // namespace

std::vector<std::string> BoardCallLog()
{
    const std::lock_guard lock(g_lock);
    return g_log;
}

void ClearBoardCallLog()
{
    const std::lock_guard lock(g_lock);
    g_log.clear();
}

void SetHwpDocFileNameAnswer(const std::wstring& path) { g_hwpDocFileName = path; }

std::vector<std::string> BoardCallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : BoardCallLog()) {
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    }
    return out;
}

#define FORWARD(fn, ...)                 \
    static const auto real = Real(&fn); \
    Forwarding forwarding;               \
    return real(__VA_ARGS__)

int SLATEHALL_Initialize(HWND boardParent, RECT* boardRect, HWND listParent, RECT* listRect, HWND third, RECT* thirdRect)
{
    Log("SLATEHALL_Initialize", boardRect ? boardRect->left : -1, boardRect ? boardRect->top : -1,
        boardRect ? boardRect->right : -1, boardRect ? boardRect->bottom : -1);
    FORWARD(SLATEHALL_Initialize, boardParent, boardRect, listParent, listRect, third, thirdRect);
}
int SLATEHALL_Finalize()
{
    Log("SLATEHALL_Finalize");
    FORWARD(SLATEHALL_Finalize);
}
void SLATEHALL_ReSizeBoard(HWND parent, RECT* rect)
{
    Log("SLATEHALL_ReSizeBoard", rect ? rect->left : -1, rect ? rect->top : -1, rect ? rect->right : -1,
        rect ? rect->bottom : -1);
    FORWARD(SLATEHALL_ReSizeBoard, parent, rect);
}
void SLATEHALL_ReSizeContentsList(HWND parent, RECT* rect)
{
    Log("SLATEHALL_ReSizeContentsList", rect ? rect->left : -1, rect ? rect->top : -1, rect ? rect->right : -1,
        rect ? rect->bottom : -1);
    FORWARD(SLATEHALL_ReSizeContentsList, parent, rect);
}
void SLATEHALL_SetMessageHandle(HWND window)
{
    Log("SLATEHALL_SetMessageHandle", window ? "window" : "null");
    FORWARD(SLATEHALL_SetMessageHandle, window);
}
void SLATEHALL_SetFileServerInfo(const wchar_t* host, int port, DWORD topRoom, DWORD roomId, const wchar_t* userId,
                                 const wchar_t* userName)
{
    Log("SLATEHALL_SetFileServerInfo", Text(host), port, topRoom, roomId, Text(userId), Text(userName));
    FORWARD(SLATEHALL_SetFileServerInfo, host, port, topRoom, roomId, userId, userName);
}
void SLATEHALL_SetOwnerID(const wchar_t* ownerId)
{
    Log("SLATEHALL_SetOwnerID", Text(ownerId));
    FORWARD(SLATEHALL_SetOwnerID, ownerId);
}
void SLATEHALL_SetFileStoragePath(const wchar_t* path)
{
    Log("SLATEHALL_SetFileStoragePath");
    FORWARD(SLATEHALL_SetFileStoragePath, path);
}
void SLATEHALL_SetProjectID(eProjectID project, eProjectID subProject)
{
    Log("SLATEHALL_SetProjectID", static_cast<int>(project), static_cast<int>(subProject));
    FORWARD(SLATEHALL_SetProjectID, project, subProject);
}
void SLATEHALL_AddStudent(const wchar_t* id, const wchar_t* name)
{
    Log("SLATEHALL_AddStudent", Text(id));
    FORWARD(SLATEHALL_AddStudent, id, name);
}
void SLATEHALL_SetUserType(eUserType type)
{
    Log("SLATEHALL_SetUserType", static_cast<int>(type));
    FORWARD(SLATEHALL_SetUserType, type);
}
void SLATEHALL_SetEstimateMode(BOOL estimate)
{
    Log("SLATEHALL_SetEstimateMode", estimate);
    FORWARD(SLATEHALL_SetEstimateMode, estimate);
}
void SLATEHALL_SetUMSServerInfo(const wchar_t* host, int port)
{
    Log("SLATEHALL_SetUMSServerInfo", Text(host), port);
    FORWARD(SLATEHALL_SetUMSServerInfo, host, port);
}
void SLATEHALL_SetUseStreamServer(BOOL use)
{
    Log("SLATEHALL_SetUseStreamServer", use);
    FORWARD(SLATEHALL_SetUseStreamServer, use);
}
int SLATEHALL_SetAuthorityMode(eAuthorityMode mode)
{
    Log("SLATEHALL_SetAuthorityMode", static_cast<int>(mode));
    FORWARD(SLATEHALL_SetAuthorityMode, mode);
}
int SLATEHALL_ChangeView(eViewActive view)
{
    Log("SLATEHALL_ChangeView", static_cast<int>(view));
    FORWARD(SLATEHALL_ChangeView, view);
}
eViewActive SLATEHALL_GetActiveView()
{
    Log("SLATEHALL_GetActiveView");
    FORWARD(SLATEHALL_GetActiveView);
}
int SLATEHALL_DocControlCommand(eDocTool command, void* arg)
{
    const bool pathArg = command == DOCTOOL_OPEN_FILE || command == DOCTOOL_OPEN_IMAGE_FILE_EDIT;
    const bool windowArg = command == DOCTOOL_SCREEN_CAPTURE || command == DOCTOOL_SCREEN_CAPTURE_ALT;
    if (windowArg)
        Log("SLATEHALL_DocControlCommand", static_cast<int>(command), arg ? "window" : "null");
    else if (pathArg)
        Log("SLATEHALL_DocControlCommand", static_cast<int>(command),
            arg ? Text(static_cast<const wchar_t*>(arg)) : std::string("null"));
    else
        Log("SLATEHALL_DocControlCommand", static_cast<int>(command), IntArg(arg));
    FORWARD(SLATEHALL_DocControlCommand, command, arg);
}
int SLATEHALL_WebControlCommand(eWebTool command, void* arg)
{
    if (command == WEBTOOL_NAVIGATE)
        Log("SLATEHALL_WebControlCommand", static_cast<int>(command),
            arg ? Text(static_cast<const wchar_t*>(arg)) : std::string("null"));
    else
        Log("SLATEHALL_WebControlCommand", static_cast<int>(command), IntArg(arg));
    FORWARD(SLATEHALL_WebControlCommand, command, arg);
}
int SLATEHALL_OptionCommand(eOption option, void* arg)
{
    Log("SLATEHALL_OptionCommand", static_cast<int>(option), IntArg(arg));
    FORWARD(SLATEHALL_OptionCommand, option, arg);
}
int SLATEHALL_GetStatusDocControl(eDocTool what, void* out)
{
    Log("SLATEHALL_GetStatusDocControl", static_cast<int>(what));
    FORWARD(SLATEHALL_GetStatusDocControl, what, out);
}
void SLATEHALL_ShowGGBBoard(BOOL show)
{
    Log("SLATEHALL_ShowGGBBoard", show);
    FORWARD(SLATEHALL_ShowGGBBoard, show);
}

int QUILLPAD_Initialize(HWND boardParent, RECT* boardRect, HWND listParent, RECT* listRect, HWND a, RECT* b)
{
    Log("QUILLPAD_Initialize");
    FORWARD(QUILLPAD_Initialize, boardParent, boardRect, listParent, listRect, a, b);
}
int QUILLPAD_SetWtringBoardType(int type)
{
    Log("QUILLPAD_SetWtringBoardType", type);
    FORWARD(QUILLPAD_SetWtringBoardType, type);
}
void QUILLPAD_SetFileServerInfo(const wchar_t* address, int port, DWORD a, DWORD b, const wchar_t* userId,
                                const wchar_t* userName)
{
    Log("QUILLPAD_SetFileServerInfo", Text(address), port, a, b, Text(userId), Text(userName));
    FORWARD(QUILLPAD_SetFileServerInfo, address, port, a, b, userId, userName);
}
void QUILLPAD_SetOwnerID(const wchar_t* ownerId)
{
    Log("QUILLPAD_SetOwnerID", Text(ownerId));
    FORWARD(QUILLPAD_SetOwnerID, ownerId);
}
void QUILLPAD_SetFileStoragePath(const wchar_t* path)
{
    Log("QUILLPAD_SetFileStoragePath");
    FORWARD(QUILLPAD_SetFileStoragePath, path);
}
void QUILLPAD_ReSizeContentsList(HWND parent, RECT* rect)
{
    Log("QUILLPAD_ReSizeContentsList", rect ? rect->left : -1, rect ? rect->top : -1, rect ? rect->right : -1,
        rect ? rect->bottom : -1);
    FORWARD(QUILLPAD_ReSizeContentsList, parent, rect);
}
int QUILLPAD_DocControlCommand(eWritingTool command, void* argument)
{
    Log("QUILLPAD_DocControlCommand", static_cast<int>(command), argument ? "arg" : "null");
    FORWARD(QUILLPAD_DocControlCommand, command, argument);
}
void QUILLPAD_SetMessageHandle(HWND window)
{
    Log("QUILLPAD_SetMessageHandle", window ? "window" : "null");
    FORWARD(QUILLPAD_SetMessageHandle, window);
}
void QUILLPAD_AddHWPToolBar(int kind)
{
    Log("QUILLPAD_AddHWPToolBar", kind);
    FORWARD(QUILLPAD_AddHWPToolBar, kind);
}
void QUILLPAD_ShowControls()
{
    Log("QUILLPAD_ShowControls");
    FORWARD(QUILLPAD_ShowControls);
}
const wchar_t* QUILLPAD_GetHWPDocFileName()
{
    Log("QUILLPAD_GetHWPDocFileName");
    if (!g_hwpDocFileName.empty())
        return g_hwpDocFileName.c_str();
    FORWARD(QUILLPAD_GetHWPDocFileName);
}
