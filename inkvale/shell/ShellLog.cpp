#include "inkvale/shell/ShellLog.h"

#include <cstdarg>

#include "common/DailyLog.h"
#include "platform/SpecialFolders.h"

std::wstring ShellLogFolder()
{
    const std::wstring documents = platform::SpecialFolderW(platform::Folder::Documents);
    return documents.empty() ? std::wstring() : documents + L"/VELQUOR ZEPHA/Log";
}

void WriteShellLog(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatDailyLogText(format, args);
    va_end(args);
    AppendShellLogLine(text);
}

bool AppendShellLogLine(std::wstring_view text)
{
    const std::wstring folder = ShellLogFolder();
    return !folder.empty() && AppendDailyLogLine(folder, text);
}
