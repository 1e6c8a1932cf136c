#include "inkvale/shell/QuestionCategoryMngr.h"

#include <algorithm>

#include "inkvale/shell/ReplyRecords.h"
#include "inkvale/shell/ShellText.h"
#include "net/portreeve/Portreeve.h"

namespace {

constexpr std::size_t kCategoryColumns = 6;

}  // namespace

BOOL CQuestionCategoryMngr::LoadCategories(const std::wstring& siteKey)
{
    if (!m_categories.empty())
        return TRUE;
    const auto reply = GateReply([&](wchar_t* out) { return Portreeve_GetQuestionCategoryList(siteKey.c_str(), out); });
    if (!reply)
        return FALSE;
    return SetInfo(*reply) > 0 ? TRUE : FALSE;
}

int CQuestionCategoryMngr::SetInfo(std::wstring_view reply)
{
    int added = 0;
    for (const std::vector<std::wstring_view>& fields : LoggedReplyFields(reply, L"CQuestionCategoryMngr::SetInfo")) {
        if (fields.size() < kCategoryColumns)
            continue;
        stQUESTION_CATEGORYtag category;
        category.id = Wtol(fields[0]);
        category.name = fields[1];
        category.depth = Wtol(fields[2]);
        category.parent = Wtol(fields[3]);
        category.gubun = fields[4];
        category.sort = Wtol(fields[5]);
        m_categories.push_back(category);
        ++added;
    }
    return added;
}

std::vector<stQUESTION_CATEGORYtag> CQuestionCategoryMngr::Leaves() const
{
    std::vector<stQUESTION_CATEGORYtag> leaves;
    for (const stQUESTION_CATEGORYtag& category : m_categories) {
        const bool isParent = std::any_of(m_categories.begin(), m_categories.end(),
                                          [&](const stQUESTION_CATEGORYtag& other) { return other.parent == category.id; });
        if (!isParent)
            leaves.push_back(category);
    }
    return leaves;
}
