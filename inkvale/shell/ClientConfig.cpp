#include "inkvale/shell/ClientConfig.h"

#include <algorithm>
#include <string_view>

#include "platform/PathText.h"

namespace {

// What the system's default GUI font describes: 8 points at 96 dots per inch, normal
// weight, the default character set.
constexpr LONG kDefaultGuiFontHeight = -11;
constexpr BYTE kDefaultCharSet = 1;

}  // namespace

CClientConfig::CClientConfig() : m_lfRecTextFont(DefaultRecTextFont()) {}

LOGFONTW DefaultRecTextFont()
{
    LOGFONTW font{};
    font.lfHeight = kDefaultGuiFontHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = kDefaultCharSet;
    constexpr std::u16string_view kFace = u"Arial";
    std::copy(kFace.begin(), kFace.end(), font.lfFaceName);
    return font;
}

bool IsOwner(const CClientConfig& config) { return platform::EqualNoCase(config.m_szUserId, config.m_szOwnerId); }

bool IsExamTask(const CClientConfig& config) { return config.m_nAcademyId > 0 && config.m_nEstimateId > 0; }

BOOL IsQuestionTask(const CClientConfig& config) { return config.m_szSiteCode.empty() && config.m_nQuestionNo > 0; }

BOOL IsSiteQuestionTask(const CClientConfig& config)
{
    return !config.m_szSiteCode.empty() && config.m_nQuestionNo > 0;
}

BOOL IsSiteLectureTask(const CClientConfig& config)
{
    return !config.m_szSiteCode.empty() && config.m_nQuestionNo <= 0 && config.m_nAcademyId > 0 &&
           config.m_nCategoryId > 0;
}

void AddLoginIdToHistory(std::wstring_view id, CClientConfig& config)
{
    auto& ids = config.m_loginIds;
    const auto same = std::find_if(ids.begin(), ids.end(), [id](const std::wstring& kept) {
        return platform::EqualNoCase(kept, id);
    });
    if (same != ids.end())
        ids.erase(same);
    if (id.empty())
        return;
    if (ids.size() >= kMaxLoginIds)
        ids.resize(kMaxLoginIds - 1);
    ids.insert(ids.begin(), std::wstring(id));
}
