#pragma once
// Finishing a damaged install forward from the archive of the update that was cut short,
// when that archive is still in the updater's download folder.
#include <memory>
#include <string>

#include "freshet/MoveJournal.h"
#include "freshet/Param.h"

// After a recovery answered Damaged, with its lock dropped (the second stage takes it):
// when the journal recorded its update's archive (`archive`, CMoveJournal::Archive: its
// name, size and SHA-256, and whether its programs may run) and that archive still lies
// in the download folder of `param` as a regular file of that size, the second stage
// ("/FWD") checks it is that very archive, unpacks it with the recorded modes and goes
// forward over the damage from it, all under the install's lock. True when it went
// through (exit code 0); otherwise `why` says why not (also logged): an archive the
// journal names alone (an earlier version wrote it), gone, replaced, cut short or another
// version, one that does not unpack whole, an install folder this user may not write.
bool FinishForwardFromArchive(const CParam& param, const ArchiveSeal& archive, std::string& why);

// FinishEarlier on `lock`, waiting up to `waitMs` for an update under way (0: not at
// all, UnderWay at once); over a damaged install FinishForwardFromArchive, then
// FinishEarlier again on a new `lock`, with the same wait.
// `forward` gets, when the install stays damaged, the sentence that says why it was not
// finished from its download; else it is emptied.
CMoveJournal::Recovery RecoverOrFinishForward(const CParam& param, std::unique_ptr<CMoveJournal>& lock,
                                              std::string& forward, unsigned waitMs);
