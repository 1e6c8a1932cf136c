// LibreOffice's box: bubblewrap's arguments, the try that tells whether the box can be
// made, and the install's leave to run without it.
#include "kits/docrender/OfficeBox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "kits/docrender/BoundedRun.h"
#include "platform/InstallFiles.h"
#include "platform/ModuleLog.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"

namespace docrender {
namespace {

namespace fs = std::filesystem;

// The namespaces and bounds of every box: no network, no other process, no IPC, no
// terminal, no capability (a box started as root keeps none), and the end with its
// starter.
constexpr const char* kWalls[] = {"--unshare-net", "--unshare-ipc", "--unshare-pid", "--unshare-uts",
                                  "--unshare-cgroup-try", "--die-with-parent", "--new-session", "--cap-drop", "ALL"};

// What of /etc LibreOffice and its Python read: fonts, the libraries' cache, the
// installed LibreOffice's own settings, the links of the alternatives, the time zone,
// the accounts' names (no passwords: those are in /etc/shadow).
constexpr const char* kSystemFiles[] = {"/etc/fonts",     "/etc/libreoffice",  "/etc/ld.so.cache",
                                        "/etc/ld.so.conf", "/etc/ld.so.conf.d", "/etc/alternatives",
                                        "/etc/localtime", "/etc/timezone",     "/etc/passwd",
                                        "/etc/group",     "/etc/nsswitch.conf", "/etc/papersize",
                                        "/var/cache/fontconfig"};

// Variables that name what is outside the box (a display, a bus, the person's runtime
// folder) are not passed in.
constexpr const char* kOutsideVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                                             "DBUS_SYSTEM_BUS_ADDRESS", "XDG_RUNTIME_DIR", "SESSION_MANAGER",
                                             "SSH_AUTH_SOCK", "GPG_AGENT_INFO", "PULSE_SERVER"};

std::string BoxProgram()
{
    const char* named = std::getenv("VARSK_BWRAP");
    return ProgramOnPath(named && *named ? named : "bwrap");
}

// /usr and the root's links into it (/bin, /lib, ... on a merged system; the folders
// themselves elsewhere).
void AddSystem(std::vector<std::string>& args)
{
    args.insert(args.end(), {"--ro-bind", "/usr", "/usr"});
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(top, ec);
        if (ec || !fs::exists(status))
            continue;
        if (fs::is_symlink(status)) {
            const fs::path target = fs::read_symlink(top, ec);
            if (!ec)
                args.insert(args.end(), {"--symlink", target.string(), top});
        } else {
            args.insert(args.end(), {"--ro-bind", top, top});
        }
    }
}

// What of a file or folder outside /usr the run must read: a LibreOffice installed
// elsewhere brings its whole install folder (the parent of its "program" folder).
fs::path ReadablePlace(const fs::path& program)
{
    std::error_code ec;
    const fs::path real = fs::canonical(program, ec);
    if (ec)
        return {};
    if (real.string().rfind("/usr/", 0) == 0)
        return {};
    const fs::path folder = real.parent_path();
    return folder.filename() == "program" ? folder.parent_path() : folder;
}

