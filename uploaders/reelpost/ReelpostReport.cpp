#include "uploaders/reelpost/ReelpostReport.h"

#include <filesystem>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "uploaders/common/UploaderSettings.h"

namespace {

constexpr wchar_t kInfoSection[] = L"INFO";
constexpr wchar_t kUpdateSection[] = L"UPDATE";
constexpr int kStartFailureCount = 100;
constexpr int kSuccessError = 9999;
constexpr DWORD kCountChars = 260;

bool ErrorCountFileExists(const ReelpostConfig& config)
{
    if (config.errorCountFile.empty())
        return false;
    std::error_code ec;
    const std::filesystem::path file(platform::ToUtf8(config.errorCountFile));
    return std::filesystem::exists(file, ec) && !std::filesystem::is_directory(file, ec);
}

void WriteCount(const ReelpostConfig& config, const wchar_t* key, int value)
{
    platform::WritePrivateProfileStringW(kUpdateSection, key, std::to_wstring(value).c_str(),
                                         config.errorCountFile.c_str());
}

int StoredErrorCount(const ReelpostConfig& config)
{
    wchar_t buffer[kCountChars] = {};
    platform::GetPrivateProfileStringW(kUpdateSection, L"ERRORCOUNT", L"", buffer, kCountChars,
                                       config.errorCountFile.c_str());
    return TextToNumber(buffer);
}

// Error 1 and the stored error count plus one (1 when none is stored).
void CountError(const ReelpostConfig& config)
{
    if (!ErrorCountFileExists(config))
        return;
    WriteCount(config, L"ERROR", 1);
    WriteCount(config, L"ERRORCOUNT", StoredErrorCount(config) + 1);
}

}  // namespace

std::wstring UploadResultFile()
{
    // The shell's temporary folder, this account's alone as the shell makes it: the
    // results name the person's files by their local paths.
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    const std::wstring folder = platform::FormatW(L"%s/%s", local.c_str(), L"Inkvale/Temp");
    if (local.empty() || !platform::CreatePrivateFolder(platform::ToUtf8(folder)))
        return {};
    return platform::FormatW(L"%s/fu_result.ini", folder.c_str());
}

bool WriteUploadResult(const ReelpostConfig& config, UploadResult result)
{
    if (config.ordinaryContent == 0)
        return true;
    const std::wstring key = platform::ProfileKeyOf(config.contentFile);
    const wchar_t* value = result == UploadResult::Uploaded ? L"OK"
                           : result == UploadResult::Failed ? L"FAIL"
                                                            : L"NOANSWER";
    const std::wstring resultFile = UploadResultFile();
    if (!resultFile.empty() && platform::WritePrivateProfileStringW(kInfoSection, key.c_str(), value, resultFile.c_str()) &&
        platform::MakeFilePrivate(platform::ToUtf8(resultFile)))
        return true;
    platform::LogWriteln(TRUE, L"WriteUploadResult => not written : %s", config.contentFile.c_str());
    return false;
}

void ReportStartFailure(const ReelpostConfig& config)
{
    WriteUploadResult(config, UploadResult::Failed);
    if (!ErrorCountFileExists(config))
        return;
    WriteCount(config, L"ERROR", 1);
    WriteCount(config, L"ERRORCOUNT", kStartFailureCount);
}

void ReportUploadSuccess(const ReelpostConfig& config)
{
    if (ErrorCountFileExists(config))
        WriteCount(config, L"ERROR", kSuccessError);
    WriteUploadResult(config, UploadResult::Uploaded);
}

void ReportUploadFailure(const ReelpostConfig& config)
{
    CountError(config);
    WriteUploadResult(config, UploadResult::Failed);
}

void ReportRequestUnanswered(const ReelpostConfig& config)
{
    CountError(config);
    WriteUploadResult(config, UploadResult::RequestUnanswered);
}
