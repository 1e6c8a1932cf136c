// What ./scripts/run shows until the main program exists: the logging library loaded
// by name, writing to the console and to its log file, and a server reply taken
// apart by the reply tokenizer.
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/PktParser.h"
#include "platform/Module.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

int main()
{
    auto logger = platform::Module::Load("Logger");
    if (!logger) {
        std::fprintf(stderr, "Logger not found beside the program\n");
        return 1;
    }
    using UseConsoleFn = void (*)(int, short, short);
    using UseFileFn = void (*)(int, const wchar_t*);
    using WritelnFn = void (*)(int, const wchar_t*, ...);
    const auto useConsole = logger->ResolveAs<UseConsoleFn>("Logger_UseConsole");
    const auto useFile = logger->ResolveAs<UseFileFn>("Logger_UseFile");
    const auto writeln = logger->ResolveAs<WritelnFn>("Logger_Writeln");
    std::printf("loaded %s\n", logger->Path().c_str());
    std::fflush(stdout);

    const std::string base = platform::SpecialFolder(platform::Folder::LocalAppData) + "/varsk-demo";
    std::filesystem::create_directories(base);
    useConsole(1, 150, 4000);
    useFile(1, platform::FromUtf8(base).c_str());
    writeln(1, L"CDemo::main => %s", L"logger started");

    const std::wstring reply = L"kim01\x01김민수\x01student\x02lee02\x01이영희\x01tutor\x02";
    CPktParser parser(PKT_FIELD_SEP, PKT_RECORD_SEP);
    parser.Parse(reply.c_str(), static_cast<int>(reply.size()));
    for (std::size_t i = 0; i + 2 < parser.m_tokens.size(); i += 3)
        writeln(1, L"CDemo::main => user %s, name %s, kind %s", parser.GetAt(static_cast<int>(i)),
                parser.GetAt(static_cast<int>(i + 1)), parser.GetAt(static_cast<int>(i + 2)));
    useFile(0, nullptr);
    std::printf("log file: %s/log/logger.log\n", base.c_str());
    return 0;
}
