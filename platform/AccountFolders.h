#pragma once
// Which folders another account can change, by one rule for every program of the suite.
//
// A folder no other account can move: the folder and every folder above it (as links
// lead) belong to the machine's root or to the one account named, and none of them lets
// an account other than its owner rename, remove or replace what it holds. A folder lets
// that where its group or others may write it (a group of the owner's own too: two
// accounts may share one primary group; an access list that lets a named account write
// shows in the group bits as well) and it is not sticky; a sticky folder (/tmp) lets no
// one but the owner of an entry, or of the folder, rename or remove the entry. Every link
// on the way belongs to root or the account named.
//
// The machine's root is uid 0 in the machine's own user namespace only: inside a user
// namespace a person made (unshare -Ur) they are uid 0 themselves, and the files of the
// machine's root show as another number. What the map of this process's namespace cannot
// be read to show counts as no root.
//
// A folder every account's runs share (a ledger, print jobs): the shared folder where
// this account may use it, else the person's own, 0700:
//   - a shared folder that lies in the person's own folder is not shared: theirs serves;
//   - a shared folder that is missing is made (mode 01777: every account makes entries in
//     it, none can move another's); one of this account's is made 01777 again;
//   - it is used where no other account can move it (above; root's or this account's)
//     and this account may write and enter it (a folder of root's with 0755, as an install
//     leaves one, is not: the person's own serves);
//   - the person's own is made 0700 where no other account can move it.
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Whether this process runs in the machine's own user namespace: its /proc/self/uid_map is
// the initial namespace's whole map, "0 0 4294967295". False where it cannot be read.
SUITE_EXPORT bool InMachineUserNamespace();
// Whether `uid` is the machine's root (uid 0 in the machine's own user namespace).
SUITE_EXPORT bool IsMachineRoot(uid_t uid);

// Whether an account other than its owner may rename, remove or replace what the folder
// of mode `mode` holds: group or others may write it and it is not sticky.
SUITE_EXPORT bool OthersMayMoveEntries(mode_t mode);

// Whether no account but the machine's root and `account` (none: root alone) can move or
// replace what `path` names, or what it holds, whether it is there yet or not (the rule
// above, for `path` where it is there and every folder above it). `why` says which
// folder or link does not hold to it, in words.
SUITE_EXPORT bool NoOtherAccountMoves(const std::string& path, std::optional<uid_t> account, std::string& why);
// The same for this account (its effective user).
SUITE_EXPORT bool NoOtherAccountMoves(const std::string& path);

// `path` made this account's alone (0700, no link, its missing parents made) in a place no
// other account can move it from; false with `why` where that cannot be had.
SUITE_EXPORT bool OwnPrivateFolder(const std::string& path, std::string& why);

// Whether the shared folder `shared` may be used (made when missing, the rule above);
// `why` says why not. Where it may not, the person's own serves (OwnPrivateFolder).
SUITE_EXPORT bool UsableSharedFolder(const std::string& shared, std::string& why);

// The folder to use for what every account's runs share (the rule above).
struct SharedOrOwn {
    std::string folder;  // empty: neither can be had
    bool shared = false;  // the shared folder (else the person's own, 0700)
    std::string why;      // why the shared one is not used, or neither is
};
SUITE_EXPORT SharedOrOwn SharedOrOwnFolder(const std::string& shared, const std::string& own);

}  // namespace platform
