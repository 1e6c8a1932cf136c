#pragma once
// The bounded listing of the records of live shares in a ledgers' folder
// (DiskLedgerFiles.h): the names that name a record, and the live entries of those
// records that their own accounts wrote.
//
// Any account may fill a shared folder with names. A listing looks only as far as three
// bounds, so that such a folder neither slows a change past the ledger's lock wait nor
// refuses a share: the names read, the records looked at of all accounts, and the
// records of one account (this user's own as far as that bound, whatever the others'
// names). A record counts for the account that owns its file, whatever its name says:
// names another account makes in the form of this user's records are no records, and
// push none of this user's out of a listing. An honest account keeps one record, and one
// more for each time another account kept it from the first (its ended ones go). Past a bound, records are not
// looked at: their shares are not counted, which refuses no one, and no share still
// takes more than the disk's measure.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform::disk_files {

struct RecordListingBounds {
    int names = 1 << 12;        // names read
    int records = 256;          // records looked at, of all accounts
    int ofOneAccount = 8;       // records looked at, of one account
};

// Calls `each(folderFd, name, account)` for the names in `folder` that name a record after
// `prefix` of the account that owns the file, as far as `bounds`; false (errno set) when
// the folder cannot be read.
// `bounded`, when given, says that names were left.
SUITE_EXPORT bool ForEachRecordName(const std::string& folder, const std::string& prefix,
                                    const std::function<void(int, const char*, uid_t)>& each,
                                    bool* bounded = nullptr, const RecordListingBounds& bounds = {});

// A share another than this one, as the records show it.
struct Holding {
    uid_t account = 0;
    std::uint64_t bytes = 0;
    bool waiting = false;
};

// Every live entry of the records of `prefix` in `folder`, but those of the record `skip`:
// of a record only that account can write and that reads as one (of this user's alone in
// a folder of its own, `onlyOwn`: another account's there is none of its business). False
// when the folder cannot be read; `bounded` when names were left (ForEachRecordName).
SUITE_EXPORT bool LiveEntries(const std::string& folder, const std::string& prefix, const struct stat* skip,
                              bool onlyOwn, std::vector<Holding>& found, bool& bounded,
                              const RecordListingBounds& bounds = {});

// What the other accounts' shares of `allowance` kept, each as the record of kept bytes
// of its own says (`<prefix><uid>`, a file only that account can write), as far as the
// listing's bounds; an account whose figure is more than `most` is not believed.
SUITE_EXPORT std::uint64_t KeptOfOthers(const std::string& folder, const std::string& prefix,
                                        std::uint64_t allowance, std::uint64_t most);

}  // namespace platform::disk_files
