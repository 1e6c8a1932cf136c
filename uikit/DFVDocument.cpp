#include "uikit/DFVDocument.h"

#include <QApplication>
#include <QFile>

#include <filesystem>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "uikit/DFVDocTemplate.h"

namespace {

// The wait cursor for the length of a scope.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qApp)
            QApplication::restoreOverrideCursor();
    }
};

bool Exists(const std::wstring& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(platform::ToUtf8(path)), ec);
}

}  // namespace

CDFVDocument::CDFVDocument() = default;
CDFVDocument::~CDFVDocument() = default;

void CDFVDocument::SetPathName(const std::wstring& path)
{
    m_pathName = path;
    m_title = std::filesystem::path(platform::ToUtf8(path)).filename().wstring();
}

BOOL CDFVDocument::OnNewDocument()
{
    m_pathName.clear();
    m_modified = FALSE;
    return TRUE;
}

BOOL CDFVDocument::OnOpenDocument(const std::wstring& path)
{
    QFile file(QString::fromStdWString(path));
    if (!platform::OpenRegularForReading(file))
        return FALSE;
    m_modified = FALSE;
    return TRUE;
}

BOOL CDFVDocument::OnSaveDocument(const std::wstring& path)
{
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return FALSE;
    m_modified = FALSE;
    return TRUE;
}

BOOL CDFVDocument::SaveModified()
{
    if (!m_modified)
        return TRUE;
    const std::wstring name = m_title.empty() ? L"Untitled" : m_title;
    switch (platform::MessageBox(nullptr, L"Save changes to " + name + L"?", L"", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoSave(m_pathName.empty() ? nullptr : m_pathName.c_str());
    default:
        return TRUE;
    }
}

BOOL CDFVDocument::DoSave(const wchar_t* path, BOOL replace)
{
    std::wstring newName = path ? path : L"";
    if (newName.empty()) {
        newName = m_pathName;
        if (replace && newName.empty()) {
            newName = m_title.substr(0, m_title.find_first_of(L" #%;/\\"));
            if (m_template)
                newName += m_template->GetFilterExt();
        }
        if (!m_template ||
            !m_template->DoPromptFileName(newName, replace ? L"Save As" : L"Save Copy As",
                                          OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE))
            return FALSE;
    }
    const bool existed = Exists(newName);
    {
        WaitCursor wait;
        if (!OnSaveDocument(newName)) {
            if (!path && !existed) {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(platform::ToUtf8(newName)), ignored);
            }
            return FALSE;
        }
    }
    if (replace)
        SetPathName(newName);
    return TRUE;
}

BOOL CDocumentEx::OnNewDocument() { return CDFVDocument::OnNewDocument(); }
