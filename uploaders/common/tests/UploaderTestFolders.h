#pragma once
// Private special folders for one uploader test: documents (the daily logs),
// all-users data (the gates' and the kit's settings), local application data (the
// result file) and the program folder (configuration, converter), each set for this
// process and for the programs it starts, and restored afterwards.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/TestFolder.h"

class UploaderTestFolders {
public:
    UploaderTestFolders()
    {
        for (const Entry& e : kEntries) {
            const char* old = std::getenv(e.variable);
            m_previous.emplace_back(old ? std::optional<std::string>(old) : std::nullopt);
            std::filesystem::create_directories(m_root.Path() / e.folder);
            ::setenv(e.variable, (m_root.Path() / e.folder).c_str(), 1);
        }
    }
    ~UploaderTestFolders()
    {
        for (std::size_t i = 0; i < std::size(kEntries); ++i) {
            if (m_previous[i])
                ::setenv(kEntries[i].variable, m_previous[i]->c_str(), 1);
            else
                ::unsetenv(kEntries[i].variable);
        }
    }
    UploaderTestFolders(const UploaderTestFolders&) = delete;
    UploaderTestFolders& operator=(const UploaderTestFolders&) = delete;

    std::filesystem::path Documents() const { return m_root.Path() / "documents"; }
    std::filesystem::path Common() const { return m_root.Path() / "common"; }
    std::filesystem::path Local() const { return m_root.Path() / "local"; }
    std::filesystem::path Program() const { return m_root.Path() / "program"; }

    // The account the file-sharing kit logs on with (its settings in all-users data).
    void SetFileServerAccount(const std::string& user, const std::string& password) const
    {
        std::filesystem::create_directories(Common() / "FileClient");
        TestFolder::Write(Common() / "FileClient/fileclient.ini",
                          "[Account]\nUser=" + user + "\nPassword=" + password + "\n");
    }

    // Points a gate ("Reelgate", "PortreeveEx") at `url`.
    void SetGateUrl(const std::string& gate, const std::string& url) const
    {
        std::filesystem::create_directories(Common() / gate);
        TestFolder::Write(Common() / gate / "gate.ini", "[Gate]\nURL=" + url + "\n");
    }

private:
    struct Entry {
        const char* variable;
        const char* folder;
    };
    static constexpr Entry kEntries[] = {{"VARSK_DOCUMENTS", "documents"},
                                         {"VARSK_COMMON_APPDATA", "common"},
                                         {"VARSK_LOCAL_APPDATA", "local"},
                                         {"VARSK_PROGRAM_DIR", "program"}};
    TestFolder m_root;
    std::vector<std::optional<std::string>> m_previous;
};
