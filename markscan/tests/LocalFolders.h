#pragma once
// Points the suite's local folders (application data, shared data, documents) into
// a private folder for one test, and back when it ends.
#include <cstdlib>
#include <filesystem>

#include "testing/TestFolder.h"

class LocalFolders {
public:
    LocalFolders()
    {
        for (const Override& o : kOverrides) {
            std::filesystem::create_directories(m_root / o.folder);
            ::setenv(o.variable, (m_root / o.folder).c_str(), 1);
        }
    }
    ~LocalFolders()
    {
        for (const Override& o : kOverrides)
            ::unsetenv(o.variable);
    }
    LocalFolders(const LocalFolders&) = delete;
    LocalFolders& operator=(const LocalFolders&) = delete;

    std::filesystem::path BoardFiles() const { return m_root / "local" / "MARKSCAN" / "BoardFiles"; }
    std::filesystem::path Root() const { return m_root.Path(); }

private:
    struct Override {
        const char* variable;
        const char* folder;
    };
    static constexpr Override kOverrides[] = {
        {"VARSK_LOCAL_APPDATA", "local"}, {"VARSK_COMMON_APPDATA", "common"}, {"VARSK_DOCUMENTS", "documents"}};
    TestFolder m_root;
};
