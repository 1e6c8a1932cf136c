#pragma once
// One entry of a remote listing as Ferrylink keeps it.
#include <cstdint>
#include <string>

class CFTPFileStatus {
public:
    std::wstring m_strName;
    std::wstring m_strAttributes;  // the listing's permission column ("drwxr-xr-x")
    std::int32_t m_nSize = 0;      // bytes
    std::int64_t m_tModified = 0;  // seconds since 1970

    // A folder's attribute text starts with 'd'; links and files are not folders.
    bool IsFolder() const { return !m_strAttributes.empty() && m_strAttributes[0] == L'd'; }
};
