#pragma once
// The suite's low-level file helpers: reading and writing a whole buffer through a
// descriptor and making a folder with its missing parents. One copy for every module.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Writes all `size` bytes, going on after a signal interrupts the write. False when
// the descriptor takes no more; `error` (when given) then holds errno, or ENOSPC for
// a write that took nothing.
SUITE_EXPORT bool WriteAll(int fd, const void* data, std::size_t size, int* error = nullptr);
// Reads until `size` bytes are in `data` or the file ends, going on after a signal
// interrupts the read and after a short read (a pipe, a slow file system); from the
// descriptor's position, or with pread(2) from offset `at` when it is 0 or more. The
// count read: below `size` at the end of the file, or when a read failed, whose errno
// `error` (when given) then holds (0 otherwise).
SUITE_EXPORT std::size_t ReadFull(int fd, void* data, std::size_t size, int* error = nullptr, off_t at = -1);

// Makes the folder `path` (UTF-8) and every missing parent. True when it exists as a
// folder afterwards; false when a file holds one of the names or a folder cannot be
// made. `maxSteps` bounds the number of mkdir calls (each missing level costs two).
// Each folder it makes in the person's own folder is made 0700 (FolderModeIn).
SUITE_EXPORT bool CreateFolderChain(const std::string& path, int maxSteps = 512);

// The folder chain of the modules' wide paths: makes sure the folder path exists,
// creating missing parents first. At most 10 folder creations are tried, stepping back
// to the parent when one is missing and forward again once it was made. TRUE when the
// whole path exists as a folder; FALSE on any other error, past 10 attempts (the
// folders made so far stay), for a path of MAX_PATH characters or more, and when
// something other than a folder holds the name.
SUITE_EXPORT BOOL CreateDirectoryChain(const wchar_t* path);

// Makes the folder `path` (UTF-8, its missing parents as CreateFolderChain does) one
// that only this account can enter: mode 0700, owned by the effective user. A folder
// already there with a wider mode is narrowed. False when the name is not a folder of
// this account (another account's, or a symbolic link: what lies in it may be read by
// others) or its mode cannot be set.
SUITE_EXPORT bool CreatePrivateFolder(const std::string& path);
// Whether `path` (UTF-8) lies in a folder of the person's own: at or under their home
// (HOME, else the account's home) or their data folder (VARSK_LOCAL_APPDATA,
// XDG_DATA_HOME). What a program makes there is the person's alone (folders 0700, files
// 0600), whatever it would make in a folder shared by every account; a folder that
// falls back there when the shared one is missing is one of the person's own too.
SUITE_EXPORT bool LiesInOwnFolder(const std::string& path);
// The mode to make the folder or file `path` with: 0700 (a folder) or 0600 (a file) where
// it lies in the person's own folder, else `elsewhere` (a folder every account reaches,
// a program's file).
SUITE_EXPORT mode_t FolderModeIn(const std::string& path, mode_t elsewhere);
SUITE_EXPORT mode_t FileModeIn(const std::string& path, mode_t elsewhere);
// Gives the folder `path` a default access list that lets only its owner at what is made
// in it later: new files get at most mode 0600 and new folders 0700, whatever the umask
// of the program that makes them (a library writing with 0644 too). False where the file
// system keeps no access lists (the folder's own mode is then the only guard) or the
// list cannot be set.
SUITE_EXPORT bool MakeNewEntriesPrivate(const std::string& path);
// Narrows the file `path` to mode 0600 (this account alone reads it). False when it
// cannot be done.
SUITE_EXPORT bool MakeFilePrivate(const std::string& path);
// Copies the file `from` to `to` (UTF-8) as a file of this account's alone (0600), whatever
// the mode of the source or of a file `to` replaces: the copy never has a wider mode, not
// even while it is written. A file at `to` is replaced when `replace`, else the copy fails
// with EEXIST; a link at `to` is not followed (ELOOP), and `to` naming the source itself
// fails with EEXIST. On failure errno says why and no partial copy is left.
SUITE_EXPORT bool CopyFilePrivate(const std::string& from, const std::string& to, bool replace);

// The `n`th name a new file tries for `path`: the path itself first, then the name with
// "_2", "_3" ... before its extension ("a/record.mp4" → "a/record_2.mp4"). A dot that
// starts the name or lies in a folder is no extension.
SUITE_EXPORT std::string NumberedFileName(const std::string& path, int n);
// Makes a new file for writing at `path` (UTF-8), or at the next free name
// (NumberedFileName) when something is there already, trying at most `mostNames` names:
// a file that exists is never opened, so whatever lies at a name (an earlier recording
// of the same name, a link planted there) stays as it was and no link is followed. The
// descriptor (write only, or read and write with `readable`; close-on-exec) with `path`
// set to the name made; -1 with errno set and `path` the last name tried when none can
// be made (EEXIST: every name taken).
SUITE_EXPORT int CreateUnderFreeName(std::string& path, int mostNames, mode_t mode = 0644, bool readable = false);

}  // namespace platform
