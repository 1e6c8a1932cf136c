#include "quillpad/OpenDocuments.h"

#include "platform/PathText.h"

bool OpenDocumentList::ContainsPath(std::wstring_view path) const
{
    for (const OpenDocumentRecord& record : m_records)
        if (platform::EqualNoCase(record.path, path))
            return true;
    return false;
}

bool OpenDocumentList::Add(OpenDocumentRecord record)
{
    if (FindByFileName(platform::FileNameOf(record.path)))
        return false;
    m_records.push_back(std::move(record));
    return true;
}

const OpenDocumentRecord* OpenDocumentList::FindByFileName(std::wstring_view fileName) const
{
    for (const OpenDocumentRecord& record : m_records)
        if (platform::EqualNoCase(platform::FileNameOf(record.path), fileName))
            return &record;
    return nullptr;
}

const OpenDocumentRecord* OpenDocumentList::FindByRow(int row) const
{
    for (const OpenDocumentRecord& record : m_records)
        if (record.row == row)
            return &record;
    return nullptr;
}

OpenDocumentList& OpenDocuments()
{
    static OpenDocumentList list;
    return list;
}
