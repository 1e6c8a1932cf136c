#include "freshet/SafeTarget.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace freshet {

namespace {

// Calls `visit` with the path of each level of `relative` ('/' or '\' between segments,
// empty ones skipped) below `base`, the highest first, until it returns false. False
// when it did.
bool WalkDown(const std::string& base, std::string_view relative, const std::function<bool(const std::string&)>& visit)
{
    std::string path = base;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = relative.size();
        if (end > start) {
            if (path.empty() || path.back() != '/')
                path += '/';
            path.append(relative.substr(start, end - start));
            if (!visit(path))
                return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool LeadsThroughLink(const std::string& base, std::string_view relative)
{
    bool link = false;
    WalkDown(base, relative, [&](const std::string& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return false;  // nothing exists from here on, so nothing can redirect
        link = S_ISLNK(info.st_mode);
        return !link;
    });
    return link;
}

std::string LocalRelative(std::string_view name)
{
    std::string local(name);
    std::replace(local.begin(), local.end(), '\\', '/');
    return local;
}

}  // namespace freshet
