#include "planiform/ReplaceFile.h"

#include <QSaveFile>

bool ReplaceFileContents(const std::wstring& path, const QByteArray& bytes)
{
    QSaveFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
