#include "ftp/ferrowire/FtpLog.h"

#include <cstdarg>
#include <mutex>

#include "common/DailyLog.h"
#include "platform/Format.h"
#include "platform/SpecialFolders.h"

namespace {

std::mutex g_nameMutex;
std::wstring g_folderName = L"VarskFTP";

std::wstring FolderName()
{
    std::lock_guard lock(g_nameMutex);
    return g_folderName;
}

}  // namespace

void SetFtpLogFolderName(const wchar_t* name)
{
    std::lock_guard lock(g_nameMutex);
    g_folderName = name ? name : L"";
}

void WriteLog(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatDailyLogText(format, args);
    va_end(args);
    AppendFtpLogLine(text);
}

void AppendFtpLogLine(const std::wstring& text)
{
    const std::wstring documents = platform::SpecialFolderW(platform::Folder::Documents);
    if (documents.empty())
        return;
    AppendDailyLogLine(platform::FormatW(L"%s/%s/Log", documents.c_str(), FolderName().c_str()), text);
}
