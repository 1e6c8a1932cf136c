#pragma once
// The local files of a drop (the data of a QDropEvent), one after the other.
#include <QStringList>

#include <string>

#include "platform/WinTypes.h"

class QMimeData;

class RDragDropFiles {
public:
    explicit RDragDropFiles(const QMimeData* drop);
    UINT GetCount() const { return static_cast<UINT>(m_files.size()); }
    // The next file's full path; an empty string after the last.
    std::wstring GetNextFile();

private:
    QStringList m_files;
    int m_next = 0;
};
