#include "freshet/DownloaderEx.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace {

constexpr const char* kAgent = "HTTP DWONLOADER";
constexpr long kConnectTimeoutMs = 60000;
constexpr long kTransferTimeoutSeconds = 30;  // no byte sent or received for this long fails
constexpr std::size_t kFirstChunk = 5120;
constexpr std::size_t kChunkStep = 1024;
constexpr std::size_t kLastGrowableChunk = 19456;  // so a chunk never exceeds 20480
constexpr std::size_t kMaxChunk = kLastGrowableChunk + kChunkStep;
constexpr int kReadsPerInterval = 100;
constexpr std::size_t kMaxFileName = 260;

bool InitCurl()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix)
{
    return text.size() >= suffix.size() && platform::EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// One HTTP GET driven from the worker: the body is pulled in chunks, the way the
// read loop asks for it, so the transfer never runs ahead of the file by more than a
// few network buffers.
class Transfer {
public:
    ~Transfer()
    {
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi)
            curl_multi_cleanup(m_multi);
        if (m_headers)
            curl_slist_free_all(m_headers);
        if (m_url)
            curl_url_cleanup(m_url);
    }

    bool Create()
    {
        m_multi = curl_multi_init();
        m_easy = curl_easy_init();
        return m_multi && m_easy;
    }
    CURL* Easy() const { return m_easy; }
    CURLU*& Url() { return m_url; }
    curl_slist*& Headers() { return m_headers; }

    bool Start()
    {
        return curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK &&
               curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
               curl_multi_add_handle(m_multi, m_easy) == CURLM_OK;
    }

    // Runs the transfer until `enough()` holds or it has ended. False when `stop` was set.
    template <typename Enough>
    bool Pump(Enough enough, const std::atomic<bool>& stop)
    {
        while (!enough() && !m_done) {
            if (stop)
                return false;
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    m_done = true;
                    m_result = message->data.result;
                }
            }
            if (enough() || m_done)
                break;
            int ready = 0;
            curl_multi_poll(m_multi, nullptr, 0, 100, &ready);
        }
        return true;
    }

    bool GotBody() const { return m_gotBody; }
    bool Done() const { return m_done; }
    bool Failed() const { return m_done && m_result != CURLE_OK; }
    std::size_t Available() const { return m_buffer.size() - m_read; }

    std::size_t Take(char* out, std::size_t max)
    {
        const std::size_t n = std::min(max, Available());
        std::memcpy(out, m_buffer.data() + m_read, n);
        m_read += n;
        if (m_read == m_buffer.size()) {
            m_buffer.clear();
            m_read = 0;
        } else if (m_read > 64 * 1024) {
            m_buffer.erase(0, m_read);
            m_read = 0;
        }
        return n;
    }

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->m_buffer.append(data, size * count);
        transfer->m_gotBody = true;
        return size * count;
    }

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    CURLU* m_url = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_buffer;
    std::size_t m_read = 0;
    bool m_gotBody = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
};

}  // namespace

bool IsAllowedHost(const UpdateSettings& settings, std::wstring_view host)
{
    if (host.empty())
        return false;
    return std::any_of(settings.allowedHosts.begin(), settings.allowedHosts.end(),
                       [&](const std::wstring& allowed) { return platform::EqualNoCase(allowed, host); });
}

CDownloaderEx::CDownloaderEx(UpdateSettings settings) : m_settings(std::move(settings)) {}

CDownloaderEx::~CDownloaderEx()
{
    m_stop = true;
    JoinWorker();
}

void CDownloaderEx::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CDownloaderEx::SetSettings(const UpdateSettings& settings) { m_settings = settings; }

void CDownloaderEx::SetProgressCallback(ProgressCallback callback, void* user)
{
    std::lock_guard lock(m_callbackMutex);
    m_progress = callback;
    m_progressUser = user;
}

void CDownloaderEx::SetCompleteCallback(CompleteCallback callback, void* user)
{
    std::lock_guard lock(m_callbackMutex);
    m_complete = callback;
    m_completeUser = user;
}

