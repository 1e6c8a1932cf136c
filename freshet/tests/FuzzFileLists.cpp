// Feeds a file list and a switch line from outside to the readers, and checks that
// every entry that passes the path rules stays inside its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "freshet/XmlFileList.h"
#include "platform/CommandLine.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadFileListText(text, [](const FileListEntry& entry) {
        for (const std::wstring* path : {&entry.name, &entry.ipath}) {
            if (!platform::IsContainedPath(std::wstring_view(*path)))
                continue;
            if (path->front() == L'/' || path->front() == L'\\' || *path == L".." ||
                path->find(L"/../") != std::wstring::npos || path->find(L"\\..\\") != std::wstring::npos)
                std::abort();
        }
    });
    std::wstring joined;
    const auto words = platform::SplitCommandLine(platform::FromUtf8(text));
    if (platform::JoinCommandLine(words, joined) && platform::SplitCommandLine(joined) != words)
        std::abort();
    return 0;
}
