#pragma once
// QFile opened for reading as platform::OpenRegularFile opens (platform/RegularFile.h):
// whatever lies at the name, the open never waits, and only a regular file is read. A
// plain QFile::open(ReadOnly) of a FIFO planted at the name waits for a writer for ever.
#include <QFile>

#include "platform/WinTypes.h"

namespace platform {

// Opens `file` (its fileName()) read-only; false, with the file closed, for anything but
// a regular file or one that cannot be opened. Links are followed, as QFile follows them.
// Qt opens it through the descriptor, after which `file` has no name: whatever is then
// done by name (remove, rename) takes the path kept apart.
SUITE_EXPORT bool OpenRegularForReading(QFile& file);

}  // namespace platform