void CDownloaderEx::SetErrorCallback(ErrorCallback callback, void* user)
{
    std::lock_guard lock(m_callbackMutex);
    m_error = callback;
    m_errorUser = user;
}

void CDownloaderEx::SetCredentialsCallback(CredentialsCallback callback, void* user)
{
    std::lock_guard lock(m_callbackMutex);
    m_credentials = callback;
    m_credentialsUser = user;
}

bool CDownloaderEx::CameFromAllowedHost() const { return IsAllowedHost(m_settings, m_webHost); }

ArchiveSeal CDownloaderEx::Received() const { return m_received; }

std::wstring CDownloaderEx::ObjectName(const std::wstring& serverPath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::wstring name;
    for (unsigned char c : platform::ToUtf8(serverPath)) {
        if (c == '/' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += static_cast<wchar_t>(c);
        } else {
            name += L'%';
            name += static_cast<wchar_t>(kHex[c >> 4]);
            name += static_cast<wchar_t>(kHex[c & 0x0F]);
        }
    }
    return name;
}

void CDownloaderEx::Download(const wchar_t* url, const wchar_t* path)
{
    // A worker that was stopped and forgotten ends before the next one uses the members.
    m_stop = true;
    JoinWorker();
    m_url = url ? url : L"";
    m_folder = path ? path : L"";
    m_filePath.clear();
    m_received = {};
    platform::LogWriteln(TRUE, L"CDownloaderEx::Download : lpURL=%s lpPath=%s", m_url.c_str(), m_folder.c_str());
    m_stop = false;
    m_done.Reset();
    m_worker = std::thread(&CDownloaderEx::ThreadURLDownload, this);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void CDownloaderEx::SetDownStop()
{
    if (!m_worker.joinable() || m_done.IsSet())
        return;
    platform::LogWriteln(TRUE, L"CDownloaderEx::SetDownStop 1");
    m_stop = true;
    platform::LogWriteln(TRUE, L"CDownloaderEx::SetDownStop 2");
}

void CDownloaderEx::ReportProgress(ULONGLONG total, ULONGLONG received)
{
    std::lock_guard lock(m_callbackMutex);
    if (m_progress)
        m_progress(total, received, m_progressUser);
}

bool CDownloaderEx::OpenFile()
{
    const std::size_t slash = m_url.rfind(L'/');
    if (slash == std::wstring::npos)
        return false;
    const std::wstring name = m_url.substr(slash + 1);
    if (name.size() >= kMaxFileName)
        return false;
    const bool installer = EndsWithNoCase(name, L".exe");
    // An installer keeps the server's name, which must then be one plain file name.
    if (installer && !platform::IsSafeName(name))
        return false;
    const mode_t mode = installer && CameFromAllowedHost() ? 0755 : 0644;
    if (installer && mode != 0755)
        platform::LogWriteln(TRUE, L"CDownloaderEx::OpenFile : %s is not an allowed host, the file is not runnable",
                             m_webHost.c_str());

    const wchar_t* const names[2] = {installer ? name.c_str() : L"updatefile.zip",
                                     installer ? name.c_str() : L"updatefile1.zip"};
    for (const wchar_t* fileName : names) {
        const std::wstring filePath = m_folder + L"/" + fileName;
        const int fd = ::open(platform::ToUtf8(filePath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                              mode);
        if (fd < 0)
            continue;
        ::fchmod(fd, mode);
        m_fd = fd;
        m_filePath = filePath;
        platform::LogWriteln(TRUE, L"CDownloaderEx::OpenFile : downinfo.GetURL()=%s", m_url.c_str());
        platform::LogWriteln(TRUE, L"CDownloaderEx::OpenFile : szFilePath=%s szFileName=%s", m_filePath.c_str(),
                             fileName);
        return true;
    }
    return false;
}

void CDownloaderEx::ThreadURLDownload()
{
    try {
        try {
            Run();
        } catch (const std::exception&) {
            // Out of memory or a failed thread call: still one error report, never a crash.
            throw DLExc(L"Can't open internet");
        }
    } catch (const DLExc& e) {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        {
            std::lock_guard lock(m_callbackMutex);
            if (m_error)
                m_error(e.Text().c_str(), e.Retry() ? TRUE : FALSE, m_errorUser);
        }
        platform::LogWriteln(TRUE, L"CDownloaderEx::ThreadURLDownload : error");
        m_done.Set();
    }
}

void CDownloaderEx::Run()
{
    platform::LogWriteln(TRUE, L"CDownloaderEx::ThreadURLDownload : start Thread");
    std::string user;
    std::string password;
    if (m_settings.proxyEnabled && m_settings.proxyType == 1) {
        user = platform::ToUtf8(m_settings.proxyUser);
        password = platform::ToUtf8(m_settings.proxyPassword);
    }

    if (!InitCurl())
        throw DLExc(L"Can't internet");
    Transfer transfer;
    if (!transfer.Create())
        throw DLExc(L"Can't open internet");
    CURL* easy = transfer.Easy();
    // Proxies come from the system's settings (the proxy variables of the environment).
    if (curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) != CURLE_OK)
        throw DLExc(L"Can't open internet");
    if (curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L) != CURLE_OK)
        throw DLExc(L"The callback function is not valid");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kTransferTimeoutSeconds);

    // Credentials are offered only to a server or proxy that asks for them.
    const std::string serverUser = m_serverUser.empty() ? user : platform::ToUtf8(m_serverUser);
    const std::string serverPassword = m_serverUser.empty() ? password : platform::ToUtf8(m_serverPassword);
    const std::string proxyUser = m_proxyUser.empty() ? user : platform::ToUtf8(m_proxyUser);
    const std::string proxyPassword = m_proxyUser.empty() ? password : platform::ToUtf8(m_proxyPassword);
    if (!serverUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
        curl_easy_setopt(easy, CURLOPT_USERNAME, serverUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, serverPassword.c_str());
    }
    if (!proxyUser.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
    }

    transfer.Url() = curl_url();
    const std::string host = platform::ToUtf8(m_webHost);
    const std::string port = std::to_string(m_webPort);
    if (!transfer.Url() || host.empty() || m_webPort == 0 ||
        curl_url_set(transfer.Url(), CURLUPART_SCHEME, "http", 0) != CURLUE_OK ||
        curl_url_set(transfer.Url(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(transfer.Url(), CURLUPART_PORT, port.c_str(), 0) != CURLUE_OK)
        throw DLExc(L"Can't connect internet");
    std::string origin;
    {
        char* text = nullptr;
        if (curl_url_get(transfer.Url(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
            throw DLExc(L"Can't connect internet");
        origin = text;
        curl_free(text);
        while (!origin.empty() && origin.back() == '/')
            origin.pop_back();
    }

    const std::wstring objectName = ObjectName(m_url);
    std::string path = platform::ToUtf8(objectName);
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    // The object name goes out exactly as encoded (no dot-segment or case normalisation).
    const std::string fullUrl = origin + path;
    if (objectName.size() > kMaxObjectName || curl_easy_setopt(easy, CURLOPT_URL, fullUrl.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) != CURLE_OK)
        throw DLExc(L"Can't HttpOpenRequest " + objectName);
    // Always the server's current file: no cached copy on the way.
    transfer.Headers() = curl_slist_append(transfer.Headers(), "Cache-Control: no-cache");
    transfer.Headers() = curl_slist_append(transfer.Headers(), "Pragma: no-cache");
    if (!transfer.Headers() || curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.Headers()) != CURLE_OK)
        throw DLExc(L"Can't HttpOpenRequest " + objectName);

    if (!transfer.Start())
        throw DLExc(L"Can't HttpSendRequest " + objectName);
    if (!transfer.Pump([&] { return transfer.GotBody(); }, m_stop))
        throw DLExc(L"");
    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        throw DLExc(L"Can't HttpQueryInfo " + objectName);
    if (status == 0)
        throw DLExc(L"Can't HttpSendRequest " + objectName);
    curl_off_t length = -1;
    ULONGLONG total = 0;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        total = static_cast<ULONGLONG>(length);

    if (status == 401 || status == 407) {
        CredentialsCallback ask;
        void* askUser;
        {
            std::lock_guard lock(m_callbackMutex);
            ask = m_credentials;
            askUser = m_credentialsUser;
        }
        std::wstring name;
        std::wstring secret;
        if (ask && ask(m_owner, status, name, secret, askUser) == CredentialsAnswer::Retry) {
            (status == 401 ? m_serverUser : m_proxyUser) = name;
            (status == 401 ? m_serverPassword : m_proxyPassword) = secret;
            throw DLExc(L"", true);
        }
        throw DLExc(L" Canceled by the user." + objectName);
    }
    if (status < 200 || status > 299)
        throw DLExc(L"Can't HttpQueryInfo " + objectName);

    if (total == 0) {
        if (transfer.Failed() && transfer.Available() == 0)
            throw DLExc(L"Can't InternetQueryDataAvailable " + objectName);
        total = transfer.Available();
    }

    if (!OpenFile())
        throw DLExc(L"Can't save file");
    // The bytes written are digested as they are written: the download's own record of
    // what it received, whatever lies at the file's name later.
    Sha256Digest digest;

    std::vector<char> block(kMaxChunk);
    std::size_t chunk = kFirstChunk;
    bool tuning = true;
    int reads = 0;
    ULONGLONG intervalBytes = 0;
    ULONGLONG bestSpeed = 0;
    DWORD intervalStart = platform::GetTickCount();
    ULONGLONG received = 0;
    while (true) {
        if (!transfer.Pump([&] { return transfer.Available() >= chunk; }, m_stop))
            throw DLExc(L"");
        if (transfer.Available() == 0 && transfer.Failed())
            throw DLExc(L"Can't InternetReadFile " + objectName);
        const std::size_t n = transfer.Take(block.data(), chunk);

        if (tuning) {
            intervalBytes += n;
            if (++reads == kReadsPerInterval) {
                // A whole interval inside one millisecond counts as one millisecond.
                const DWORD elapsed = std::max<DWORD>(platform::GetTickCount() - intervalStart, 1);
                const ULONGLONG speed = intervalBytes * 1000 / elapsed;
                platform::LogWriteln(TRUE, L"===========>[%03d] time:%d  len:%d  sum:%d  bps:%d", kReadsPerInterval,
                                     static_cast<int>(elapsed), static_cast<int>(chunk),
                                     static_cast<int>(std::min<ULONGLONG>(intervalBytes, INT_MAX)),
                                     static_cast<int>(std::min<ULONGLONG>(speed, INT_MAX)));
                if (speed >= bestSpeed) {
                    bestSpeed = speed;
                    if (chunk <= kLastGrowableChunk)
                        chunk += kChunkStep;
                } else {
                    tuning = false;
                }
                reads = 0;
                intervalBytes = 0;
                intervalStart = platform::GetTickCount();
            }
        }

        std::size_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(m_fd, block.data() + written, n - written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw DLExc(L"Error writing file " + m_filePath);
            written += static_cast<std::size_t>(w);
        }
        if (!digest.Add(block.data(), n))
            throw DLExc(L"Error writing file " + m_filePath);
        received += n;
        if (m_stop)
            throw DLExc(L"");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (n == 0)
            break;
        ReportProgress(total, received);
    }
    if (!m_stop)
        ReportProgress(total, received);
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed)
        throw DLExc(L"Error writing file " + m_filePath);
    m_received.name = std::filesystem::path(platform::ToUtf8(m_filePath)).filename().string();
    m_received.size = received;
    m_received.sha256 = digest.Text();
    if (m_received.sha256.empty())
        throw DLExc(L"Error writing file " + m_filePath);
    m_received.programsAllowed = CameFromAllowedHost();
    {
        std::lock_guard lock(m_callbackMutex);
        if (m_complete)
            m_complete(m_filePath.c_str(), m_completeUser);
    }
    platform::LogWriteln(TRUE, L"CDownloaderEx::ThreadURLDownload : Kill Thread");
    m_done.Set();
}
