#include "uikit/DFVDocTemplate.h"

#include <QApplication>

#include "platform/ui/ModalService.h"

CDFVDocTemplate::CDFVDocTemplate(UINT resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                                 ViewFactory newView)
    : m_resourceId(resourceId),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView))
{
}

CDFVDocTemplate::~CDFVDocTemplate()
{
    CloseFrame();  // the views go before their document
    m_document.reset();
}

void CDFVDocTemplate::CloseFrame()
{
    // The template lets go of the frame first: while the frame is being destroyed, the
    // host's event filter asks for it and must get null, not a half-destroyed frame.
    CDFVFrameWnd* frame = m_frame.data();
    m_frame = nullptr;
    delete frame;
}

void CDFVDocTemplate::SetStrings(std::wstring title, std::wstring filterName, std::wstring filterExt)
{
    m_title = std::move(title);
    m_filterName = std::move(filterName);
    m_filterExt = std::move(filterExt);
}

void CDFVDocTemplate::SetContainerInfo(QWidget* parent, const RECT& rect, DWORD style, DWORD exStyle)
{
    m_parent = parent;
    m_rect = rect;
    m_style = style;
    m_exStyle = exStyle;
}

CDFVFrameWnd* CDFVDocTemplate::CreateNewFrame(CDFVDocument* document, CDFVFrameWnd* other)
{
    CDFVFrameWnd* frame = m_newFrame ? m_newFrame() : nullptr;
    if (!frame)
        return nullptr;
    CDFVFrameWnd::CreateContext context{m_newView, document, this, other};
    if (!frame->LoadFrame(m_resourceId, m_style, m_rect, m_parent, m_exStyle, &context, m_title)) {
        platform::MessageBox(nullptr, L"cannot load create the frame", L"", MB_OK);
        delete frame;
        return nullptr;
    }
    m_frame = frame;
    return frame;
}

CDFVDocument* CDFVDocTemplate::OpenDocumentFile(const wchar_t* path, BOOL makeVisible)
{
    bool created = false;
    if (m_document) {
        if (!m_document->SaveModified())
            return nullptr;
    } else {
        m_document = m_newDocument ? m_newDocument() : nullptr;
        if (!m_document) {
            platform::MessageBox(nullptr, L"Failed to create empty document.", L"", MB_OK | MB_ICONSTOP);
            return nullptr;
        }
        m_document->m_template = this;
        if (!CreateNewFrame(m_document.get(), nullptr)) {
            platform::MessageBox(nullptr, L"Failed to create empty document.", L"", MB_OK | MB_ICONSTOP);
            m_document.reset();
            return nullptr;
        }
        created = true;
    }
    CDFVDocument* document = m_document.get();
    BOOL ok = FALSE;
    if (!path) {
        document->SetTitle(L"Untitled");
        ok = document->OnNewDocument();
    } else {
        if (qApp)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = document->OnOpenDocument(path);
        if (qApp)
            QApplication::restoreOverrideCursor();
        if (ok)
            document->SetPathName(path);
    }
    if (!ok) {
        if (created) {
            CloseFrame();
            m_document.reset();
        }
        return nullptr;
    }
    if (CDFVFrameWnd* frame = m_frame.data()) {
        if (CDFVView* view = frame->GetActiveView())
            view->OnInitialUpdate();
        if (makeVisible)
            frame->show();
    }
    return document;
}

BOOL CDFVDocTemplate::DoPromptFileName(std::wstring& fileName, const std::wstring& title, DWORD flags,
                                       BOOL openFileDialog)
{
    platform::ModalRequest prompt;
    prompt.kind = openFileDialog ? platform::ModalRequest::Kind::OpenFile : platform::ModalRequest::Kind::SaveFile;
    prompt.caption = title;
    if (!m_filterName.empty() && !m_filterExt.empty())
        prompt.filter = m_filterName + L"|*" + m_filterExt + L"|";
    prompt.filter += L"All Files (*.*)|*.*||";
    if (m_filterExt.size() > 1)
        prompt.defaultExt = m_filterExt.substr(1);
    prompt.fileName = fileName;
    prompt.flags = flags;
    if (!platform::PromptFileName(m_parent, prompt))
        return FALSE;
    fileName = prompt.fileName;
    return TRUE;
}
