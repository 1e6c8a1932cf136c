#pragma once
// The FTP client behind a Ferrowire connection handle: the kit's client plus the
// walk from the server root, the creating walk of an upload, and the log lines.
#include <string>

#include "kits/ftpclient/FtpClient.h"

class CFTPClient : public kits::FtpClient {
public:
    ~CFTPClient() override = default;

    // Logs on and switches to active data connections. 1 or 0.
    int ConnectEx(const std::wstring& host, int port, const std::wstring& user, const std::wstring& password);
    // Enters the folder from the root, one segment at a time. A ".." segment is
    // refused before anything is entered, so a walk never leaves the named folder.
    int ChangeFolder(const std::wstring& path);
    // As ChangeFolder, creating each missing segment before entering it.
    int CreateFolder(const std::wstring& path);
    // Empties and removes the folder; the server root is refused.
    int DeleteFolder(const std::wstring& path);
    int Download(const std::wstring& serverPath, const std::wstring& localPath);
    // Stores only under a free name (kits::FtpClient::PutFile).
    int Upload(const std::wstring& localPath, const std::wstring& serverPath);
    // As Upload, over a file of the name that the caller's own earlier store made.
    int Replace(const std::wstring& localPath, const std::wstring& serverPath);
    // True when the last upload stored nothing because the name was taken.
    bool NameTaken() const { return m_nameTaken; }
    // The size the server names for the file, -1 for none (Ferrowire_GetFileSize).
    long long StoredSize(const std::wstring& serverPath);

private:
    bool m_nameTaken = false;
    bool m_replacing = false;
    struct WalkTexts;
    int Walk(const std::wstring& path, bool create);
    int Transfer(const std::wstring& serverPath, const std::wstring& localPath, bool upload);
};

// The object behind a connection handle.
class CFTPClientEx : public CFTPClient {};
