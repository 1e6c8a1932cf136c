#pragma once
// QFile opened for reading as platform::OpenRegularFile opens (platform/RegularFile.h):
// whatever lies at the name, the open never waits, and only a regular file is read. A
// plain QFile::open(ReadOnly) of a FIFO planted at the name waits for a writer for ever.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include "platform/WinTypes.h"

namespace platform {

// Opens `file` (its fileName()) read-only; false, with the file closed, for anything but
// a regular file or one that cannot be opened. Links are followed, as QFile follows them.
// Qt opens it through the descriptor, after which `file` has no name: whatever is then
// done by name (remove, rename) takes the path kept apart.
SUITE_EXPORT bool OpenRegularForReading(QFile& file);

// A QImageReader of the picture file at `path`, opened as OpenRegularForReading opens it
// (a FIFO, a device or a folder at the name is refused at once, never waited on). Its
// format is told by its content, else by the name's suffix (a picture under another
// format's suffix reads, as through QImageReader(path)). The reader of a name that did not open reads nothing (a null picture, no
// size), as QImageReader(path) of a missing file.
class SUITE_EXPORT RegularImageReader {
public:
    explicit RegularImageReader(const QString& path);
    RegularImageReader(const RegularImageReader&) = delete;
    RegularImageReader& operator=(const RegularImageReader&) = delete;

    // Whether a regular file opened at the name.
    bool Opened() const { return m_file.isOpen(); }
    QImageReader& Reader() { return m_reader; }
    QImageReader* operator->() { return &m_reader; }

private:
    QFile m_file;
    QImageReader m_reader;
};

// The picture of the file at `path`, read as QImage(path) reads it through a
// RegularImageReader: a null picture for anything but a regular file that decodes.
SUITE_EXPORT QImage ReadRegularImage(const QString& path);

}  // namespace platform
