#include "uploaders/common/UploadLog.h"

#include <atomic>
#include <cstdarg>
#include <string>

#include "common/DailyLog.h"
#include "platform/SpecialFolders.h"

namespace {

std::atomic<UploadLogWriter> g_writer{nullptr};

void AppendTo(const wchar_t* program, std::wstring_view message, std::wstring_view fileSuffix)
{
    const std::wstring documents = platform::SpecialFolderW(platform::Folder::Documents);
    if (documents.empty())
        return;
    AppendDailyLogLine(documents + L"/VELQUOR/" + program + L"/Log", message, fileSuffix);
}

}  // namespace

void WriteUploadLog(std::wstring_view message) { AppendTo(L"Sendwell", message, L"AA"); }

void WriteLectureUploadLog(std::wstring_view message) { AppendTo(L"Reelpost", message, {}); }

void SetUploadLogWriter(UploadLogWriter writer) { g_writer = writer; }

void WriteLog(const wchar_t* format, ...)
{
    const UploadLogWriter writer = g_writer;
    if (!writer)
        return;
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatDailyLogText(format, args);
    va_end(args);
    writer(text);
}
