#include "platform/ui/RegularQFile.h"

#include <unistd.h>

#include <QFileInfo>

#include "platform/RegularFile.h"

namespace platform {

bool OpenRegularForReading(QFile& file)
{
    const int fd = OpenRegularFile(QFile::encodeName(file.fileName()).toStdString(), true);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

RegularImageReader::RegularImageReader(const QString& path) : m_file(path)
{
    if (!OpenRegularForReading(m_file))
        return;
    m_reader.setDevice(&m_file);
    if (m_reader.canRead())
        return;
    // The file opened through its descriptor has no name: a format its content does not
    // tell (one without a mark of its own) is the one its name's suffix says, as the
    // reader of a name would try it.
    m_file.seek(0);
    m_reader.setDevice(&m_file);
    m_reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
}

QImage ReadRegularImage(const QString& path)
{
    RegularImageReader reader(path);
    return reader->read();
}

}  // namespace platform
