#pragma once
// Sets or clears, on an open allowance ledger, the lock another program holds while it
// changes the ledger: an open-file-description lock of its first byte. False when it
// could not be set.
#include <fcntl.h>

inline bool SetLedgerLock(int ledger, bool held)
{
    struct flock lock{};
    lock.l_type = held ? F_WRLCK : F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(ledger, F_OFD_SETLK, &lock) == 0;
}
