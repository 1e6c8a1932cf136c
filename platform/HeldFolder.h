#pragma once
// A work folder of this process's, held by a lock on the folder itself for as long as it
// is in use. A process that is killed leaves its folders unlocked, and the next process
// of the same account clears them (ClearUnheldFolders): the lock, not the process's
// number or a clock, tells a live holder from a dead one, and it goes with its holder
// however that ends.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// How a folder is held. A shared hold lets other holders of this account share the
// folder; an exclusive one does not. Either keeps a clearing out, which takes the lock
// exclusively and without waiting.
enum class FolderHold { Exclusive, Shared };

// Called with a folder's path just before the folder is removed (by Remove or by a
// clearing): what its user left outside it (a socket named after it) goes there.
using BeforeFolderRemoval = std::function<void(const std::filesystem::path&)>;

class SUITE_EXPORT HeldFolder {
public:
    // Makes "<parent>/<prefix>XXXXXX" (0700, this account's alone) and holds it. Path() is
    // empty when none could be made and held; the log says why, naming `who` (the user of
    // the folder, as the log names it).
    HeldFolder(const std::filesystem::path& parent, const std::string& prefix, FolderHold hold, std::wstring who,
               BeforeFolderRemoval beforeRemoval = {});
    ~HeldFolder() { Remove(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder and everything in it are removed (a failure is said in the log); the
    // lock goes last, so no clearing takes a half-removed folder for its own.
    void Remove();

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    std::wstring m_who;
    BeforeFolderRemoval m_beforeRemoval;
};

// Removes the folders of this account in `parent` whose names start with `prefix` and that
// no live holder holds: what a killed process left. Links, other accounts' entries and
// other names stay; nothing is followed. `beforeRemoval` (when given) is called for each
// folder before it is removed. What cannot be listed, opened or removed is said in the
// log, naming `who`.
SUITE_EXPORT void ClearUnheldFolders(const std::filesystem::path& parent, const std::string& prefix, const std::wstring& who,
                        const BeforeFolderRemoval& beforeRemoval = {});

}  // namespace platform
