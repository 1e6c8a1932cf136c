#pragma once
// The document of a hosted document/view stack (see DFVCtrl.h). A module derives its
// document from CDocumentEx (or CDFVDocument) and overrides the notifications it
// needs; the template owns the document.
#include <string>

#include "platform/WinTypes.h"

class CDFVDocTemplate;

class CDFVDocument {
public:
    CDFVDocument();
    virtual ~CDFVDocument();
    CDFVDocument(const CDFVDocument&) = delete;
    CDFVDocument& operator=(const CDFVDocument&) = delete;

    // A new, empty document: no path, not modified. TRUE.
    virtual BOOL OnNewDocument();
    // Opening a file: TRUE when it can be read; the document itself reads nothing.
    virtual BOOL OnOpenDocument(const std::wstring& path);
    // Saving to a file: writes an empty file; derived documents write their data.
    virtual BOOL OnSaveDocument(const std::wstring& path);
    // Asks whether unsaved changes should be saved (Yes saves, No drops them, Cancel
    // keeps the document open: FALSE). TRUE at once when nothing changed.
    virtual BOOL SaveModified();
    // Save-as: without a path, the user is prompted (starting from the document's
    // path, or with `replace` and no path from its title cut before the first of
    // " #%;/\" plus the template's extension). On success with `replace` the file
    // becomes the document's path. A failed save removes the file it left behind,
    // unless the file was there before.
    virtual BOOL DoSave(const wchar_t* path, BOOL replace = TRUE);

    const std::wstring& GetPathName() const { return m_pathName; }
    void SetPathName(const std::wstring& path);
    const std::wstring& GetTitle() const { return m_title; }
    void SetTitle(const std::wstring& title) { m_title = title; }
    BOOL IsModified() const { return m_modified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified; }
    CDFVDocTemplate* GetDocTemplate() const { return m_template; }

private:
    friend class CDFVDocTemplate;
    CDFVDocTemplate* m_template = nullptr;
    std::wstring m_pathName;
    std::wstring m_title;
    BOOL m_modified = FALSE;
};

class CDocumentEx : public CDFVDocument {
public:
    BOOL OnNewDocument() override;
};
