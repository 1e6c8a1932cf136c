#pragma once
// A test's own documents, common data and local data folders, in a temporary folder
// removed afterwards: the shell's special folders point there while the object lives.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TestFolder.h"

class PrivateFolders {
public:
    PrivateFolders()
    {
        Point("VARSK_DOCUMENTS", "documents");
        Point("VARSK_COMMON_APPDATA", "common");
        Point("VARSK_LOCAL_APPDATA", "local");
    }
    ~PrivateFolders()
    {
        for (const char* name : {"VARSK_DOCUMENTS", "VARSK_COMMON_APPDATA", "VARSK_LOCAL_APPDATA"})
            ::unsetenv(name);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    std::filesystem::path Documents() const { return m_root / "documents"; }
    std::filesystem::path Common() const { return m_root / "common"; }
    std::filesystem::path Local() const { return m_root / "local"; }
    const std::filesystem::path& Root() const { return m_root.Path(); }

private:
    void Point(const char* name, const char* folder)
    {
        std::filesystem::create_directories(m_root / folder);
        ::setenv(name, (m_root / folder).c_str(), 1);
    }

    TestFolder m_root;
};
