#pragma once
// The question categories of a site (the student menu), read once per run from the
// server gate and kept.
#include <string>
#include <string_view>
#include <vector>

#include "inkvale/shell/FixedText.h"
#include "platform/WinTypes.h"

struct stQUESTION_CATEGORYtag {
    int id = 0;
    FixedText<128> name;
    int depth = 0;
    int parent = 0;
    FixedText<8> gubun;
    int sort = 0;
};

class CQuestionCategoryMngr {
public:
    // TRUE at once when categories are loaded; otherwise reads them through the gate
    // and is TRUE when at least one was added.
    BOOL LoadCategories(const std::wstring& siteKey);
    // Appends one category per record that reaches the sort column; how many were added.
    int SetInfo(std::wstring_view reply);

    const std::vector<stQUESTION_CATEGORYtag>& Categories() const { return m_categories; }
    // The categories no other category names as its parent, in list order.
    std::vector<stQUESTION_CATEGORYtag> Leaves() const;

private:
    std::vector<stQUESTION_CATEGORYtag> m_categories;
};
