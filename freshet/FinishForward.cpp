#include "freshet/FinishForward.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "freshet/Freshet.h"
#include "freshet/Patcher.h"
#include "freshet/SecondStage.h"
#include "freshet/UnzipMove.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace {

// The unpack folder beside `archive`, with whatever is in it.
void RemoveUnpacked(const std::string& archive)
{
    const std::string folder = platform::ToUtf8(UnpackFolderOf(platform::FromUtf8(archive)));
    std::error_code ec;
    if (folder != archive && std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
        std::filesystem::remove_all(folder, ec);
}

// Unpacks what the lists of `archive` name beside it, as an update run does; true when
// all of it unpacked.
bool UnpackListed(const CParam& param, const std::string& archive)
{
    std::atomic<int> outcome{0};  // 2 unpacked, 3 failed
    CPatcher patcher;
    patcher.SetCallback(
        [](int kind, std::uint64_t, std::uint64_t, const char*, void* user) {
            if (kind == 2 || kind == 3)
                static_cast<std::atomic<int>*>(user)->store(kind);
        },
        &outcome);
    // Its programs are never run: nothing says this download came from an allowed host.
    patcher.SetProgramsAllowed(false);
    patcher.SetFileLists({platform::FormatW(L"master_%d.xml", static_cast<int>(param.GetProductType())),
                          std::wstring(param.GetProductID()) + L".xml"});
    if (patcher.Patch(platform::FromUtf8(archive).c_str()) == 0)
        return false;
    // The worker always ends: at the end of the archive, or at its first failure.
    patcher.DoneEvent().Wait(platform::kInfinite);
    return outcome.load() == 2;
}

}  // namespace

bool FinishForwardFromArchive(const CParam& param, const std::string& name, std::string& why)
{
    const std::string install = platform::ToUtf8(param.GetInstallPath());
    const std::string folder = platform::ToUtf8(param.GetUpgradePath());
    const auto notDone = [&](const std::string& reason) {
        why = reason;
        platform::LogWriteln(TRUE, L"FinishForwardFromArchive : %hs is not finished forward: %hs", install.c_str(),
                             reason.c_str());
        return false;
    };
    if (name.empty())
        return notDone("the journal of the update that was cut short names no archive");
    if (folder.empty())
        return notDone("there is no download folder");
    const std::string archive = folder + "/" + name;
    struct stat info {};
    if (::lstat(archive.c_str(), &info) != 0)
        return notDone("its archive " + archive + " is not there any more (" + std::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode))
        return notDone("its archive " + archive + " is not a file");
    RemoveUnpacked(archive);
    if (!UnpackListed(param, archive)) {
        RemoveUnpacked(archive);
        return notDone("its archive " + archive + " does not unpack whole");
    }
    platform::LogWriteln(TRUE, L"FinishForwardFromArchive : the damaged %hs goes forward from %hs", install.c_str(),
                         archive.c_str());
    std::wstring line;
    int ended = -1;
    UpdateSettings settings;
    settings.elevationProgram = FreshetProgramSetting(L"Elevation");
    const bool started = BuildSecondStageLine(platform::FromUtf8(archive), param.GetProductType(),
                                              param.GetProductID(), param.GetInstallPath(), line) &&
                         startPatch(L"FinishForwardFromArchive", OwnProgramPath(), line, settings, &ended);
    RemoveUnpacked(archive);
    if (!started)
        return notDone("its second stage could not start");
    if (ended != 0)
        return notDone("its second stage did not go through (exit code " + std::to_string(ended) + ")");
    platform::LogWriteln(TRUE, L"FinishForwardFromArchive : %hs is finished forward", install.c_str());
    return true;
}

CMoveJournal::Recovery RecoverOrFinishForward(const CParam& param, std::unique_ptr<CMoveJournal>& lock,
                                              std::string& forward, unsigned waitMs)
{
    forward.clear();
    CMoveJournal::Recovery recovery = lock->FinishEarlier(waitMs);
    if (recovery != CMoveJournal::Recovery::Damaged)
        return recovery;
    const std::string archive = lock->Archive();
    // The lock goes with the object: the second stage takes it.
    lock = std::make_unique<CMoveJournal>(platform::ToUtf8(param.GetInstallPath()));
    std::string why;
    const bool finished = FinishForwardFromArchive(param, archive, why);
    recovery = lock->FinishEarlier(waitMs);
    if (!finished && recovery == CMoveJournal::Recovery::Damaged)
        forward = "It cannot be finished from its download: " + why + ".";
    return recovery;
}
