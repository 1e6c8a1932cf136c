#pragma once
// Loading a module by its suite name ("Logger" is libLogger.so) and resolving its
// exports by name: the program's folder is searched first, then the folder of the
// library that asks.
#include <memory>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

class SUITE_EXPORT Module {
public:
    // Null when the module cannot be found or loaded.
    static std::unique_ptr<Module> Load(const std::string& name);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void* Resolve(const char* exportName) const;
    template <typename Fn>
    Fn ResolveAs(const char* exportName) const { return reinterpret_cast<Fn>(Resolve(exportName)); }
    const std::string& Path() const { return m_path; }

    // "Logger" -> "libLogger.so"; a name that already ends in ".so" is kept.
    static std::string FileName(const std::string& name);

private:
    Module(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    void* m_handle;
    std::string m_path;
};

}  // namespace platform
