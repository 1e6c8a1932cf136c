#include "slatehall/contents/fileserver/HttpDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kits/ftpclient/CurlLibrary.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"
#include "platform/ui/CredentialsDialog.h"

namespace {

// Failure texts of the download window; "%1" is replaced by the error number.
const wchar_t* FailureText(int id)
{
    switch (id) {
    case 1257: return L"Failed to parse the URL";
    case 1242: return L"An error occured while opening the file to be downloaded, Error:%1";
    case 1258: return L"Failed to download";
    case 1237: return L"An error occurred while attempting to download the file, Error:%1";
    case 1238: return L"An error occurred connecting to the server, Error:%1";
    case 1244: return L"Failed to receive a valid response from the server";
    case 1245: return L"Failed to receive a valid HTTP response from the server";
    case 1246: return L"An error occurred while downloading the file, Error:%1";
    default: return L"";
    }
}

// Blocks of at most this many bytes are read, written and reported.
constexpr long kBlockBytes = 1024;

// The URL split as the platform's parser would: a scheme and a host are needed.
bool ParseUrl(const CurlLibrary& curl, const std::string& url, std::string& normalised)
{
    CURLU* handle = curl.url();
    if (!handle)
        return false;
    bool ok = curl.url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* scheme = nullptr;
    char* host = nullptr;
    if (ok)
        ok = curl.url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
             curl.url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    if (ok) {
        const std::string s = scheme;
        ok = s == "http" || s == "https";
    }
    char* full = nullptr;
    if (ok && curl.url_get(handle, CURLUPART_URL, &full, 0) == CURLUE_OK)
        normalised = full;
    else
        ok = false;
    curl.free(full);
    curl.free(scheme);
    curl.free(host);
    curl.url_cleanup(handle);
    return ok;
}

struct Transfer {
    CHttpDownload* self = nullptr;
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
    int file = -1;
    const std::atomic<bool>* cancel = nullptr;
    const CHttpDownload::ProgressCallback* progress = nullptr;
    long status = 0;
    bool first = true;
    bool discarding = false;  // the body of a login challenge
    bool writeFailed = false;
    int writeErrno = 0;
    DWORD total = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (*t.cancel)
        return 0;
    if (t.first) {
        t.first = false;
        t.lib->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.status);
        t.discarding = t.status == 401 || t.status == 407;
        if (t.status == 200) {
            curl_off_t length = -1;
            if (t.lib->easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0 &&
                *t.progress)
                (*t.progress)(static_cast<DWORD>(length), 0);
        }
    }
    if (t.discarding)
        return bytes;
    if (t.status != 200)
        return 0;
    size_t written = 0;
    while (written < bytes) {
        const ssize_t n = ::write(t.file, data + written, bytes - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t.writeFailed = true;
            t.writeErrno = errno;
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    t.total += static_cast<DWORD>(bytes);
    if (*t.progress)
        (*t.progress)(0, t.total);
    return bytes;
}

// Also runs while the connection waits for data, so a cancel does not wait for the
// next block of a slow server.
int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return *static_cast<Transfer*>(user)->cancel ? 1 : 0;
}

}  // namespace

CHttpDownload::CHttpDownload(QWidget* parent) : QWidget(parent), MessageWindow(this)
{
    hide();
}

CHttpDownload::~CHttpDownload()
{
    // A worker waiting for the credentials dialog gives up once cancelled.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    if (m_file >= 0) {
        ::close(m_file);
        ::unlink(platform::ToUtf8(m_partPath).c_str());
    }
}

bool CHttpDownload::AskCredentials(int status, std::wstring& user, std::wstring& password)
{
    if (m_credentials)
        return m_credentials(status, user, password);
    // Asked only by a running download, so curl is loaded.
    const CurlLibrary& curl = *CurlLibrary::Get();
    char* host = nullptr;
    CURLU* url = curl.url();
    if (url && curl.url_set(url, CURLUPART_URL, m_parsedUrl.c_str(), 0) == CURLUE_OK)
        curl.url_get(url, CURLUPART_HOST, &host, 0);
    const std::wstring prompt = platform::CredentialsPrompt(status, platform::FromUtf8(host ? host : ""));
    curl.free(host);
    curl.url_cleanup(url);
    platform::Credentials typed{user, password};
    const HWND owner = m_notify ? m_notify : GetSafeHwnd();
    if (!platform::AskCredentials(owner, prompt, typed, [this] { return m_cancel.load(); }))
        return false;
    user = typed.user;
    password = typed.password;
    return true;
}

