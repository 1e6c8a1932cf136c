// The FTP side of Ferrylink: one client and one entry list for the whole process.
#include "ftp/ferrylink/Ferrylink.h"

#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/PktParser.h"
#include "ftp/ferrylink/FTPFileStatus.h"
#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"

namespace {

// The library's client: created when the library loads, destroyed when it unloads.
// Passive data connections, 10 seconds for any wait on the server.
struct SharedClient {
    SharedClient()
    {
        const std::chrono::seconds limit(10);
        client.SetTimeouts(limit, limit, limit);
    }
    kits::FtpClient client;
};
SharedClient g_shared;
std::vector<CFTPFileStatus> g_entries;
bool g_nameTaken = false;  // the last upload or rename found its name taken

kits::FtpClient& Client() { return g_shared.client; }

bool Connected() { return Client().IsConnected(); }

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Fills the caller's buffer only when the whole name and its NUL fit.
int CopyEntry(int index, wchar_t* name, std::size_t capacity, int& isFolder, long& size, std::int64_t& time)
{
    if (index < 0 || static_cast<std::size_t>(index) >= g_entries.size() || !name)
        return 0;
    const CFTPFileStatus& entry = g_entries[static_cast<std::size_t>(index)];
    if (entry.m_strName.size() + 1 > capacity)
        return 0;
    platform::CopyToBuffer(name, capacity, entry.m_strName);
    isFolder = entry.IsFolder() ? 1 : 0;
    size = entry.m_nSize;
    time = entry.m_tModified;
    return 1;
}

std::int64_t LocalSize(const std::wstring& path)
{
    struct stat st{};
    return ::stat(platform::ToUtf8(path).c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

}  // namespace

int Ferrylink_Login(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password, int)
{
    if (Connected() || !host)
        return 0;
    if (!Client().Connect(host, port, Text(user), Text(password)))
        return 0;
    Client().KeepRecordsInAccountFolder();
    return 1;
}

void Ferrylink_Logout()
{
    if (Connected())
        Client().Disconnect();
}

int Ferrylink_GetList(const wchar_t* remoteFolder)
{
    if (!Connected())
        return -1;
    g_entries.clear();
    const auto entries = Client().List(Text(remoteFolder));
    if (!entries)
        return -1;
    for (const kits::FtpEntry& entry : *entries) {
        CFTPFileStatus status;
        status.m_strName = entry.name;
        status.m_strAttributes = entry.attributes;
        // The entry keeps a 32-bit size: a larger file reads as the largest such size
        // rather than as a negative or wrapped one.
        status.m_nSize = static_cast<std::int32_t>(
            std::min<std::int64_t>(entry.size, std::numeric_limits<std::int32_t>::max()));
        status.m_tModified = entry.modified;
        g_entries.push_back(std::move(status));
    }
    return static_cast<int>(g_entries.size());
}

int Ferrylink_GetAt(int index, wchar_t* name, int& isFolder, long& size, std::int64_t& time)
{
    return CopyEntry(index, name, MAX_PATH, isFolder, size, time);
}

int Ferrylink_GetAtEx(int index, wchar_t* name, int nameSize, int& isFolder, long& size, std::int64_t& time)
{
    if (nameSize <= 0)
        return 0;
    return CopyEntry(index, name, static_cast<std::size_t>(nameSize), isFolder, size, time);
}

int Ferrylink_CreateFolder(const wchar_t* remoteFolder)
{
    if (!Connected() || !remoteFolder)
        return 0;
    // The path and its closing '/' within 259 characters; a longer one would be cut
    // into another folder's name.
    const std::wstring text = std::wstring(remoteFolder) + L"/";
    if (text.size() > MAX_PATH - 1)
        return 0;
    CPktParser parser(L'/', L'/');
    parser.Parse(text.c_str(), static_cast<int>(text.size()));
    if (parser.m_tokens.empty())
        return 0;
    std::wstring path;
    for (const std::wstring& segment : parser.m_tokens) {
        path += L"/" + segment;
        Client().CreateRemoteDir(path);  // an existing folder is no failure here
    }
    return 1;
}

int Ferrylink_Download(const wchar_t* remoteFile, const wchar_t* localFile)
{
    if (!Connected() || !remoteFile || !localFile)
        return 0;
    const std::wstring local(localFile);
    return Client().GetFileFrom(remoteFile, local, LocalSize(local)) ? 1 : 0;
}

int Ferrylink_Upload(const wchar_t* localFile, const wchar_t* remoteFile)
{
    g_nameTaken = false;
    if (!Connected() || !remoteFile || !localFile)
        return 0;
    const kits::FtpStore stored = Client().PutFile(localFile, remoteFile);
    g_nameTaken = stored == kits::FtpStore::NameTaken;
    return stored == kits::FtpStore::Stored ? 1 : 0;
}

int Ferrylink_Rename(const wchar_t* from, const wchar_t* to)
{
    g_nameTaken = false;
    if (!Connected() || !from || !to)
        return 0;
    const kits::FtpStore renamed = Client().RenameRemoteFile(from, to);
    g_nameTaken = renamed == kits::FtpStore::NameTaken;
    return renamed == kits::FtpStore::Stored ? 1 : 0;
}

int Ferrylink_NameTaken() { return g_nameTaken ? 1 : 0; }

int Ferrylink_Delete(const wchar_t* remoteFile)
{
    if (!Connected() || !remoteFile)
        return 0;
    return Client().DeleteRemoteFile(remoteFile) ? 1 : 0;
}
