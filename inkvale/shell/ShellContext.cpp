#include "inkvale/shell/ShellContext.h"

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/BoardHostPages.h"
#include "inkvale/shell/HotkeyMonitor.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"

namespace {

ShellContext* g_current = nullptr;

}  // namespace

ShellContext::ShellContext(CClientConfig& config)
    : m_config(config), m_recorder(std::make_unique<CTapewrightRecorder>())
{
    g_current = this;
}

ShellContext::~ShellContext()
{
    if (g_current == this)
        g_current = nullptr;
}

ShellContext* ShellContext::Current() { return g_current; }

void ShellContext::SetRecorder(std::unique_ptr<IRecorderControl> recorder)
{
    m_recorder = recorder ? std::move(recorder) : std::make_unique<CTapewrightRecorder>();
}

void ShellContext::PostCloseToMainWindow() const
{
    m_closeAsked = true;
    // The close destroys the main dialog, which parents the boxes: it is posted only
    // once no box's loop runs on them.
    const HWND window = mainWindow;
    platform::AfterModals([window] { platform::PostMessage(window, WM_CLOSE, 0, 0); });
}

IBoardHostPages& ShellContext::BoardPages()
{
    if (!m_boardPages)
        m_boardPages = std::make_unique<CSlatehallBoardPages>();
    return *m_boardPages;
}

void ShellContext::SetBoardPages(std::unique_ptr<IBoardHostPages> pages) { m_boardPages = std::move(pages); }