void CHttpDownload::SetCredentials(const std::wstring& user, const std::wstring& password)
{
    m_user = user;
    m_password = password;
}

std::wstring CHttpDownload::ErrorText() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_error;
}

std::wstring CHttpDownload::ObjectFileName(const std::wstring& url)
{
    std::wstring path = url;
    const std::size_t scheme = path.find(L"://");
    if (scheme != std::wstring::npos) {
        const std::size_t slash = path.find(L'/', scheme + 3);
        path = slash == std::wstring::npos ? std::wstring() : path.substr(slash);
    }
    const std::size_t end = path.find_first_of(L"?#");
    if (end != std::wstring::npos)
        path.resize(end);
    std::size_t at = path.rfind(L'/');
    if (at == std::wstring::npos)
        at = path.rfind(L'\\');
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

void CHttpDownload::SetError(int textId, long number)
{
    std::wstring text = FailureText(textId);
    const std::size_t at = text.find(L"%1");
    if (at != std::wstring::npos)
        text.replace(at, 2, std::to_wstring(number));
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_error = text;
}

// Every failure closes and deletes what was written; the final name is never created.
void CHttpDownload::Fail(int textId, long number)
{
    SetError(textId, number);
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
        ::unlink(platform::ToUtf8(m_partPath).c_str());
    }
    Finish(1);
}

void CHttpDownload::Finish(WPARAM result)
{
    m_done = true;
    platform::PostMessage(GetSafeHwnd(), UM_HTTP_DOWNLOAD, result, 0);
}

