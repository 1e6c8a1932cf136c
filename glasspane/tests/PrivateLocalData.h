#pragma once
// The board's local data (its work folders) in a folder of the test's own, never in the
// home folder of whoever runs the tests.
#include <cstdlib>
#include <filesystem>

#include "testing/TestFolder.h"

class PrivateLocalData {
public:
    PrivateLocalData() { setenv("VARSK_LOCAL_APPDATA", (m_folder / "local").c_str(), 1); }
    ~PrivateLocalData() { unsetenv("VARSK_LOCAL_APPDATA"); }
    PrivateLocalData(const PrivateLocalData&) = delete;
    PrivateLocalData& operator=(const PrivateLocalData&) = delete;
    std::filesystem::path Path() const { return m_folder / "local"; }

private:
    TestFolder m_folder;
};
