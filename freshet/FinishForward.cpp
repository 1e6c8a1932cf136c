#include "freshet/FinishForward.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "freshet/Freshet.h"
#include "freshet/InstallNotice.h"
#include "freshet/SecondStage.h"
#include "freshet/UnzipMove.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace {

bool NotDone(const std::string& install, const std::string& reason, std::string& why)
{
    why = reason;
    platform::LogWriteln(TRUE, L"FinishForwardFromArchive : %hs is not finished forward: %hs", install.c_str(),
                         reason.c_str());
    return false;
}

}  // namespace

std::optional<std::string> ForwardArchive(const CParam& param, const ArchiveSeal& recorded, std::string& why)
{
    const std::string install = platform::ToUtf8(param.GetInstallPath());
    const std::string folder = platform::ToUtf8(param.GetUpgradePath());
    const auto notDone = [&](const std::string& reason) -> std::optional<std::string> {
        NotDone(install, reason, why);
        return std::nullopt;
    };
    if (recorded.name.empty())
        return notDone("the journal of the update that was cut short names no archive");
    // An update the release before this one cut short downloaded into the folder every
    // install of the product shared: its archive is looked for there when this install's
    // own folder does not hold it. Which file it is, is told by its size here and by its
    // digest in the second stage, wherever it lies.
    const std::string earlier = platform::ToUtf8(param.GetEarlierUpgradePath());
    std::string archive = folder.empty() ? std::string() : folder + "/" + recorded.name;
    struct stat info {};
    if (!earlier.empty() && (archive.empty() || (::lstat(archive.c_str(), &info) != 0 && errno == ENOENT)) &&
        ::lstat((earlier + "/" + recorded.name).c_str(), &info) == 0)
        archive = earlier + "/" + recorded.name;
    if (archive.empty())
        return notDone("there is no download folder");
    // An archive the journal names alone (an earlier version wrote it) cannot be told from
    // another one of that name: it is not used.
    if (!recorded.Known())
        return notDone("its journal, written by an earlier version of this program, does not record what its archive " +
                       archive + " held, so that archive is not used");
    // What can be told at once is told here; the second stage checks the archive whole
    // (its digest) under the install's lock, and unpacks it there.
    if (::lstat(archive.c_str(), &info) != 0)
        return notDone("its archive " + archive + " is not there any more (" + std::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode))
        return notDone("its archive " + archive + " is not a file");
    if (static_cast<std::uint64_t>(info.st_size) != recorded.size)
        return notDone("its archive " + archive + " is not the one the update downloaded: it holds " +
                       std::to_string(info.st_size) + " bytes, the update downloaded " +
                       std::to_string(recorded.size));
    return archive;
}

bool FinishForwardFromArchive(const CParam& param, const std::string& archive, std::string& why)
{
    const std::string install = platform::ToUtf8(param.GetInstallPath());
    const auto notDone = [&](const std::string& reason) { return NotDone(install, reason, why); };
    platform::LogWriteln(TRUE, L"FinishForwardFromArchive : the damaged %hs goes forward from %hs", install.c_str(),
                         archive.c_str());
    std::wstring line;
    int ended = -1;
    std::string said;
    UpdateSettings settings;
    settings.elevationProgram = FreshetProgramSetting(L"Elevation");
    const bool started = BuildForwardLine(platform::FromUtf8(archive), param.GetProductType(), param.GetProductID(),
                                          param.GetInstallPath(), line) &&
                         startPatch(L"FinishForwardFromArchive", OwnProgramPath(), line, settings, &ended, false, &said);
    if (!started)
        return notDone("its second stage could not start");
    // The reason the second stage met is told as it gave it; its exit code alone says
    // less. Only a refused write is told in the person's language, with what to do.
    if (ended != 0 && ended != kSecondStageCannotWrite && !said.empty())
        return notDone(said);
    switch (ended) {
    case 0:
        platform::LogWriteln(TRUE, L"FinishForwardFromArchive : %hs is finished forward", install.c_str());
        return true;
    case kSecondStageCannotWrite:
        // The box says it in the person's language, the log in English.
        notDone(platform::ToUtf8(WriteRefusedNotice(param.GetInstallPath(), kLogLanguage)));
        why = platform::ToUtf8(WriteRefusedNotice(param.GetInstallPath()));
        return false;
    case kSecondStageArchiveRefused:
        return notDone("its archive " + archive + " is not the one the update downloaded (replaced, cut short or "
                       "changed since)");
    case kSecondStageArchiveDamaged: return notDone("its archive " + archive + " does not unpack whole");
    default:
        return notDone("its second stage did not go through (" +
                       (ended < 0 ? std::string("it was ended from outside") : "exit code " + std::to_string(ended)) +
                       ")");
    }
}

ForwardRun::ForwardRun(const CParam& param, std::string archive) : m_state(std::make_shared<State>())
{
    std::thread([state = m_state, param, archive = std::move(archive)] {
        state->finished = FinishForwardFromArchive(param, archive, state->why);
        state->ended.store(true);
    }).detach();
}

void ClearDownloadFolders(const CParam& param, const CMoveJournal& journal, CMoveJournal::Recovery recovery)
{
    ClearEarlierRuns(platform::ToUtf8(param.GetUpgradePath()), journal, recovery);
    // The folder the releases before this one downloaded into, which every install of the
    // product shared: only what is provably this install's goes there.
    const std::string earlier = platform::ToUtf8(param.GetEarlierUpgradePath());
    struct stat info {};
    if (!earlier.empty() && ::lstat(earlier.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        ClearEarlierRuns(earlier, journal, recovery, {}, true);
}
