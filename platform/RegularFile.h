#pragma once
// Opening a file the programs read from a place a person or another account can write
// (their data folders, a shared folder, a document they chose): whatever lies at the
// name, the open never waits and only a regular file is read. A FIFO at the name would
// hold a plain open() until some writer came (for ever, at a start), and a device or a
// socket is no file of ours either.
#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// Opens `path` (UTF-8) for reading: opened with O_NONBLOCK, so that no FIFO or device
// holds the open, then refused unless it is a regular file (errno EINVAL), and put back
// to blocking reads. A symbolic link at the name is followed only when `followLinks`
// (else ELOOP). The descriptor (close-on-exec), or -1 with errno set.
SUITE_EXPORT int OpenRegularFile(const std::string& path, bool followLinks = false);
// The same for `name` in the open folder `folderFd`.
SUITE_EXPORT int OpenRegularFileAt(int folderFd, const char* name, bool followLinks = false);

// Reads the whole regular file at `path` (OpenRegularFile) into `bytes`: false with
// errno set when it cannot be opened, a read fails, or it holds more than `maxBytes`
// (EFBIG); `bytes` then holds nothing.
SUITE_EXPORT bool ReadRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes,
                                  bool followLinks = false);
// The same through an open descriptor, from where it stands.
SUITE_EXPORT bool ReadAllFrom(int fd, std::string& bytes, std::size_t maxBytes);

}  // namespace platform
