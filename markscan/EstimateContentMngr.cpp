#include "markscan/EstimateContentMngr.h"

#include <algorithm>

void CEstimateContentMngr::Add(std::wstring_view localPath)
{
    if (localPath.empty() || localPath.size() > kMaxPathChars)
        return;
    const bool listed = std::any_of(m_contents.begin(), m_contents.end(),
                                    [&](const stESTIMATE_CONTENTtag& c) { return c.localPath == localPath; });
    if (!listed)
        m_contents.push_back({std::wstring(localPath), std::wstring()});
}
