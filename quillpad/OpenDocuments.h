#pragma once
// The documents opened in the writing board during this process, in the order they
// were opened. Documents are never removed; a path and a file name each appear once.
#include <string>
#include <string_view>
#include <vector>

struct OpenDocumentRecord {
    std::wstring userId;  // the user when the document was added
    std::wstring path;
    int row = -1;         // its row in the contents list
    int documentType = 0; // 0 board essay, 1 local document
};

class OpenDocumentList {
public:
    // A listed document has this whole path (compared without regard to case).
    bool ContainsPath(std::wstring_view path) const;
    // Appends the record; false when a listed document has the same file name
    // (name and extension, without regard to case).
    bool Add(OpenDocumentRecord record);
    const OpenDocumentRecord* FindByFileName(std::wstring_view fileName) const;
    const OpenDocumentRecord* FindByRow(int row) const;
    const std::vector<OpenDocumentRecord>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }

private:
    std::vector<OpenDocumentRecord> m_records;
};

// The library's one list; it lives until the library is unloaded.
OpenDocumentList& OpenDocuments();
