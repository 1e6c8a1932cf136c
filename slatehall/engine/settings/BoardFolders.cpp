#include "slatehall/engine/settings/BoardFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/FileRoutines.h"

namespace {

// What the board keeps in its room folder (the lesson's files, the pages of an exam with
// the student's ink) is the person's alone: the folder is made 0700 and owned by this
// account. The host's storage base may be the computer's common folder; where the room
// folder there is another account's (or a link), this account's own data folder holds
// it instead, so that two accounts' boards never share a folder nor stop each other.
//
// A run holds a shared lock on each room folder it uses for as long as it lives. The
// first use of a "Slatehall" folder in a run removes the room folders of this account
// that no live run holds: what a run that was killed left there.

std::mutex& FolderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& ClearedRoots()
{
    static std::set<std::string> roots;
    return roots;
}

std::map<std::string, int>& HeldFolders()  // room folder -> descriptor holding its lock
{
    static std::map<std::string, int> held;
    return held;
}

std::wstring HostBoardFolderPath()
{
    BoardSettings& settings = GetBoardSettings();
    if (settings.storageBase.empty()) {
        const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
        if (local.empty())
            return {};
        settings.storageBase = local + L"/";
    }
    return platform::ToLocalSeparators(
        platform::FormatW(L"%sSlatehall\\%d", settings.storageBase.c_str(), static_cast<int>(settings.roomId)));
}

std::wstring OwnBoardFolderPath()
{
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    if (local.empty())
        return {};
    return platform::FormatW(L"%s/Slatehall/%d", local.c_str(), static_cast<int>(GetBoardSettings().roomId));
}

// Removes the room folder `path` of this account unless a live run holds it; a link in
// its place is removed itself, never followed; another account's folder is not this
// account's to remove. True when nothing of this account's is left there to remove.
bool RemoveUnheldRoom(const std::string& path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {  // a live run works in it
        ::close(fd);
        return true;
    }
    const bool gone = DeleteFolderTree(platform::FromUtf8(path).c_str()) != FALSE;
    ::close(fd);
    return gone;
}

bool IsRoomName(const std::string& name)
{
    return !name.empty() && name.size() <= 11 && name.find_first_not_of("-0123456789") == std::string::npos;
}

// Removes the room folders of this account in `root` that no live run holds. Entries of
// other accounts and other names stay; a link in place of a room folder is removed
// itself, never followed.
void ClearLeftRooms(const std::string& root)
{
    struct stat st{};
    if (lstat(root.c_str(), &st) != 0) {
        if (errno != ENOENT)
            platform::LogWriteln(FALSE, L"ClearLeftRooms => %s cannot be read (%d)", platform::FromUtf8(root).c_str(), errno);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string path = entry.path().string();
        if (!IsRoomName(entry.path().filename().string()) || lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid())
            continue;
        if (!RemoveUnheldRoom(path))
            platform::LogWriteln(FALSE, L"ClearLeftRooms => %s of an earlier run cannot be removed",
                                 platform::FromUtf8(path).c_str());
    }
    if (error)
        platform::LogWriteln(FALSE, L"ClearLeftRooms => %s cannot be listed", platform::FromUtf8(root).c_str());
}

// The first time a run looks at the "Slatehall" folder holding `room`: the rooms an
// earlier run left there go. Called with the folder mutex held.
void ClearOnce(const std::wstring& room)
{
    if (room.empty())
        return;
    const std::string root = std::filesystem::path(platform::ToUtf8(room)).parent_path().string();
    if (ClearedRoots().insert(root).second)
        ClearLeftRooms(root);
}

// The room folder at `path`, this account's alone, locked for this run; false when the
// name is not a folder this account can have alone.
bool TakeRoomFolder(const std::wstring& path)
{
    if (path.empty())
        return false;
    const std::string narrow = platform::ToUtf8(path);
    std::lock_guard lock(FolderMutex());
    if (!platform::CreatePrivateFolder(narrow))
        return false;
    // Whatever writes in the folder (a download, a converter, the renderer of a lesson's
    // pages) makes its files 0600 there; where the file system keeps no access lists the
    // folder's own mode still keeps them from others.
    if (!platform::MakeNewEntriesPrivate(narrow) && errno != ENOTSUP)
        platform::LogWriteln(FALSE, L"TakeRoomFolder => %s keeps no access list for new files (%d)", path.c_str(), errno);
    auto& held = HeldFolders();
    if (auto it = held.find(narrow); it != held.end()) {
        struct stat now{};
        struct stat locked{};
        if (fstat(it->second, &locked) == 0 && lstat(narrow.c_str(), &now) == 0 && now.st_ino == locked.st_ino &&
            now.st_dev == locked.st_dev)
            return true;
        ::close(it->second);  // the folder was made anew since
        held.erase(it);
    }
    const int fd = ::open(narrow.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        platform::LogWriteln(FALSE, L"TakeRoomFolder => %s cannot be held for this run", path.c_str());
        if (fd >= 0)
            ::close(fd);
        return true;  // still this account's alone; only the next start may clear it early
    }
    held.emplace(narrow, fd);
    return true;
}

void ReleaseRoomFolder(const std::wstring& path)
{
    std::lock_guard lock(FolderMutex());
    auto& held = HeldFolders();
    if (auto it = held.find(platform::ToUtf8(path)); it != held.end()) {
        ::close(it->second);
        held.erase(it);
    }
}

std::wstring BoardFolderPath()
{
    const std::wstring host = HostBoardFolderPath();
    if (host.empty())
        return {};
    // Both places a room folder of this account may be in: an earlier run may have used
    // the other one.
    const std::wstring own = OwnBoardFolderPath();
    {
        std::lock_guard lock(FolderMutex());
        ClearOnce(host);
        ClearOnce(own);
    }
    if (TakeRoomFolder(host))
        return host;
    platform::LogWriteln(FALSE, L"GetBoardFolder => %s is not this account's alone, %s serves", host.c_str(),
                         own.c_str());
    return own != host && TakeRoomFolder(own) ? own : std::wstring();
}

std::wstring Created(const std::wstring& path)
{
    if (path.empty() || !CreateDirectoryChain(path.c_str()))
        return {};
    return path;
}

// Removes one room folder of this run's (released first), unless another live run of this
// account works in it.
bool DeleteRoomFolder(const std::wstring& path)
{
    if (path.empty())
        return true;
    ReleaseRoomFolder(path);
    return RemoveUnheldRoom(platform::ToUtf8(path));
}

}  // namespace

std::wstring GetBoardFolder() { return BoardFolderPath(); }

std::wstring GetNoteFolder()
{
    const std::wstring board = GetBoardFolder();
    return board.empty() ? std::wstring() : Created(platform::ToLocalSeparators(platform::FormatW(L"%s\\NoteTemp", board.c_str())));
}

std::wstring NewCaptureFilePath()
{
    const std::wstring board = GetBoardFolder();
    if (board.empty())
        return {};
    return platform::ToLocalSeparators(
        platform::FormatW(L"%s\\Cap_%d.jpg", board.c_str(), static_cast<int>(platform::GetTickCount())));
}

std::wstring GetWritingFolder()
{
    const std::wstring board = GetBoardFolder();
    return board.empty() ? std::wstring()
                         : Created(platform::ToLocalSeparators(platform::FormatW(L"%s\\WritingTemp", board.c_str())));
}

bool DeleteBoardFolder()
{
    const std::wstring host = HostBoardFolderPath();
    const std::wstring own = OwnBoardFolderPath();
    const bool hostGone = DeleteRoomFolder(host);
    return (own == host || DeleteRoomFolder(own)) && hostGone;
}
