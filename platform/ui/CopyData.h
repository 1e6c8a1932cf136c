#pragma once
// The copy-data channel: WM_COPYDATA between processes of the same user.
//
// Each process that issues window handles listens on a local socket in a folder that
// only its user can enter: the named locks' runtime folder (NamedMutexFolder, with its
// own folder in the account's data when another account made /tmp/varsk-<uid> first).
// The socket is named from the upper half of the process's handle numbers, which the
// process holds by a lock on a file beside it, so a handle number alone tells which
// socket to reach. Connections from another user are closed unanswered.
//
// SendMessage(window, WM_COPYDATA, sender, &copyData) sends through this channel when
// the window belongs to another process: the tag and the block are copied to that
// process, its window's WindowProc gets WM_COPYDATA with its own copy, and the
// handler's result comes back; the caller blocks meanwhile, as for any send, and still
// handles sends to its own windows (so the peer may answer with a copy-data block of
// its own from inside its handler). SendMessage waits until the peer answers or its
// process goes away; SendMessageTimeout bounds the wait. Blocks above kMaxCopyDataSize
// are refused.
#include <cstddef>
#include <string>

#include "platform/ui/Messages.h"

namespace platform {

constexpr std::size_t kMaxCopyDataSize = 16 * 1024 * 1024;

// The folder of the channel's sockets; empty when no private folder can be had (the
// channel is then off: this process's windows are reachable only from inside it).
SUITE_EXPORT std::string CopyDataFolder();

}  // namespace platform
