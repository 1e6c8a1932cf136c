#pragma once
// CurlLibrary: libcurl, loaded when the first transfer (FTP or HTTP) needs it rather than
// with every program that links a module able to transfer, so that a board host that
// transfers nothing never maps curl and the TLS and Kerberos libraries it brings. Loaded once per process and kept for its life (the
// global set-up of curl cannot be undone safely while other threads may use it).
#include <curl/curl.h>

#include <string>

#include "platform/WinTypes.h"

struct SUITE_EXPORT CurlLibrary {
    // The file loaded, by its versioned name so that a development package is not needed.
    static constexpr const char* kFileName = "libcurl.so.4";

    // The loaded library with its global set-up done, or null when it cannot be loaded
    // (LoadError() then says why). Thread-safe; only the first call loads.
    static const CurlLibrary* Get();
    static const std::string& LoadError();

    CURLcode (*global_init)(long flags) = nullptr;
    CURLU* (*url)() = nullptr;
    CURLUcode (*url_set)(CURLU* handle, CURLUPart part, const char* content, unsigned int flags) = nullptr;
    CURLUcode (*url_get)(const CURLU* handle, CURLUPart part, char** content, unsigned int flags) = nullptr;
    void (*url_cleanup)(CURLU* handle) = nullptr;
    void (*free)(void* p) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* curl) = nullptr;
    void (*easy_reset)(CURL* curl) = nullptr;
    void (*easy_cleanup)(CURL* curl) = nullptr;
    char* (*easy_escape)(CURL* curl, const char* text, int length) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* curl) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* curl) = nullptr;
    CURLMcode (*multi_perform)(CURLM* multi, int* running) = nullptr;
    CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeoutMs, int* ready) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM* multi, int* queued) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM* multi) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;
};
