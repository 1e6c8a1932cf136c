#include "platform/ui/RegularQFile.h"

#include <unistd.h>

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

}  // namespace platform