BOOL CHttpDownload::StartDownload(const std::wstring& url, const std::wstring& localPath)
{
    if (m_worker.joinable())
        return FALSE;
    m_url = url;
    m_localPath = localPath;
    m_cancel = false;
    m_done = false;

    const CurlLibrary* curl = CurlLibrary::Get();
    if (!curl) {
        {
            std::lock_guard<std::mutex> lock(m_errorLock);
            m_error = L"HTTP downloads are not available: " + platform::FromUtf8(CurlLibrary::LoadError());
        }
        Finish(1);
        return FALSE;
    }
    const std::string narrow = platform::ToUtf8(url);
    if (!ParseUrl(*curl, narrow, m_parsedUrl) && !ParseUrl(*curl, "http://" + narrow, m_parsedUrl)) {
        Fail(1257, 0);
        return FALSE;
    }

    // The bytes go to a hidden name beside the target and are renamed onto it only when
    // the download is complete, so a failed or cancelled download never leaves a partial
    // file under the final name. Created exclusively: nothing existing is reused.
    const std::wstring folder = localPath.substr(0, localPath.find_last_of(L"/\\") + 1);
    const std::wstring name = localPath.substr(folder.size());
    for (int attempt = 0; attempt < 100 && m_file < 0; ++attempt) {
        m_partPath = folder + L"." + name + L"." + std::to_wstring(::getpid()) + L"-" + std::to_wstring(attempt) +
                     L".part";
        m_file = ::open(platform::ToUtf8(m_partPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        platform::FileModeIn(platform::ToUtf8(m_partPath), 0644));
        if (m_file < 0 && errno != EEXIST)
            break;
    }
    if (m_file < 0 || name.empty()) {
        const int error = m_file < 0 ? errno : EISDIR;
        if (m_file >= 0) {
            ::close(m_file);
            m_file = -1;
            ::unlink(platform::ToUtf8(m_partPath).c_str());
        }
        Fail(1242, error);
        return FALSE;
    }
    m_fileName = ObjectFileName(platform::FromUtf8(m_parsedUrl));

    try {
        m_worker = std::thread([this] { Download(); });
    } catch (const std::system_error&) {
        Fail(1258, 0);
        return FALSE;
    }
    return TRUE;
}

void CHttpDownload::Download()
{
    const CurlLibrary& lib = *CurlLibrary::Get();  // loaded by StartDownload
    CURL* curl = lib.easy_init();
    if (!curl) {
        Fail(1237, 0);
        return;
    }
    if (m_cancel) {
        lib.easy_cleanup(curl);
        ::close(m_file);
        m_file = -1;
        ::unlink(platform::ToUtf8(m_partPath).c_str());
        Finish(0);
        return;
    }
    Transfer t;
    t.self = this;
    t.lib = &lib;
    t.curl = curl;
    t.file = m_file;
    t.cancel = &m_cancel;
    t.progress = &m_progress;

    lib.easy_setopt(curl, CURLOPT_URL, m_parsedUrl.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    lib.easy_setopt(curl, CURLOPT_BUFFERSIZE, kBlockBytes);
    lib.easy_setopt(curl, CURLOPT_USERAGENT, "Slatehall");
    lib.easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    // The reply is always fetched again, never taken from a cache.
    struct curl_slist* headers = lib.slist_append(nullptr, "Accept: */*");
    headers = lib.slist_append(headers, "Cache-Control: no-cache");
    headers = lib.slist_append(headers, "Pragma: no-cache");
    lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnTick);
    lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    std::wstring user = m_user;
    std::wstring password = m_password;
    int failText = 0;
    long failNumber = 0;
    for (;;) {
        if (!user.empty()) {
            lib.easy_setopt(curl, CURLOPT_USERNAME, platform::ToUtf8(user).c_str());
            lib.easy_setopt(curl, CURLOPT_PASSWORD, platform::ToUtf8(password).c_str());
        }
        t.first = true;
        t.status = 0;
        t.discarding = false;
        const CURLcode code = lib.easy_perform(curl);
        if (m_cancel)
            break;
        if (t.first)  // no body: take the status from the reply itself
            lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
        if (t.writeFailed) {
            failText = 1246;
            failNumber = t.writeErrno;
            break;
        }
        if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || code == CURLE_SSL_CONNECT_ERROR ||
            code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SEND_ERROR || code == CURLE_OPERATION_TIMEDOUT ||
            code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_SSL_CACERT_BADFILE) {
            failText = 1238;
            failNumber = code;
            break;
        }
        if (t.status == 0) {
            failText = code == CURLE_OK ? 1244 : 1238;
            failNumber = code;
            break;
        }
        if (t.status == 401 || t.status == 407) {
            // The credentials dialog: Retry sends the request again with what was typed;
            // Cancel goes on with the rest of the reply, whose body was read and dropped,
            // so the download ends complete with an empty file.
            if (!m_cancel && AskCredentials(static_cast<int>(t.status), user, password) && !m_cancel)
                continue;
            break;
        }
        if (t.status != 200) {
            failText = 1245;
            failNumber = t.status;
            break;
        }
        if (code != CURLE_OK) {
            failText = 1246;
            failNumber = code;
            break;
        }
        break;
    }
    lib.slist_free_all(headers);
    lib.easy_cleanup(curl);

    if (m_cancel) {
        ::close(m_file);
        m_file = -1;
        ::unlink(platform::ToUtf8(m_partPath).c_str());
        Finish(2);
        return;
    }
    if (failText) {
        Fail(failText, failNumber);
        return;
    }
    const int closed = ::close(m_file);
    m_file = -1;
    const int closeErrno = errno;
    if (closed != 0 ||
        std::rename(platform::ToUtf8(m_partPath).c_str(), platform::ToUtf8(m_localPath).c_str()) != 0) {
        const int error = closed != 0 ? closeErrno : errno;
        ::unlink(platform::ToUtf8(m_partPath).c_str());
        SetError(1246, error);
        Finish(1);
        return;
    }
    Finish(2);
}

LRESULT CHttpDownload::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_HTTP_DOWNLOAD) {
        if (m_worker.joinable())
            m_worker.join();
        if (m_notify) {
            if (m_cancel)
                platform::SendMessage(m_notify, UM_HTTP_DOWNLOAD, 0, 0);
            else
                platform::SendMessage(m_notify, UM_HTTP_DOWNLOAD, wParam, lParam);
        }
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}
