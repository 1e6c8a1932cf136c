#pragma once
// Finishing a damaged install forward from the archive of the update that was cut short,
// when that archive is still in the updater's download folder.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "freshet/ArchiveSeal.h"
#include "freshet/MoveJournal.h"
#include "freshet/Param.h"

// What can be told at once of a damaged install's archive (`archive`, the journal's
// record, CMoveJournal::Archive): its path, when the journal records it whole (its
// name, size and SHA-256, and whether its programs may run) and it still lies in the
// download folder of `param` (or, where that holds none of its name, in the folder the
// releases before this one downloaded into, GetEarlierUpgradePath) as a regular file of
// that size; none otherwise, `why`
// saying why not (also logged): an archive the journal names alone (an earlier version
// wrote it) or not at all, gone, not a file, cut short or of another size.
std::optional<std::string> ForwardArchive(const CParam& param, const ArchiveSeal& archive, std::string& why);

// With the install's lock held by `journal`, whose FinishEarlier answered `recovery`:
// clears what earlier runs of the install left (ClearEarlierRuns) in its own download
// folder, and in the folder the releases before this one shared between every install of
// the product (only what is provably this install's there).
void ClearDownloadFolders(const CParam& param, const CMoveJournal& journal, CMoveJournal::Recovery recovery);

// With the install's lock dropped (the second stage takes it): the second stage
// ("/FWD") checks, under the install's lock, that `archive` (ForwardArchive) is the very
// one the journal records, unpacks it with the recorded modes into a folder of its own
// and goes forward over the damage from it. Waits for it without calling the wait pump:
// it runs beside its caller's window or bus (ForwardRun). True when it went through (exit
// code 0); otherwise `why` says why not (also logged): an archive replaced, cut short or
// another version, one that does not unpack whole, an install folder this user may not
// write (text 227).
bool FinishForwardFromArchive(const CParam& param, const std::string& archive, std::string& why);

// A finishing forward run on a thread of its own, so that no window or bus waits for it;
// its owner looks whether it has ended (Ended) and then reads its outcome.
class ForwardRun {
public:
    // Starts FinishForwardFromArchive for `archive` (ForwardArchive) on a detached thread.
    ForwardRun(const CParam& param, std::string archive);
    bool Ended() const { return m_state->ended.load(); }
    // After Ended.
    bool Finished() const { return m_state->finished; }
    const std::string& Why() const { return m_state->why; }

private:
    struct State {
        std::atomic<bool> ended{false};
        bool finished = false;
        std::string why;
    };
    // Shared with the thread: an owner that goes (a cancelled wait) leaves it to the run.
    std::shared_ptr<State> m_state;
};
