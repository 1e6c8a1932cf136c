#include "kits/reelgate/Reelgate.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ModuleLog.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

#ifndef REELGATE_NAME
#error "REELGATE_NAME names the gate's settings folder"
#endif

namespace {

// The limits of a request: connecting, and the whole exchange. A request sent whole
// that gets no complete answer within them may still have been taken (kGateNoAnswer).
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kRequestTimeoutSeconds = 30;
// Bytes of an answer that are read; the rest is dropped (only the status counts).
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// The whole request's limit; VARSK_GATE_TIMEOUT_MS shortens it for tests.
long RequestTimeoutMs()
{
    if (const char* v = std::getenv("VARSK_GATE_TIMEOUT_MS"); v && *v) {
        const long ms = std::strtol(v, nullptr, 10);
        if (ms > 0)
            return ms;
    }
    return kRequestTimeoutSeconds * 1000;
}

// What became of the calling thread's last request (Portreeve_GetLastResult).
thread_local int t_lastResult = kGateRefused;

std::mutex g_mutex;
std::string g_host;
int g_port = 0;

void EnsureCurlGlobal()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// A host name or an IPv4 address: letters, digits, dots and hyphens, nothing that
// could turn the address into another URL.
bool IsPlainHost(std::wstring_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (wchar_t c : host) {
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                        c == L'.' || c == L'-';
        if (!ok)
            return false;
    }
    return true;
}

// The gate's address from the settings: "<all-users data>/<gate>/gate.ini", else the
// installation's "<program folder>/<gate>.ini" as shipped (section "Gate", key "URL").
std::string ConfiguredUrl()
{
    const std::wstring override =
        platform::SpecialFolderW(platform::Folder::CommonSettings) + L"/" REELGATE_NAME L"/gate.ini";
    const std::wstring shipped = platform::SpecialFolderW(platform::Folder::Program) + L"/" REELGATE_NAME L".ini";
    std::wstring url = platform::ReadProfileString(override, L"Gate", L"URL");
    if (url.empty())
        url = platform::ReadProfileString(shipped, L"Gate", L"URL");
    return platform::ToUtf8(url);
}

// The URL from the settings, when it is an http or https address.
std::string ConfiguredBase()
{
    const std::string url = ConfiguredUrl();
    if (url.empty())
        return {};
    CURLU* handle = curl_url();
    if (!handle)
        return {};
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* scheme = nullptr;
    if (ok && curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        const std::string s = scheme;
        ok = s == "http" || s == "https";
    } else {
        ok = false;
    }
    curl_free(scheme);
    curl_url_cleanup(handle);
    if (!ok)
        return {};
    return url.back() == '/' ? url : url + "/";
}

// Where a request goes: the settings' URL, else the server of SetServerInfo. Empty
// when neither is usable.
std::string BaseUrl()
{
    std::string base = ConfiguredBase();
    if (!base.empty())
        return base;
    std::lock_guard lock(g_mutex);
    if (g_host.empty())
        return {};
    return "http://" + g_host + ":" + std::to_string(g_port) + "/";
}

size_t DropAnswer(char*, size_t size, size_t count, void* userData)
{
    auto* received = static_cast<std::size_t*>(userData);
    *received += size * count;
    return *received > kMaxAnswerBytes ? 0 : size * count;
}

int Judge(const char* function, int result, const char* why, long status)
{
    t_lastResult = result;
    if (result == kGateNoAnswer)
        platform::LogWriteln(TRUE, L"Reelgate %hs: sent, but no complete answer (%hs): the server may have taken it",
                             function, why);
    else if (result == kGateRefused)
        platform::LogWriteln(TRUE, L"Reelgate %hs: refused (%hs, status %ld)", function, why, status);
    return result == kGateAccepted ? 1 : 0;
}

int Post(const char* function, const wchar_t* json)
{
    t_lastResult = kGateRefused;
    if (!json)
        return Judge(function, kGateRefused, "no request", 0);
    const std::string base = BaseUrl();
    if (base.empty())
        return Judge(function, kGateRefused, "no server", 0);
    EnsureCurlGlobal();
    CURL* curl = curl_easy_init();
    if (!curl)
        return Judge(function, kGateRefused, "no connection", 0);
    const std::string url = base + function;
    const std::string body = platform::ToUtf8(json);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    headers = curl_slist_append(headers, "Expect:");
    std::size_t received = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, RequestTimeoutMs());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DropAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    long status = 0;
    const CURLcode code = curl_easy_perform(curl);
    // An answer too long to keep still carries its status.
    const bool complete = code == CURLE_OK || code == CURLE_WRITE_ERROR;
    if (complete)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Whether the whole request went out: only then can the server have taken it.
    long requestBytes = 0;
    curl_off_t bodyBytes = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &bodyBytes);
    const bool sent = requestBytes > 0 && bodyBytes >= static_cast<curl_off_t>(body.size());
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (complete)
        return Judge(function, status >= 200 && status <= 299 ? kGateAccepted : kGateRefused, "answered", status);
    // A reply cut short or too slow is no refusal: the request arrived whole, and a retry
    // could ask the server a second time.
    return Judge(function, sent ? kGateNoAnswer : kGateRefused, curl_easy_strerror(code), 0);
}

}  // namespace

int Portreeve_SetServerInfo(const wchar_t* host, int port)
{
    const std::wstring text = host ? host : L"";
    std::lock_guard lock(g_mutex);
    if (IsPlainHost(text) && port > 0 && port <= 65535) {
        g_host = platform::ToUtf8(text);
        g_port = port;
    } else {
        g_host.clear();
        g_port = 0;
    }
    return 1;
}

int Portreeve_ToMP4V3(const wchar_t* json) { return Post("ToMP4V3", json); }

int Portreeve_GetLastResult() { return t_lastResult; }

int Portreeve_UpdateVCTableV3(const wchar_t* json) { return Post("UpdateVCTableV3", json); }
