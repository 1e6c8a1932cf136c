#include "inkvale/shell/QuestionCategoryMngr.h"

#include <algorithm>

#include "inkvale/shell/ReplyRecords.h"
#include "net/portreeve/Portreeve.h"
#include "platform/ModuleLog.h"

namespace {

constexpr std::size_t kCategoryColumns = 6;

int CategoryNumber(std::wstring_view field)
{
    return static_cast<int>(std::wcstol(std::wstring(field).c_str(), nullptr, 10));
}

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
    reply = reply.substr(0, reply.find(L'\0'));
    platform::LogWriteln(FALSE, L"CQuestionCategoryMngr::SetInfo : %s", std::wstring(reply).c_str());
    int added = 0;
    for (const std::wstring_view record : ReplyRecords(reply)) {
        const std::vector<std::wstring_view> fields = RecordFields(record);
        if (fields.size() < kCategoryColumns)
            continue;
        stQUESTION_CATEGORYtag category;
        category.id = CategoryNumber(fields[0]);
        category.name = fields[1];
        category.depth = CategoryNumber(fields[2]);
        category.parent = CategoryNumber(fields[3]);
        category.gubun = fields[4];
        category.sort = CategoryNumber(fields[5]);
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