std::vector<std::string> BoxArguments(const std::string& box, const fs::path& runFolder,
                                      const std::vector<fs::path>& readOnly)
{
    std::vector<std::string> args{box};
    args.insert(args.end(), std::begin(kWalls), std::end(kWalls));
    AddSystem(args);
    for (const char* file : kSystemFiles)
        args.insert(args.end(), {"--ro-bind-try", file, file});
    args.insert(args.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
    std::set<std::string> bound;
    for (const fs::path& place : readOnly)
        if (!place.empty() && bound.insert(place.string()).second)
            args.insert(args.end(), {"--ro-bind", place.string(), place.string()});
    if (!runFolder.empty())
        args.insert(args.end(), {"--bind", runFolder.string(), runFolder.string(), "--chdir", runFolder.string(),
                                 "--setenv", "HOME", runFolder.string()});
    for (const char* variable : kOutsideVariables)
        args.insert(args.end(), {"--unsetenv", variable});
    args.push_back("--");
    return args;
}

// Whether a box can be made here: a box of the same walls runs a program that does
// nothing. Only a try that ran to its end says yes; its words say why not.
bool BoxCanBeMade(const std::string& box, const fs::path& runFolder, std::string& why)
{
    static std::mutex mutex;
    static std::set<std::string> made;  // the box programs that made a box in this process
    {
        std::lock_guard lock(mutex);
        if (made.count(box))
            return true;
    }
    if (box.find('/') == std::string::npos || ::access(box.c_str(), X_OK) != 0) {
        why = "the program bwrap (the package bubblewrap) is not installed";
        return false;
    }
    std::vector<std::string> args = BoxArguments(box, {}, {});
    args.push_back("/usr/bin/true");
    RunBounds bounds;
    bounds.timeout = std::chrono::seconds(20);
    const fs::path words = runFolder / "box-try.txt";
    bounds.outputFile = words.string();
    bounds.errorsToOutput = true;
    const RunEnd end = RunBounded(args, bounds);
    if (end.Succeeded()) {
        std::lock_guard lock(mutex);
        made.insert(box);
        return true;
    }
    std::ifstream in(words);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove(words, ec);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
        said.pop_back();
    if (const std::size_t line = said.find('\n'); line != std::string::npos)
        said.erase(line);
    if (said.size() > 300)
        said.erase(300);
    if (!end.started)
        why = "the program bwrap cannot be started";
    else if (!end.ended)
        why = "the system did not make it in time";
    else
        why = said.empty() ? "the system refused it" : "the system refused it: " + said;
    return false;
}

}  // namespace

bool UnboxedOfficeAllowed()
{
    std::string why;
    const std::string file = platform::InstallFile("Office.ini", why);
    if (file.empty()) {
        if (!why.empty())
            platform::LogWriteln(FALSE, L"The install's Office.ini is not read: %hs", why.c_str());
        return false;
    }
    return platform::ReadProfileString(platform::FromUtf8(file), L"LibreOffice", L"RunWithoutBox", L"0") == L"1";
}

OfficeStart StartInOfficeBox(const std::vector<std::string>& command, const fs::path& runFolder,
                             const std::vector<fs::path>& readOnly)
{
    OfficeStart start;
    // A program that is not there is not started, boxed or not.
    if (command.empty() || ::access(ProgramOnPath(command[0]).c_str(), X_OK) != 0)
        return start;
    const std::string box = BoxProgram();
    std::string why;
    if (!BoxCanBeMade(box, runFolder, why)) {
        if (UnboxedOfficeAllowed()) {
            platform::LogWriteln(TRUE, L"LibreOffice runs without its box, as the install allows: %hs", why.c_str());
            start.command = command;
            return start;
        }
        platform::LogWriteln(TRUE, L"LibreOffice is not started: its box cannot be made (%hs)", why.c_str());
        start.refusal = "Documents cannot be converted on this computer: the converter must run shut off from the "
                        "network and from your files, and " +
                        why + ". Your administrator can install the package bubblewrap or allow the system's "
                              "namespaces.";
        return start;
    }
    std::vector<fs::path> places;
    // The program and whatever the run reads outside the system's folders.
    std::vector<std::string> inside = command;
    inside[0] = ProgramOnPath(command[0]);
    for (const fs::path& place : {fs::path(inside[0])})
        if (const fs::path readable = ReadablePlace(place); !readable.empty())
            places.push_back(readable);
    for (const fs::path& place : readOnly) {
        std::error_code ec;
        const fs::path real = fs::canonical(place, ec);
        if (!ec && real.string().rfind("/usr/", 0) != 0)
            places.push_back(real);
    }
    start.command = BoxArguments(box, runFolder, places);
    start.command.insert(start.command.end(), inside.begin(), inside.end());
    start.boxed = true;
    return start;
}

}  // namespace docrender
