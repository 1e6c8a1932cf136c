#pragma once
// Points the file-sharing kit's settings (the all-users data folder) at a private
// folder and writes the FTP test server's account there, so that sessions opened with
// an empty user name log on to that server. The previous setting comes back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

#include "testing/FtpServer.h"
#include "testing/TestFolder.h"

class FileServerAccount {
public:
    FileServerAccount(const std::string& user, const std::string& password)
    {
        if (const char* old = std::getenv("VARSK_COMMON_APPDATA"))
            m_previous = old;
        ::setenv("VARSK_COMMON_APPDATA", m_folder.Path().c_str(), 1);
        Set(user, password);
    }
    explicit FileServerAccount(const FtpServer& server) : FileServerAccount(server.User(), server.Password()) {}
    ~FileServerAccount()
    {
        if (m_previous)
            ::setenv("VARSK_COMMON_APPDATA", m_previous->c_str(), 1);
        else
            ::unsetenv("VARSK_COMMON_APPDATA");
    }
    FileServerAccount(const FileServerAccount&) = delete;
    FileServerAccount& operator=(const FileServerAccount&) = delete;

    void Set(const std::string& user, const std::string& password)
    {
        std::filesystem::create_directories(m_folder / "FileClient");
        TestFolder::Write(m_folder / "FileClient/fileclient.ini",
                          "[Account]\nUser=" + user + "\nPassword=" + password + "\n");
    }

private:
    TestFolder m_folder;
    std::optional<std::string> m_previous;
};
