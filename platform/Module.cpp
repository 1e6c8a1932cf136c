#include "platform/Module.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/SpecialFolders.h"

namespace platform {
namespace {

// The folder of the module that holds `address` (the library that asked for a load).
std::filesystem::path FolderOfModuleAt(const void* address)
{
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path();
    return {};
}

}  // namespace

std::string Module::FileName(const std::string& name)
{
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
        return name;
    return "lib" + name + ".so";
}

std::unique_ptr<Module> Module::Load(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    const std::string file = FileName(name);
    const void* caller = __builtin_return_address(0);
    for (const auto& folder : {std::filesystem::path(MovableProgramFolder()), FolderOfModuleAt(caller)}) {
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = folder / file;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec))
            continue;
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return std::unique_ptr<Module>(new Module(handle, candidate.string()));
    }
    return nullptr;
}

Module::~Module()
{
    if (m_handle)
        dlclose(m_handle);
}

void* Module::Resolve(const char* exportName) const
{
    return (m_handle && exportName) ? dlsym(m_handle, exportName) : nullptr;
}

}  // namespace platform
