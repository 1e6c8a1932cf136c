#include "uikit/DragDropFiles.h"

#include <QMimeData>
#include <QUrl>

RDragDropFiles::RDragDropFiles(const QMimeData* drop)
{
    if (!drop || !drop->hasUrls())
        return;
    for (const QUrl& url : drop->urls()) {
        if (url.isLocalFile())
            m_files << url.toLocalFile();
    }
}

std::wstring RDragDropFiles::GetNextFile()
{
    if (m_next >= m_files.size())
        return {};
    return m_files[m_next++].toStdWString();
}
