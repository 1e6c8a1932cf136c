#include "kits/docrender/OfficeProfile.h"
#include "platform/FileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace docrender {

namespace {

namespace fs = std::filesystem;

struct Setting {
    std::string_view path;
    std::string_view name;
    std::string_view value;
};

// Links of a document that is not in a trusted location (none is) are not followed:
// no linked picture is fetched, over the network or from this computer's files.
// Macros: the highest security level and no execution at all. Links are never updated
// when a text document or a spreadsheet is loaded (Writer's "never" is 0, Calc's 1).
constexpr Setting kSettings[] = {
    {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "true"},
    {"/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "3"},
    {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "true"},
    {"/org.openoffice.Office.Writer/Content/Update", "Link", "0"},
    {"/org.openoffice.Office.Calc/Content/Update", "Link", "1"},
};

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
constexpr std::string_view kEnd = "</oor:items>";

std::string ItemLine(const Setting& s)
{
    return "<item oor:path=\"" + std::string(s.path) + "\"><prop oor:name=\"" + std::string(s.name) +
           "\" oor:op=\"fuse\"><value>" + std::string(s.value) + "</value></prop></item>\n";
}

// True for a line LibreOffice wrote for one of these settings (it writes one item a line).
bool IsOwnSetting(std::string_view line)
{
    for (const Setting& s : kSettings)
        if (line.find("oor:path=\"" + std::string(s.path) + "\"") != std::string_view::npos &&
            line.find("oor:name=\"" + std::string(s.name) + "\"") != std::string_view::npos)
            return true;
    return false;
}

}  // namespace

bool WriteOfficeSafeSettings(const fs::path& profile)
{
    const fs::path user = profile / "user";
    const fs::path file = user / "registrymodifications.xcu";
    std::error_code ec;
    platform::CreateFolderChain(user.string());
    if (ec)
        return false;
    // The settings a copied profile holds, without the lines for these settings and
    // without the closing tag; a profile without the file starts from nothing.
    std::string kept;
    if (std::ifstream in(file); in) {
        std::string line;
        bool opened = false;
        while (std::getline(in, line)) {
            if (line.find(kEnd) != std::string::npos) {
                const std::size_t at = line.find(kEnd);
                line.erase(at);
                if (!line.empty() && !IsOwnSetting(line))
                    kept += line + "\n";
                break;
            }
            opened = opened || line.find("<oor:items") != std::string::npos;
            if (!IsOwnSetting(line))
                kept += line + "\n";
        }
        if (in.bad() || !opened)
            kept.clear();
    } else if (fs::exists(file, ec) || ec) {
        return false;  // there but unreadable
    }
    if (kept.empty())
        kept = kHead;
    for (const Setting& s : kSettings)
        kept += ItemLine(s);
    kept += std::string(kEnd) + "\n";

    // Written whole beside it, then put in its place.
    const fs::path next = user / "registrymodifications.xcu.next";
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < kept.size()) {
        const ssize_t n = ::write(fd, kept.data() + done, kept.size() - done);
        if (n <= 0) {
            ::close(fd);
            fs::remove(next, ec);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        fs::remove(next, ec);
        return false;
    }
    fs::rename(next, file, ec);
    if (ec) {
        fs::remove(next, ec);
        return false;
    }
    return true;
}

}  // namespace docrender
