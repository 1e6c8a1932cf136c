#include "inkvale/shell/QVSiteQuestionInfo.h"

#include <algorithm>
#include <vector>

#include "inkvale/shell/ReplyRecords.h"
#include "inkvale/shell/ShellText.h"
#include "inkvale/shell/ShellHelpers.h"
#include "net/portreeve/Portreeve.h"

namespace {

constexpr std::size_t kSiteQuestionColumns = 10;
constexpr std::size_t kShortestImageColumn = 7;

}  // namespace

BOOL CQVSiteQuestionInfo::LoadSiteQuestion(const std::wstring& siteKey, int questionId)
{
    const auto reply = GateReply(
        [&](wchar_t* out) { return Portreeve_GetSiteQuestionInfo(siteKey.c_str(), questionId, out); });
    if (!reply)
        return FALSE;
    return SetInfo(*reply, GetSiteWebRoot(siteKey)) > 0 ? TRUE : FALSE;
}

int CQVSiteQuestionInfo::SetInfo(std::wstring_view reply, std::wstring_view webRoot)
{
    int complete = 0;
    for (const std::vector<std::wstring_view>& fields : LoggedReplyFields(reply, L"CQVSiteQuestionInfo::SetInfo")) {
        for (std::size_t i = 0; i < fields.size() && i < kSiteQuestionColumns; ++i) {
            const std::wstring_view f = fields[i];
            switch (i) {
            case 0: id = Wtol(f); break;
            case 1: title = f; break;
            case 2: text = f; break;
            case 3:
                if (f.size() < kShortestImageColumn) {
                    hasImage = 0;
                } else {
                    std::wstring path = std::wstring(webRoot) + std::wstring(f);
                    std::replace(path.begin(), path.end(), L'\\', L'/');
                    imagePath = path;
                    hasImage = 1;
                }
                break;
            case 4: break;  // the level is not kept
            case 5: academyId = Wtol(f); break;
            case 6: categoryId = Wtol(f); break;
            case 7: userId = f; break;
            case 8: userName = f; break;
            default: createAt = f; break;
            }
        }
        if (fields.size() >= kSiteQuestionColumns)
            ++complete;
    }
    return complete;
}
