#include "inkvale/shell/QuestionStart.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "inkvale/shell/BoardHostPages.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/FTPTransferDlg.h"
#include "inkvale/shell/ModuleSetup.h"
#include "inkvale/shell/QuestionHandIns.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/TextBitmap.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"

namespace {

constexpr UINT kVideoQuestion = 1600;
constexpr const wchar_t* kVideoQuestionDefault = L"동영상 질문 입니다.지금 재생 하시겠습니까?";
constexpr UINT kQuestionLoadFailed = 1601;
constexpr UINT kSiteImageFailed = 1602;
constexpr UINT kSiteQuestionKind = 1603;
constexpr UINT kQuestionImageFailed = 1716;
constexpr const wchar_t* kBrandSiteCode = L"VELQUOR";

std::wstring VideoPlayerSetting()
{
    const std::wstring shipped = platform::ReadProfileString(ShippedInkvaleSettingsFile(), L"Question", L"VideoPlayer", L"");
    return platform::ReadProfileString(InkvaleSettingsFile(), L"Question", L"VideoPlayer", shipped);
}

}  // namespace

bool PlayVideoUrl(const std::wstring& url)
{
    const std::wstring player = VideoPlayerSetting();
    const QString address = QString::fromStdWString(url);
    const bool started = player.empty() ? QDesktopServices::openUrl(QUrl(address))
                                        : QProcess::startDetached(QString::fromStdWString(player), {address});
    platform::LogWriteln(FALSE, L"PlayVideoUrl => %s : %d", url.c_str(), started ? 1 : 0);
    return started;
}

CQuestionStart::CQuestionStart(ShellContext& context, IBoardHostPages& pages) : m_context(context), m_pages(pages) {}

void CQuestionStart::StartQuestionSession()
{
    if (m_context.Config().m_nQuestionNo <= 0)
        return;
    if (!m_context.Config().m_szSiteCode.empty())
        StartSiteQuestion();
    else
        StartOwnQuestion();
}

void CQuestionStart::StartOwnQuestion()
{
    CQVQuestionInfo& question = m_context.question;
    if (!question.LoadQuestion(m_context.Config().m_nQuestionNo)) {
        ShellMessageBox(m_context, ShellText(kQuestionLoadFailed), MB_ICONINFORMATION);
        m_context.PostCloseToMainWindow();
        return;
    }
    switch (question.contentType) {
    case kQuestionText:
        OpenTextQuestion(question.text.str());
        break;
    case kQuestionImage: {
        const std::wstring folder = QuestionImageFolder();
        const std::wstring local = folder + L"/" + GetFileNameFromServerPath(question.imagePath);
        const std::wstring server = GetSiteWebRoot(kBrandSiteCode) + question.imagePath.str();
        // The server names the file; only a plain name becomes a local file.
        if (!folder.empty() && platform::IsSafeName(GetFileNameFromServerPath(question.imagePath)) &&
            RunFtpTransfer(kFtpBrandDownload, local, server) == IDOK) {
            m_pages.OpenImageForEdit(local);
        } else {
            ShellMessageBox(m_context, ShellText(kQuestionImageFailed), MB_ICONINFORMATION);
            m_context.PostCloseToMainWindow();
        }
        break;
    }
    case kQuestionVideo:
        if (ShellMessageBox(m_context, ShellText(kVideoQuestion, kVideoQuestionDefault), MB_OKCANCEL | MB_ICONQUESTION) ==
            IDOK)
            PlayVideoQuestion(question.videoPath.str());
        break;
    default:
        break;
    }
}

void CQuestionStart::StartSiteQuestion()
{
    CQVSiteQuestionInfo& site = m_context.siteQuestion;
    if (!site.LoadSiteQuestion(m_context.Config().m_szSiteCode.str(), m_context.Config().m_nQuestionNo)) {
        ShellMessageBox(m_context, ShellText(kQuestionLoadFailed), MB_ICONINFORMATION);
        return;
    }
    if (site.hasImage == 0) {
        OpenTextQuestion(site.text.str());
    } else if (site.hasImage == 1) {
        if (DownloadSiteQuestionImage(m_context))
            m_pages.OpenLocalFileWithEdit(site.downloadedImage.str(), TRUE);
        else
            ShellMessageBox(m_context, ShellText(kSiteImageFailed), MB_ICONINFORMATION);
    } else {
        ShellMessageBox(m_context, ShellText(kSiteQuestionKind), MB_ICONINFORMATION);
    }
}

void CQuestionStart::OpenTextQuestion(const std::wstring& text)
{
    const std::wstring picture = RenderTextToBitmap(text);
    if (!picture.empty())
        m_pages.OpenFile(picture);
}

void CQuestionStart::PlayVideoQuestion(const std::wstring& videoPath)
{
    PlayVideoUrl(QuestionVideoUrl(m_context.Config().m_szFileServerAddr, videoPath));
}
