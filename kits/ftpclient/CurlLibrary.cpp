#include "kits/ftpclient/CurlLibrary.h"

#include <dlfcn.h>

namespace {

struct LoadedCurl {
    CurlLibrary library;
    std::string error;
    bool ok = false;
};

template <typename Fn>
bool Bind(void* handle, const char* name, Fn& slot, std::string& error)
{
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!slot)
        error = std::string(CurlLibrary::kFileName) + " has no " + name;
    return slot != nullptr;
}

LoadedCurl Load()
{
    LoadedCurl loaded;
    void* handle = dlopen(CurlLibrary::kFileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        loaded.error = std::string("cannot load ") + CurlLibrary::kFileName + (why ? std::string(": ") + why : "");
        return loaded;
    }
    CurlLibrary& c = loaded.library;
    std::string& e = loaded.error;
    const bool bound = Bind(handle, "curl_global_init", c.global_init, e) && Bind(handle, "curl_url", c.url, e) &&
                       Bind(handle, "curl_url_set", c.url_set, e) && Bind(handle, "curl_url_get", c.url_get, e) &&
                       Bind(handle, "curl_url_cleanup", c.url_cleanup, e) && Bind(handle, "curl_free", c.free, e) &&
                       Bind(handle, "curl_easy_init", c.easy_init, e) &&
                       Bind(handle, "curl_easy_setopt", c.easy_setopt, e) &&
                       Bind(handle, "curl_easy_getinfo", c.easy_getinfo, e) &&
                       Bind(handle, "curl_easy_perform", c.easy_perform, e) &&
                       Bind(handle, "curl_easy_reset", c.easy_reset, e) &&
                       Bind(handle, "curl_easy_cleanup", c.easy_cleanup, e) &&
                       Bind(handle, "curl_easy_escape", c.easy_escape, e) &&
                       Bind(handle, "curl_easy_strerror", c.easy_strerror, e) &&
                       Bind(handle, "curl_multi_init", c.multi_init, e) &&
                       Bind(handle, "curl_multi_add_handle", c.multi_add_handle, e) &&
                       Bind(handle, "curl_multi_remove_handle", c.multi_remove_handle, e) &&
                       Bind(handle, "curl_multi_perform", c.multi_perform, e) &&
                       Bind(handle, "curl_multi_poll", c.multi_poll, e) &&
                       Bind(handle, "curl_multi_info_read", c.multi_info_read, e) &&
                       Bind(handle, "curl_multi_cleanup", c.multi_cleanup, e) &&
                       Bind(handle, "curl_slist_append", c.slist_append, e) &&
                       Bind(handle, "curl_slist_free_all", c.slist_free_all, e);
    if (!bound) {
        dlclose(handle);
        return loaded;
    }
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        e = std::string(CurlLibrary::kFileName) + " failed its global set-up";
        return loaded;  // kept mapped: a half-done set-up must not be unloaded under it
    }
    loaded.ok = true;
    return loaded;
}

const LoadedCurl& Loaded()
{
    static const LoadedCurl loaded = Load();
    return loaded;
}

}  // namespace

const CurlLibrary* CurlLibrary::Get()
{
    const LoadedCurl& loaded = Loaded();
    return loaded.ok ? &loaded.library : nullptr;
}

const std::string& CurlLibrary::LoadError() { return Loaded().error; }
