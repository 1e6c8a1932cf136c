#include "quillpad/Quillpad.h"

#include <memory>

#include "hwp/sheetwell/Sheetwell.h"
#include "platform/ui/Window.h"
#include "quillpad/DlgBoardContainer.h"
#include "quillpad/QuillpadSkin.h"
#include "uikit/SkinTables.h"

namespace {


// The library's application object: its skin tables are taken when the library is
// loaded; the pictures and the font face are read once a Qt application exists, on
// the first initialisation (a host that links the library makes its application only
// after loading it). The tables are released when the library unloads.
class CQuillpadApp {
public:
    CQuillpadApp() { InitSkinTables(QuillpadSkinTables()); }
    ~CQuillpadApp() { ReleaseSkinTables(); }
    CQuillpadApp(const CQuillpadApp&) = delete;
    CQuillpadApp& operator=(const CQuillpadApp&) = delete;

    void InitInstance()
    {
        if (m_started)
            return;
        m_started = true;
        ChangeSkinLanguage(0);
        InitSkinResources();
    }

private:
    bool m_started = false;
};

CQuillpadApp theApp;

std::unique_ptr<CDlgBoardContainer>& Container()
{
    static std::unique_ptr<CDlgBoardContainer> container;
    return container;
}

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

bool HwpMode() { return Quillpad().boardType == kBoardTypeHwp; }

}  // namespace

CDlgBoardContainer* TheBoardContainer() { return Container().get(); }

int QUILLPAD_Initialize(HWND boardParent, RECT* boardRect, HWND listParent, RECT* listRect, HWND, RECT*)
{
    if (!boardParent || !boardRect || Container())
        return 0;
    QWidget* parent = platform::FromHandle(boardParent);
    if (!parent)
        return 0;
    theApp.InitInstance();
    auto container = std::make_unique<CDlgBoardContainer>(parent);
    container->SetBoardArea(nullptr, boardRect);
    container->SetListArea(listParent ? platform::FromHandle(listParent) : nullptr, listRect);
    if (!container->Create())
        return 0;
    container->show();
    Container() = std::move(container);
    return 1;
}

int QUILLPAD_Finalize()
{
    Container().reset();
    return 1;
}

int QUILLPAD_SetWtringBoardType(int type)
{
    Quillpad().boardType = type;
    return 1;
}

int QUILLPAD_IsRunHWPCtrl() { return HwpMode() ? 1 : 0; }

void QUILLPAD_ReSizeBoard(HWND parent, RECT* rect)
{
    if (Container())
        Container()->SetBoardArea(parent ? platform::FromHandle(parent) : nullptr, rect);
}

void QUILLPAD_ReSizeContentsList(HWND parent, RECT* rect)
{
    if (Container())
        Container()->SetListArea(parent ? platform::FromHandle(parent) : nullptr, rect);
}

void QUILLPAD_SetFileServerInfo(const wchar_t* address, int port, DWORD, DWORD, const wchar_t* userId,
                                const wchar_t* userName)
{
    QuillpadSettings& settings = Quillpad();
    settings.fileServerAddress = Text(address);
    settings.fileServerPort = port;
    settings.userId = Text(userId);
    settings.userName = Text(userName);
}

void QUILLPAD_SetUserInfo(const wchar_t* userId, const wchar_t* userName)
{
    Quillpad().userId = Text(userId);
    Quillpad().userName = Text(userName);
}

void QUILLPAD_SetOwnerID(const wchar_t* ownerId) { Quillpad().ownerId = Text(ownerId); }

void QUILLPAD_SetFileStoragePath(const wchar_t* path) { Quillpad().storagePath = Text(path); }

void QUILLPAD_SetMessageHandle(HWND window) { Quillpad().messageWindow = window; }

void QUILLPAD_SetFileServerPathName(const wchar_t*) {}

void QUILLPAD_SetLanguageID(WORD) {}

int QUILLPAD_DocControlCommand(eWritingTool command, void*)
{
    if (!Container())
        return 0;
    return Container()->DoDocControlCommand(command);
}

void QUILLPAD_ShowControls()
{
    if (Container() && HwpMode())
        Container()->ShowHwpWindow();
}

void QUILLPAD_HideControls()
{
    if (Container() && HwpMode())
        Sheetwell_ShowWindow(0);
}

void QUILLPAD_MoveControls()
{
    if (Container() && HwpMode())
        Container()->MoveHwpWindow();
}

void QUILLPAD_AddHWPToolBar(int kind)
{
    if (HwpMode())
        Sheetwell_AddToolBar(kind);
}

int QUILLPAD_GetHWPDocType() { return Sheetwell_GetDocType(); }

const wchar_t* QUILLPAD_GetHWPDocFileName() { return Sheetwell_GetFilePath(); }
