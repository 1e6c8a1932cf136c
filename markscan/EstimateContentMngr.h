#pragma once
// The submission list: the local page images that a submission uploads, each with
// the server path that the upload gives it.
#include <string_view>
#include <vector>

#include "markscan/EstimateRecords.h"

class CEstimateContentMngr {
public:
    // Longest local path the list takes, as the callers' path buffers hold.
    static constexpr std::size_t kMaxPathChars = 259;

    // Appends the path with an empty server path, unless the list holds the same text
    // (exact comparison) or the path is empty or longer than kMaxPathChars.
    void Add(std::wstring_view localPath);
    void Clear() { m_contents.clear(); }

    std::vector<stESTIMATE_CONTENTtag>& Contents() { return m_contents; }
    const std::vector<stESTIMATE_CONTENTtag>& Contents() const { return m_contents; }

private:
    std::vector<stESTIMATE_CONTENTtag> m_contents;
};
