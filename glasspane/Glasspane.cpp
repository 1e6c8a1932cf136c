#include "glasspane/Glasspane.h"
#include "glasspane/GlasspaneModule.h"

#include <QPointer>

#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/DlgBoardContainer.h"
#include "glasspane/board/ToolObj.h"
#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "glasspane/skin/GlasspaneSkin.h"
#include "platform/ModuleLog.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"

namespace {

using glasspane::CDlgBoardContainer;

// The module's state, one set per process.
struct ModuleState {
    // The one board window. It lives in the host window, so the host going takes it too.
    QPointer<CDlgBoardContainer> container;
    eDesktopDrawTool tool = DESKTOOL_SELECT;
    DWORD colour = 0x000000FF;
    int width = 4;
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

// The application's start-up, run before the first board is made: the console of the
// logging library, the module's skin and its tools. The Windows-only steps of the
// original start-up (COM, message filters, browser registry values) have no part here.
class CGlasspaneApp {
public:
    void InitInstance()
    {
        if (m_started)
            return;
        m_started = true;
        using UseConsoleFn = void (*)(BOOL, short, short);
        if (auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
            useConsole(TRUE, 150, 4000);
        platform::LogWriteln(FALSE, L"CGlasspaneApp DLL load");
        glasspane::InitGlasspaneSkinTables();
        InitSkinResources();
        glasspane::InstallDeskTools();
    }

    ~CGlasspaneApp()
    {
        if (m_started)
            FreeSkinResources();
    }

private:
    bool m_started = false;
};

CGlasspaneApp& App()
{
    static CGlasspaneApp app;
    return app;
}

int RunCommand(void* argument, UINT command)
{
    glasspane::CViewBoard* canvas = glasspane::ActiveBoardCanvas();
    return canvas ? glasspane::ExecuteBoardCommand(canvas, argument, command) : 0;
}

// The board command of a tool, and whether the tool is kept as the current one.
struct ToolCommand {
    UINT command;
    bool stored;
};

bool CommandOfTool(eDesktopDrawTool tool, ToolCommand& out)
{
    using namespace glasspane;
    static constexpr ToolCommand kCommands[] = {
        {DOCTOOL_SELECT, true},        {DOCTOOL_PEN, true},          {DOCTOOL_RECTANGLE, true},
        {DOCTOOL_FILLED_RECTANGLE, true}, {DOCTOOL_ELLIPSE, true},   {DOCTOOL_FILLED_ELLIPSE, true},
        {DOCTOOL_LINE, true},          {DOCTOOL_UNDO, false},        {DOCTOOL_REDO, false},
        {DOCTOOL_MOVE_OBJECT, true},   {DOCTOOL_ERASER_PEN, true},   {DOCTOOL_ERASER_AREA, true},
        {DOCTOOL_CLEAR_PAGE, false},
    };
    const int index = static_cast<int>(tool);
    if (index < 0 || index >= static_cast<int>(std::size(kCommands)))
        return false;
    out = kCommands[index];
    return true;
}

}  // namespace

glasspane::CViewBoard* glasspane::ActiveBoardCanvas()
{
    CDlgBoardContainer* container = State().container.data();
    return container ? container->ActiveView() : nullptr;
}

int Glasspane_Create(HWND host, RECT rect)
{
    App().InitInstance();
    // A second board replaces the first, which goes entirely rather than staying behind.
    if (State().container)
        Glasspane_Delete();
    QWidget* window = platform::FromHandle(host);
    auto* container = new CDlgBoardContainer;
    State().container = container;
    if (!window || !container->Create(window)) {
        // A board that could not be made leaves nothing behind for a later start to show.
        Glasspane_Delete();
        return 0;
    }
    container->SetBoardRect(&rect, HWND());
    container->hide();
    return 1;
}

void Glasspane_Delete()
{
    if (CDlgBoardContainer* container = State().container.data()) {
        container->ReleaseBoards();
        delete container;
    }
    State().container = nullptr;
    glasspane::SetBoardsStarted(false);
}

DWORD Glasspane_GetColor() { return State().colour; }
eDesktopDrawTool Glasspane_GetDrawTool() { return State().tool; }
int Glasspane_GetLineWidth() { return State().width; }
DWORD Glasspane_GetMaskingColor() { return glasspane::kMaskingColor; }

int Glasspane_Init() { return 1; }
void Glasspane_Release() {}

void Glasspane_Resize(HWND host, RECT rect)
{
    if (CDlgBoardContainer* container = State().container.data())
        container->SetBoardRect(&rect, host);
}

// The remote-video exports keep their signatures and results; the board has no video.
void Glasspane_RmtReset() {}
int Glasspane_RmtVideoStart(void*) { return 1; }
void Glasspane_RmtVideoStop() {}
void Glasspane_SetCodec(int, int) {}
void Glasspane_SetFPS(int) {}
void Glasspane_SetRmtDataTransfer(void*) {}

void Glasspane_SetColor(DWORD color)
{
    if (!State().container)
        return;
    State().colour = color;
    RunCommand(&State().colour, glasspane::DOCTOOL_PEN_COLOR);
}

void Glasspane_SetDrawTool(eDesktopDrawTool tool)
{
    if (!State().container)
        return;
    ToolCommand command{};
    if (!CommandOfTool(tool, command))
        return;
    RunCommand(nullptr, command.command);
    if (command.stored)
        State().tool = tool;
}

void Glasspane_SetLineWidth(int width)
{
    if (!State().container)
        return;
    State().width = width;
    RunCommand(&State().width, glasspane::DOCTOOL_PEN_WIDTH);
}

int Glasspane_Start()
{
    CDlgBoardContainer* container = State().container.data();
    if (!container)
        return 0;
    glasspane::SetBoardsStarted(true);
    container->ShowActiveBoard();
    container->show();
    container->raise();
    return 1;
}

void Glasspane_Stop() {}
