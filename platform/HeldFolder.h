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

// One kind of held folder, declared once by its user: where its folders go, what their
// names start with, how they are held, who the log names, and what goes with each. The
// same declaration makes a folder (HeldFolder) and clears what killed holders left
// (ClearUnheldFolders), so the two never name different folders.
struct HeldFolderKind {
    // The folder the folders go in; null: given at each use (a folder the caller picks).
    std::filesystem::path (*parent)() = nullptr;
    std::string prefix;
    FolderHold hold = FolderHold::Exclusive;
    std::wstring who;
    BeforeFolderRemoval beforeRemoval;
};

class SUITE_EXPORT HeldFolder {
public:
    // Makes "<parent>/<prefix>XXXXXX" (0700, this account's alone) and holds it. Path() is
    // empty when none could be made and held; the log says why, naming `who` (the user of
    // the folder, as the log names it).
    HeldFolder(const std::filesystem::path& parent, const std::string& prefix, FolderHold hold, std::wstring who,
               BeforeFolderRemoval beforeRemoval = {});
    // A folder of `kind`: "<parent>/<prefix><infix>XXXXXX", the parent the kind's own
    // unless `parent` names one (a kind without its own parent needs it).
    explicit HeldFolder(const HeldFolderKind& kind, const std::string& infix = {},
                        const std::filesystem::path& parent = {});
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
// The same for the folders of `kind` (in `parent` when the kind has no parent of its own).
SUITE_EXPORT void ClearUnheldFolders(const HeldFolderKind& kind, const std::filesystem::path& parent = {});

}  // namespace platform
