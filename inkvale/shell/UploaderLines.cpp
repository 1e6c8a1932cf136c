#include "inkvale/shell/UploaderLines.h"

#include "inkvale/shell/ShellHelpers.h"
#include "platform/ModuleLog.h"
#include "platform/ProgramLaunch.h"

UploaderLine& UploaderLine::Text(std::wstring_view name, std::wstring_view value)
{
    if (m_refused.empty() && value.find(L'"') != std::wstring_view::npos)
        m_refused.assign(name);
    m_line.append(L" ").append(name).append(L"\"").append(value).append(L"\"");
    return *this;
}

UploaderLine& UploaderLine::OpenText(std::wstring_view name, std::wstring_view value)
{
    Text(name, value);
    m_line.pop_back();
    return *this;
}

UploaderLine& UploaderLine::Number(std::wstring_view name, long long value)
{
    m_line.append(L" ").append(name).append(std::to_wstring(value));
    return *this;
}

std::optional<std::wstring> UploaderLine::Build(std::wstring_view logName) const
{
    const std::wstring name(logName);
    if (!m_refused.empty()) {
        platform::LogWriteln(FALSE, L"%s => the value of %s holds a double quote; nothing is started", name.c_str(),
                             m_refused.c_str());
        return std::nullopt;
    }
    platform::LogWriteln(FALSE, L"%s : %s", name.c_str(), m_line.c_str());
    return m_line;
}

bool StartUploaderProgram(const std::wstring& program, const std::wstring& line)
{
    const bool started = platform::StartDetached(program.c_str(), line.c_str());
    if (!started)
        platform::LogWriteln(FALSE, L"StartUploaderProgram => cannot start %s", program.c_str());
    return started;
}

std::wstring ReelpostProgramPath() { return GetModuleFolder() + L"/ZIZoviduzo/Reelpost"; }
std::wstring SendwellProgramPath() { return GetModuleFolder() + L"/Uploader/Sendwell"; }
