#include "platform/ModuleLog.h"

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Format.h"
#include "platform/Module.h"

namespace platform {
namespace {

using WritelnFn = void (*)(BOOL, const wchar_t*, ...);

const Module* LoggerModule()
{
    static std::once_flag once;
    static std::unique_ptr<Module> module;
    std::call_once(once, [] { module = Module::Load("Logger"); });
    return module.get();
}

}  // namespace

void* LoggerExport(const char* name)
{
    const Module* m = LoggerModule();
    return m ? m->Resolve(name) : nullptr;
}

void LogWriteln(BOOL toFile, const wchar_t* format, ...)
{
    const auto writeln = reinterpret_cast<WritelnFn>(LoggerExport("Logger_Writeln"));
    if (!writeln)
        return;
    va_list args;
    va_start(args, format);
    const std::wstring text = VFormatW(format, args);
    va_end(args);
    writeln(toFile, L"%s", text.c_str());
}

}  // namespace platform
