#include "inkvale/shell/ShellContext.h"

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/HotkeyMonitor.h"
#include "platform/ui/Messages.h"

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

void ShellContext::PostCloseToMainWindow() const { platform::PostMessage(mainWindow, WM_CLOSE, 0, 0); }
