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
    int Upload(const std::wstring& localPath, const std::wstring& serverPath);
    // The size the server names for the file, -1 for none (Ferrowire_GetFileSize).
    long long StoredSize(const std::wstring& serverPath);

private:
    struct WalkTexts;
    int Walk(const std::wstring& path, bool create);
    int Transfer(const std::wstring& serverPath, const std::wstring& localPath, bool upload);
};

// The object behind a connection handle.
class CFTPClientEx : public CFTPClient {};
