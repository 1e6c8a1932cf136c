// Feeds a file list and a switch line from outside to the readers, and checks that
// every entry that passes the path rules stays inside its folder, and that every entry
// the listed-file rules take leads to a place inside the install folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "freshet/ListedFiles.h"
#include "freshet/XmlFileList.h"
#include "platform/CommandLine.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CListedFiles listed;
    ReadFileListText(text, [&](const FileListEntry& entry) {
        if (!listed.Refusal(entry, L"Prod.xml"))
            listed.Add(entry, L"Prod.xml");
        for (const std::wstring* path : {&entry.name, &entry.ipath}) {
            if (!platform::IsContainedPath(std::wstring_view(*path)))
                continue;
            if (path->front() == L'/' || path->front() == L'\\' || *path == L".." ||
                path->find(L"/../") != std::wstring::npos || path->find(L"\\..\\") != std::wstring::npos)
                std::abort();
        }
    });
    for (const ListedFile& file : listed.Files()) {
        const std::string& place = file.place;
        if (file.entry.type != 1 && (place.empty() || place.front() == '/' || place == ".." ||
                                     place.rfind("../", 0) == 0 || place.ends_with("/..") ||
                                     place.find("/../") != std::string::npos ||
                                     place.find("//") != std::string::npos))
            std::abort();
    }
    std::wstring joined;
    const auto words = platform::SplitCommandLine(platform::FromUtf8(text));
    if (platform::JoinCommandLine(words, joined) && platform::SplitCommandLine(joined) != words)
        std::abort();
    return 0;
}
