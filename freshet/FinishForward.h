#pragma once
// Finishing a damaged install forward from the archive of the update that was cut short,
// when that archive is still in the updater's download folder.
#include <memory>
#include <string>

#include "freshet/MoveJournal.h"
#include "freshet/Param.h"

// After a recovery answered Damaged, with its lock dropped (the second stage takes it):
// when the journal named its update's archive (`archive`, CMoveJournal::Archive), that
// archive still lies in the download folder of `param` as a regular file and unpacks
// whole (the lists and every file they name), the second stage goes forward over the
// damage from it. True when it went through (exit code 0); otherwise `why` says why not
// (also logged).
bool FinishForwardFromArchive(const CParam& param, const std::string& archive, std::string& why);

// FinishEarlier on `lock`, waiting up to `waitMs` for an update under way (0: not at
// all, UnderWay at once); over a damaged install FinishForwardFromArchive, then
// FinishEarlier again on a new `lock`, with the same wait.
// `forward` gets, when the install stays damaged, the sentence that says why it was not
// finished from its download; else it is emptied.
CMoveJournal::Recovery RecoverOrFinishForward(const CParam& param, std::unique_ptr<CMoveJournal>& lock,
                                              std::string& forward, unsigned waitMs);
