#include "platform/PathNoCase.h"

#include <filesystem>
#include <system_error>

#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform {

namespace fs = std::filesystem;

std::wstring FindPathNoCase(const std::wstring& folder, std::wstring_view relative)
{
    // Paths go to the file system as UTF-8, the form the suite stores them in.
    fs::path path(ToUtf8(folder));
    std::wstring_view rest = relative;
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of(L"/\\");
        const std::wstring_view segment = rest.substr(0, cut);
        rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
        if (segment.empty())
            continue;
        std::error_code error;
        fs::path next = path / ToUtf8(segment);
        if (!fs::exists(next, error)) {
            for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (EqualNoCase(FromUtf8(name), segment)) {
                    next = path / name;
                    break;
                }
            }
        }
        path = std::move(next);
    }
    return FromUtf8(path.string());
}

}  // namespace platform
