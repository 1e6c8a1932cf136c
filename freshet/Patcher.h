#pragma once
// Unpacks a downloaded update archive into the folder beside it on a worker thread
// ("ThreadUnzip"), reporting through the unpack callback (Unzipper.h).
//
// Only what the update's file lists name is unpacked: first the lists themselves
// (entries of those names at the archive's top level), then every entry a list names,
// in archive order; any other entry is skipped and logged. An archive that lacks one of
// the lists or holds one twice, a list that does not read or has no version, or a list
// entry the rules of ListedFiles.h refuse (a file the archive does not hold once, a
// folder, two names for one place) or that cannot be unpacked safely fails the run: such
// an update would be taken as installed while its files are not. So does a list that is
// not named, by its own name, for the config folder: it would never be the installed
// one. Before anything is written the declared sizes are checked: an entry of 4 GiB or
// more, a list of more than kMaxListBytes, or a total above the free space of the
// unpack folder's file system fails the run. The callback's kind 0 counts the entries
// unpacked. When the run fails or is stopped, the unpack folder is removed with
// everything in it.
//
// The archive is opened once: its size and SHA-256 are read from the file that is
// unpacked (Seal), and a file changed while it is read fails the run. With an expected
// seal (SetExpectedSeal) an archive of another size or digest is refused before anything
// is written (Refusal says why).
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "freshet/ArchiveSeal.h"
#include "freshet/Unzipper.h"
#include "platform/Sync.h"

class CPatcher {
public:
    CPatcher();
    // Stops a running worker and waits for it: the worker uses this object.
    virtual ~CPatcher();
    CPatcher(const CPatcher&) = delete;
    CPatcher& operator=(const CPatcher&) = delete;

    // Opens the archive and starts the worker. The number of entries; 0 when the
    // archive does not open (then no worker starts and no callback comes).
    int Patch(const wchar_t* filePath);
    // The same for the archive open as `fd` (a second descriptor of it is kept), shown
    // and named by `filePath`.
    int Patch(int fd, const wchar_t* filePath);
    // Asks a running worker to stop after its current block.
    void SetPatchStop();
    void SetCallback(UnzipCallback callback, void* user);
    // The file names of the update's lists ("master_<PTP>.xml", "<PID>.xml").
    void SetFileLists(std::vector<std::wstring> names) { m_listNames = std::move(names); }

    // The zip reader used here does not take the zip64 sizes of an archive's directory:
    // an entry of 4 GiB or more shows the marker size 0xFFFFFFFF and is refused.
    static constexpr std::uint64_t kLargestEntry = 0xFFFFFFFEull;
    static constexpr std::uint64_t kMaxListBytes = 16ull << 20;
    // Whether files of the archive may keep their execute permission: true only when
    // the archive came from an allowed host (CDownloaderEx::CameFromAllowedHost).
    void SetProgramsAllowed(bool allowed) { m_programsAllowed = allowed; }
    // The folder the archive unpacks into instead of the one beside it (UnpackFolderOf).
    void SetOutputFolder(std::string folder) { m_outputFolder = std::move(folder); }
    // The archive must be this one (its size and SHA-256), or nothing is unpacked.
    void SetExpectedSeal(const ArchiveSeal& seal) { m_expected = seal; }
    // After a run that unpacked: the archive as it was read (its file name, size and
    // SHA-256) and whether its programs were allowed to run.
    const ArchiveSeal& Seal() const { return m_seal; }
    // After a failed run: why the archive was refused, when it was not the expected one
    // or changed while it was read; else empty.
    const std::string& Refusal() const { return m_refusal; }
    // Set when the worker has ended (manual reset).
    platform::Event& DoneEvent() { return m_done; }
    // Patch returns once its worker has started, after this long at the most.
    static constexpr DWORD kStartWaitMs = 200;

private:
    void ThreadUnzip();
    void JoinWorker();
    // Unpacks the lists and what they name; false on a failure or a refusal.
    bool UnzipListed();
    // Whether `entries` may be written into `folder`: sizes and free space.
    static bool Fits(const std::vector<const ArchiveEntry*>& entries, std::uint64_t limit, const std::string& folder);

    CUnzipper m_unzipper;
    std::thread m_worker;
    // Set before the worker starts and cleared as it ends: the worker itself may ask to
    // stop (from the callback) before m_worker holds it.
    std::atomic<bool> m_running{false};
    std::wstring m_filePath;
    UnzipCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_programsAllowed = false;
    std::vector<std::wstring> m_listNames;
    std::string m_outputFolder;
    // The archive, open while a worker runs; what it unpacks is read through it.
    int m_archiveFd = -1;
    ArchiveSeal m_expected;
    ArchiveSeal m_seal;
    std::string m_refusal;
    // Reads the seal of the open archive (against the expected one); false refuses.
    bool ReadSeal();
    void CloseArchive();
    // Whether the open archive is unchanged since ReadSeal.
    bool Unchanged() const;
    struct timespec m_changed {};
    struct timespec m_modified {};
    platform::Event m_done{true, false};
    platform::Event m_started{true, false};
};
