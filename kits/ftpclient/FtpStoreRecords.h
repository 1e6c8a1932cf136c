#pragma once
// Inside the FTP client: the records on this computer of what a store may leave on the
// server (its part file, the lock of its name), each held by flock while its store
// runs, and the sweeps that remove what the records of ended stores name.
#include <string>

#include "kits/ftpclient/FtpStore.h"

namespace kits::ftpdetail {


// Locks on record: each lock a store takes is recorded the same way before its MKD
// ("<random>.lock-record": the server, the account, the token its mark carries and
// the name it locks) and the record goes once the lock is removed or known to be
// another's. A record whose lock can be taken is of a holder that certainly ended (a
// killed program): its token is an ended token from then on, and its lock is taken
// back at once by the next sweep or store, not after its bound.
inline constexpr char kLockRecordSuffix[] = ".lock-record";

// Ends a store's record: removed when its part file is gone, otherwise left (unlocked)
// for the next sweep.
void EndRecord(int fd, const std::string& path, bool partGone);

}  // namespace kits::ftpdetail
