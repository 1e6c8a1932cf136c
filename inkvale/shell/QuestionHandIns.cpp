#include "inkvale/shell/QuestionHandIns.h"

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/FTPTransferDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/UploaderLines.h"
#include "net/portreeve/Portreeve.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "uikit/FileRoutines.h"

namespace {

constexpr UINT kSendAnswerQuestion = 1712;
constexpr UINT kAnswerFailed = 1714;
constexpr UINT kNameTakenText = 1903;
constexpr const wchar_t* kSelfLectureQuestion = L"강의 영상을 업로드 하시겠습니까?\n(단원 : %s)";
constexpr const wchar_t* kSelfLectureStored =
    L"강의 동영상이 등록되었습니다. \n확인 버튼을 클릭하시면 프로그램이 종료됩니다.";
constexpr const wchar_t* kSelfLectureFailed =
    L"강의 동영상 등록 실패. 계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.\n"
    L"확인 버튼을 클릭하시면 프로그램이 종료됩니다.";
constexpr const wchar_t* kAnswerFolder = L"/resources/upload/data/answers/";

}  // namespace

std::wstring QuestionImageFolder()
{
    return GetPersonalTempFolder(L"TempUpload");
}

int RunFtpTransfer(int kind, const std::wstring& localPath, const std::wstring& serverPath, bool* nameTaken)
{
    CFTPTransferDlg dlg(kind, localPath, serverPath);
    const int result = dlg.DoModal();
    if (nameTaken)
        *nameTaken = dlg.NameTaken();
    return result;
}

BOOL DownloadSiteQuestionImage(ShellContext& context)
{
    CQVSiteQuestionInfo& site = context.siteQuestion;
    const std::wstring name = GetFileNameFromServerPath(site.imagePath);
    const std::wstring folder = QuestionImageFolder();
    if (folder.empty() || !platform::IsSafeName(name))
        return FALSE;
    const std::wstring local = folder + L"/" + name;
    if (RunFtpTransfer(kFtpSiteDownload, local, site.imagePath.str()) != IDOK)
        return FALSE;
    site.downloadedImage = local;
    return TRUE;
}

void AnswerQuestionByRecording(ShellContext& context, const std::wstring& recordedFile)
{
    const CQVQuestionInfo& question = context.question;
    const std::wstring ask = FillText(ShellText(kSendAnswerQuestion), {question.createdName.str()});
    if (ShellMessageBox(context, ask, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (const auto line = question.GetUploadRecordFileParam(context.Config(), recordedFile))
        StartUploaderProgram(ReelpostProgramPath(), *line);
}

void UploadSiteAnswer(ShellContext& context, const std::wstring& recordedFile)
{
    const CClientConfig& config = context.Config();
    const CQVSiteQuestionInfo& site = context.siteQuestion;
    const std::wstring ask = FillText(ShellText(kSendAnswerQuestion), {site.userName.str()});
    if (ShellMessageBox(context, ask, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The answers folder is the whole site's: an answer's name starts with the id of the
    // student who hands it in, so that no student's answer takes another's name.
    const std::wstring answerName = config.m_szUserId.str() + L"_" + GetFileNameFromPath(recordedFile);
    if (!platform::IsSafeName(answerName)) {
        ShellMessageBox(context, ShellText(kAnswerFailed), MB_ICONINFORMATION);
        return;
    }
    const std::wstring answerPath = kAnswerFolder + answerName;
    const std::wstring serverPath = GetSiteWebRoot(config.m_szSiteCode) + answerPath;
    bool nameTaken = false;
    if (RunFtpTransfer(kFtpSiteUpload, recordedFile, serverPath, &nameTaken) == IDOK &&
        Portreeve_AddSiteAnswerInfo(config.m_szSiteCode.c_str(), site.id, site.academyId, site.title.c_str(),
                                    answerPath.c_str(), config.m_szUserId.c_str(), config.m_szUserName.c_str()))
        return;
    ShellMessageBox(context,
                    nameTaken ? platform::FormatW(ShellText(kNameTakenText).c_str(), answerPath.c_str(), recordedFile.c_str())
                              : ShellText(kAnswerFailed),
                    MB_ICONINFORMATION);
}

void RegisterSelfLecture(ShellContext& context, const std::wstring& unitTitle, const std::wstring& recordedFile)
{
    const CClientConfig& config = context.Config();
    if (ShellMessageBox(context, FillText(kSelfLectureQuestion, {unitTitle}), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const platform::LocalTime today = platform::GetLocalTime();
    const std::wstring videoUrl =
        platform::FormatW(L"/SELE_LECTURE_CONTNT/%s/%04d%02d%02d/%s", config.m_szUserId.c_str(), today.year, today.month,
                          today.day, GetFileNameFromPath(recordedFile).c_str());
    const std::wstring serverPath = GetSiteWebRoot(config.m_szSiteCode) + videoUrl;
    // A lecture of that name stored the same day stays: this one is not registered.
    bool nameTaken = false;
    const bool stored =
        RunFtpTransfer(kFtpSiteUpload, recordedFile, serverPath, &nameTaken) == IDOK &&
        Portreeve_AddSiteSelfLectureInfo(config.m_szSiteCode.c_str(), config.m_nAcademyId, config.m_nCategoryId,
                                         unitTitle.c_str(), videoUrl.c_str(), config.m_szUserId.c_str(),
                                         config.m_szUserName.c_str()) != 0;
    if (nameTaken) {
        ShellMessageBox(context, platform::FormatW(ShellText(kNameTakenText).c_str(), videoUrl.c_str(), recordedFile.c_str()),
                        MB_ICONSTOP);
        return;
    }
    ShellMessageBox(context, stored ? kSelfLectureStored : kSelfLectureFailed, stored ? MB_ICONINFORMATION : MB_ICONSTOP);
}
