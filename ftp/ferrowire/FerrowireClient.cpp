#include "ftp/ferrowire/FerrowireClient.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/PktParser.h"
#include "ftp/ferrowire/FtpLog.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SessionTimings.h"

namespace {

std::wstring Normalised(const std::wstring& path) { return platform::ToLocalSeparators(path); }

// The text after the last separator, or the whole path.
std::wstring FileNameOf(const std::wstring& path) { return std::wstring(platform::FileNameOf(std::wstring_view(path))); }

// The text before the last '/'; empty when there is none.
std::wstring FolderOf(const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::vector<std::wstring> Segments(const std::wstring& path)
{
    CPktParser parser(L'/', L'/');
    parser.Parse(path.c_str(), static_cast<int>(path.size()));
    return parser.m_tokens;
}

}  // namespace

struct CFTPClient::WalkTexts {
    const wchar_t* start;
    const wchar_t* notConnected;
    const wchar_t* rootFailed;  // daily line when "/" cannot be entered
    bool rootFailedNamesInput;  // that line names the path as passed in, else the normalised one
    const wchar_t* result;
    const wchar_t* folder;
    const wchar_t* failed;
    const wchar_t* consoleResult;
};

int CFTPClient::ConnectEx(const std::wstring& host, int port, const std::wstring& user, const std::wstring& password)
{
    const platform::SessionTimings timings = platform::GetSessionTimings();
    SetTimeouts(std::chrono::milliseconds(timings.ftpConnectMs), std::chrono::milliseconds(timings.ftpReplyMs),
                std::chrono::milliseconds(timings.ftpStalledMs));
    if (!Connect(host, port, user, password)) {
        platform::LogWriteln(FALSE, L"CFTPClient::ConnectEx() => FAILED");
        return 0;
    }
    SetPassive(false);
    KeepRecordsInAccountFolder();
    platform::LogWriteln(FALSE, L"CFTPClient::ConnectEx() => SUCCESS");
    return 1;
}

int CFTPClient::ChangeFolder(const std::wstring& path) { return Walk(path, false); }
int CFTPClient::CreateFolder(const std::wstring& path) { return Walk(path, true); }

int CFTPClient::Walk(const std::wstring& path, bool create)
{
    static const WalkTexts kChange = {
        L"폴더변경 => 폴더 : %s", L"폴더변경 실패 => FTP연결 오류 => 폴더 : %s", L"폴더변경 실패 => 폴더 : %s", false,
        L"폴더변경 %s => 폴더 : %s", L"CFTPClient::ChangeFolder() => FOLDER : %s",
        L"CFTPClient::ChangeFolder() => ChangeRemoteDir FAILED : %s", L"CFTPClient::ChangeFolder() => RESULT : %d"};
    static const WalkTexts kCreate = {
        L"폴더생성 => 폴더 : %s", L"폴더생성 실패 => FTP연결 오류 => 폴더 : %s",
        L"폴더생성 실패 => ROOT 폴더에러 => 폴더 : %s", true, L"폴더생성 %s => 폴더 : %s",
        L"CFTPClient::CreateFolder() => FOLDER : %s", L"CFTPClient::CreateFolder() => ChangeRemoteDir FAILED : %s",
        L"CFTPClient::CreateFolder() => RESULT : %d"};
    const WalkTexts& t = create ? kCreate : kChange;

    WriteLog(t.start, path.c_str());
    if (!IsConnected()) {
        WriteLog(t.notConnected, path.c_str());
        return 0;
    }
    std::wstring normalised = Normalised(path);
    if (normalised.empty())
        return 0;
    if (normalised.back() != L'/')
        normalised += L'/';
    const std::vector<std::wstring> segments = Segments(normalised);

    int result = 1;
    // ".." would lead out of the folder the caller named: such a path is not walked at all.
    if (std::find(segments.begin(), segments.end(), L"..") != segments.end()) {
        platform::LogWriteln(FALSE, t.failed, L"..");
        result = 0;
    } else {
        if (!ChangeRemoteDir(L"/")) {
            platform::LogWriteln(FALSE, t.failed, L"/");
            WriteLog(t.rootFailed, t.rootFailedNamesInput ? path.c_str() : normalised.c_str());
            return 0;
        }
        for (const std::wstring& segment : segments) {
            if (segment.empty())
                continue;
            platform::LogWriteln(FALSE, t.folder, segment.c_str());
            if (create)
                CreateRemoteDir(segment);  // an existing folder refuses; it is simply entered
            if (!ChangeRemoteDir(segment)) {
                platform::LogWriteln(FALSE, t.failed, segment.c_str());
                result = 0;
                break;
            }
        }
    }
    WriteLog(t.result, result ? L"성공" : L"실패", normalised.c_str());
    platform::LogWriteln(FALSE, t.consoleResult, result);
    return result;
}

int CFTPClient::DeleteFolder(const std::wstring& path)
{
    WriteLog(L"폴더삭제 => 폴더 : %s", path.c_str());
    if (!IsConnected()) {
        WriteLog(L"폴더삭제 실패 => FTP연결 오류 => 폴더 : %s", path.c_str());
        return 0;
    }
    const std::wstring normalised = Normalised(path);
    // The folder to remove is the last named one: a trailing '/' or "." names the same
    // folder. A path that names none is the server root, which is never deleted.
    std::wstring name;
    for (const std::wstring& segment : Segments(normalised + L'/'))
        if (!segment.empty() && segment != L".")
            name = segment;
    if (name.empty()) {
        platform::LogWriteln(FALSE, L"CFTPClient::DeleteFolder() => FAILED : %s", normalised.c_str());
        WriteLog(L"폴더삭제 실패 => 폴더 : %s", path.c_str());
        return 0;
    }
    if (!ChangeFolder(normalised))
        return 0;
    DeleteTree();
    ChangeRemoteDir(L"..");
    if (!RemoveRemoteDir(name)) {
        platform::LogWriteln(FALSE, L"CFTPClient::DeleteFolder() => FAILED : %s", normalised.c_str());
        WriteLog(L"폴더삭제 실패 => 폴더 : %s", path.c_str());
        return 0;
    }
    WriteLog(L"폴더삭제 성공 => 폴더 : %s", path.c_str());
    platform::LogWriteln(FALSE, L"CFTPClient::DeleteFolder() => SUCCESS : %s", normalised.c_str());
    return 1;
}

namespace {

struct TransferTexts {
    const wchar_t* start;
    const wchar_t* success;
    const wchar_t* failure;
    const wchar_t* consoleSuccess;
    const wchar_t* consoleFailure;
};

constexpr TransferTexts kDownload = {
    L"파일 다운로드 => 서버파일 : %s, 로컬파일 : %s", L"파일 다운로드 성공 => : %s, 로컬파일 : %s",
    L"파일 다운로드 실패 => : %s, 로컬파일 : %s", L"CFTPClient::Download() => SUCCESS => SOURCE : %s, LOCALFILE : %s",
    L"CFTPClient::Download() => FAILED => SOURCE : %s, LOCALFILE : %s"};
constexpr TransferTexts kUpload = {
    L"파일 업로드 => 서버파일 : %s, 로컬파일 : %s", L"파일 업로드 성공 => 서버파일 : %s, 로컬파일 : %s",
    L"파일 업로드 실패 => 서버파일 : %s, 로컬파일 : %s", L"CFTPClient::Upload() => SUCCESS => SOURCE : %s, LOCALFILE : %s",
    L"CFTPClient::Upload() => FAILED => SOURCE : %s, LOCALFILE : %s"};

}  // namespace

int CFTPClient::Download(const std::wstring& serverPath, const std::wstring& localPath)
{
    return Transfer(serverPath, localPath, false);
}

int CFTPClient::Upload(const std::wstring& localPath, const std::wstring& serverPath)
{
    m_replacing = false;
    return Transfer(serverPath, localPath, true);
}

int CFTPClient::Replace(const std::wstring& localPath, const std::wstring& serverPath)
{
    m_replacing = true;
    const int result = Transfer(serverPath, localPath, true);
    m_replacing = false;
    return result;
}

int CFTPClient::Transfer(const std::wstring& serverPath, const std::wstring& localPath, bool upload)
{
    m_nameTaken = false;
    if (!IsConnected())
        return 0;
    const TransferTexts& t = upload ? kUpload : kDownload;
    const std::wstring server = Normalised(serverPath);
    const wchar_t* local = localPath.c_str();
    WriteLog(t.start, server.c_str(), local);
    const std::wstring folder = FolderOf(server);
    if (!(upload ? CreateFolder(folder) : ChangeFolder(folder)))
        return 0;
    const std::wstring name = FileNameOf(server);
    int result = 0;
    if (upload) {
        // A file that may be replaced is replaced only while it is the one seen here,
        // so that a store of another that lands meanwhile is never lost.
        const std::optional<kits::FtpStamp> seen = m_replacing ? FileStamp(name) : std::nullopt;
        const kits::FtpStore stored = seen ? ReplaceFile(localPath, name, *seen) : PutFile(localPath, name);
        m_nameTaken = stored == kits::FtpStore::NameTaken;
        result = stored == kits::FtpStore::Stored ? 1 : 0;
        if (m_nameTaken)
            WriteLog(L"파일 업로드 안 함 => 같은 이름의 파일이 서버에 있음 : %s", server.c_str());
    } else {
        result = GetFile(name, localPath) ? 1 : 0;
    }
    WriteLog(result ? t.success : t.failure, server.c_str(), local);
    platform::LogWriteln(FALSE, result ? t.consoleSuccess : t.consoleFailure, name.c_str(), local);
    return result;
}

long long CFTPClient::StoredSize(const std::wstring& serverPath)
{
    if (!IsConnected())
        return -1;
    std::wstring path = Normalised(serverPath);
    if (path.empty() || path.front() != L'/')
        path.insert(path.begin(), L'/');  // walked from the server root, as every path here
    const std::optional<std::int64_t> size = StoredFileSize(path);
    WriteLog(L"파일 크기 => 서버파일 : %s, 크기 : %lld", path.c_str(), static_cast<long long>(size.value_or(-1)));
    platform::LogWriteln(FALSE, L"CFTPClient::StoredSize() => %s : %lld", path.c_str(),
                         static_cast<long long>(size.value_or(-1)));
    return size ? static_cast<long long>(*size) : -1;
}
