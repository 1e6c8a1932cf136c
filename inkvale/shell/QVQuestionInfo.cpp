#include "inkvale/shell/QVQuestionInfo.h"

#include <vector>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ReplyRecords.h"
#include "inkvale/shell/ShellText.h"
#include "inkvale/shell/UploaderLines.h"
#include "net/portreeve/Portreeve.h"
#include "platform/Format.h"
#include "platform/PathText.h"

namespace {

constexpr std::size_t kQuestionColumns = 11;
constexpr const wchar_t* kQuestionBrand = L"ZEPHA";
constexpr int kShowUploadWindow = 5;
constexpr std::wstring_view kDocRoot = L"/DocRoot/";

}  // namespace

int QuestionContentType(std::wstring_view column)
{
    if (platform::EqualNoCase(column, L"t"))
        return kQuestionText;
    if (platform::EqualNoCase(column, L"i"))
        return kQuestionImage;
    return kQuestionVideo;
}

BOOL CQVQuestionInfo::LoadQuestion(int sequenceNo)
{
    const auto reply = GateReply([&](wchar_t* out) { return Portreeve_GetQuestionInfo(sequenceNo, out); });
    if (!reply)
        return FALSE;
    return SetInfo(*reply) > 0 ? TRUE : FALSE;
}

int CQVQuestionInfo::SetInfo(std::wstring_view reply)
{
    int complete = 0;
    for (const std::vector<std::wstring_view>& fields : LoggedReplyFields(reply, L"CQVQuestionInfo::SetInfo")) {
        for (std::size_t i = 0; i < fields.size() && i < kQuestionColumns; ++i) {
            const std::wstring_view f = fields[i];
            switch (i) {
            case 0: sequence = Wtol(f); break;
            case 1: room = f; break;
            case 2: title = f; break;
            case 3: text = f; break;
            case 4: imagePath = f; break;
            case 5: videoPath = f; break;
            case 6: createdId = f; break;
            case 7: createdName = f; break;
            case 8: createdDate = f; break;
            case 9: subject = f; break;
            default: contentType = QuestionContentType(f); break;
            }
        }
        if (fields.size() >= kQuestionColumns)
            ++complete;
    }
    return complete;
}

std::optional<std::wstring> CQVQuestionInfo::GetUploadRecordFileParam(const CClientConfig& config,
                                                                      const std::wstring& recordedFile) const
{
    UploaderLine line;
    line.Text(L"/UID:", config.m_szUserId)
        .Text(L"/ALS:", config.m_szUserName)
        .Text(L"/SSI:", config.m_szStorageAddr)
        .Number(L"/SSP:", config.m_nStoragePort)
        .Text(L"/CSI:", config.m_szStorageAddr)
        .Number(L"/CSP:", config.m_nStoragePort)
        .Text(L"/RBN:", kQuestionBrand)
        .Number(L"/MQN:", config.m_nQuestionNo)
        .Text(L"/MOI:", createdId)
        .Text(L"/QTA:", createdName)
        .Text(L"/MRN:", config.m_szQuestionRoom)
        .Text(L"/MFP:", recordedFile)
        .Text(L"/MQT:", title)
        .Number(L"/WSF:", kShowUploadWindow);
    return line.Build(L"CQVQuestionInfo::GetUploadRecordFileParam");
}

std::wstring QuestionVideoUrl(std::wstring_view fileServer, std::wstring_view videoPath)
{
    std::wstring path(videoPath);
    if (platform::EqualNoCase(std::wstring_view(path).substr(0, kDocRoot.size()), kDocRoot)) {
        for (std::size_t at = path.find(kDocRoot); at != std::wstring::npos; at = path.find(kDocRoot, at + 1))
            path.replace(at, kDocRoot.size(), L"/");
    }
    return platform::FormatW(L"http://%s:1935/vod/_definst_%s/playlist.m3u8", std::wstring(fileServer).c_str(),
                             path.c_str());
}
