#include "uploaders/reelpost/ReelpostApp.h"

#include <filesystem>

#include "platform/CommandLine.h"
#include "platform/Clock.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "uploaders/common/ServerFolders.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/UploaderSettings.h"
#include "uploaders/reelpost/LectureSwitches.h"
#include "uploaders/reelpost/ReelpostDlg.h"
#include "uploaders/reelpost/ReelpostReport.h"

namespace {

constexpr wchar_t kProgramName[] = L"Reelpost";

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(platform::ToUtf8(path), ec);
}

std::wstring WholeLine(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    if (platform::JoinCommandLine(arguments, line))
        return line;
    for (const std::wstring& argument : arguments)
        line += (line.empty() ? L"" : L" ") + argument;
    return line;
}

void UseLoggerConsole()
{
    using UseConsoleFn = void (*)(BOOL, short, short);
    if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
        useConsole(1, 150, 4000);
}

}  // namespace

BOOL CReelpostApp::InitInstance(const std::vector<std::wstring>& arguments)
{
    UseLoggerConsole();
    SetUploadLogWriter(&WriteLectureUploadLog);
    ReadReelpostSettings(ProductConfigFile(), m_config);
    if (m_config.uploadAllowed == 0) {
        WriteLog(L"업로드 기능 사용안함");
        // The shell waits for a result of ordinary content: it learns that nothing went.
        ReelpostConfig line = m_config;
        ReadLectureSwitches(arguments, line);
        WriteUploadResult(line, UploadResult::Failed);
        return FALSE;
    }
    if (!ParseLectureCommandLine(arguments)) {
        WriteLog(L"파라미터 오류");
        return FALSE;
    }
    CReelpostDlg dialog(m_config);
    dialog.RunProgram(true);  // shown, if at all, once the upload starts
    return FALSE;
}

BOOL CReelpostApp::ParseLectureCommandLine(const std::vector<std::wstring>& arguments)
{
    const std::wstring line = WholeLine(arguments);
    WriteLog(L"CommandLine=%s", line.c_str());
    platform::LogWriteln(TRUE, L"GetCommandLine=%s", line.c_str());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        ReadLectureSwitch(argument, m_config);
        const std::wstring value = SwitchText(argument, 0);
        platform::LogWriteln(TRUE, L"GetCommandLine(i : %d) argv[i]=%s, Value=%s", static_cast<int>(i),
                             argument.c_str(), value.c_str());
        if (IsSwitch(argument, L"/MFP:"))
            platform::LogWriteln(TRUE, L"GetCommandLine(i : %d) argv[i]=%s, Value=%s", static_cast<int>(i),
                                 argument.c_str(), value.c_str());
        if (IsSwitch(argument, L"/EVT:"))
            platform::MessageBox(nullptr, m_config.selfLectureTitle, kProgramName, MB_OK);
    }
    return CheckLectureSettings();
}

BOOL CReelpostApp::CheckLectureSettings()
{
    BOOL result = TRUE;
    if (m_config.questionSeq < 0) {
        m_config.convertFirst = 0;
        if (m_config.ordinaryContent != 0) {
            if (!FileExists(m_config.contentFile)) {
                WriteLog(L"파라미터 에러 - 2 : %s", m_config.contentFile.c_str());
                ReportStartFailure(m_config);
                result = FALSE;
            }
        } else if (m_config.courseSeq <= 0 || m_config.lessonSeq <= 0 || !FileExists(m_config.contentFile)) {
            WriteLog(L"파라미터 에러 - 3 : %s", m_config.contentFile.c_str());
            ReportStartFailure(m_config);
            result = FALSE;
        }
    } else if (!FileExists(m_config.questionFile)) {
        WriteLog(L"Tovala - CGlobalUtil::IsExistFile(m_AppConfig.GetQVQuestion().szFileName) 오류");
        ReportStartFailure(m_config);
        result = FALSE;
    }
    if (m_config.contentFile.find_first_of(L"',") != std::wstring::npos) {
        WriteLog(L"특수문자 오류");
        WriteUploadResult(m_config, UploadResult::Failed);
        result = FALSE;
    }
    // Folder names come from the line: none may lead out of the user's place on the server.
    const std::wstring folder = ChooseUploadTarget(m_config, platform::GetLocalTime()).serverFolder;
    if (!IsSafeServerFolder(folder)) {
        WriteLog(L"서버 폴더 오류 : %s", folder.c_str());
        ReportStartFailure(m_config);
        result = FALSE;
    }
    return result;
}
