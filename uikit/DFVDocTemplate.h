#pragma once
// A single-document template of its own for each hosted document/view stack: it makes
// the module's document, frame and view classes, lays the frame over the place its
// host gives (SetContainerInfo) and keeps one document, which it owns, with its frame.
//
//   auto docTemplate = CDFVDocTemplate::Make<CDocumentEx, CMainFrame, CViewBoard>(1006);
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "uikit/DFVDocument.h"
#include "uikit/DFVFrameWnd.h"
#include "uikit/DFVView.h"

class CDFVDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CDFVDocument>()>;
    using FrameFactory = std::function<CDFVFrameWnd*()>;
    using ViewFactory = std::function<CDFVView*(QWidget* parent)>;

    CDFVDocTemplate(UINT resourceId, DocumentFactory newDocument, FrameFactory newFrame, ViewFactory newView);
    virtual ~CDFVDocTemplate();  // destroys the frame, then the document
    CDFVDocTemplate(const CDFVDocTemplate&) = delete;
    CDFVDocTemplate& operator=(const CDFVDocTemplate&) = delete;

    template <class TDocument, class TFrame, class TView>
    static std::unique_ptr<CDFVDocTemplate> Make(UINT resourceId)
    {
        return std::make_unique<CDFVDocTemplate>(
            resourceId, [] { return std::make_unique<TDocument>(); }, [] { return new TFrame; },
            [](QWidget* parent) { return new TView(parent); });
    }

    // The texts of the template's resource: the frame title, the file type's name and
    // its extension (".ext"), used by the file prompts.
    void SetStrings(std::wstring title, std::wstring filterName, std::wstring filterExt);
    const std::wstring& GetFilterExt() const { return m_filterExt; }

    // Where the frame is made: its parent and its rectangle in the parent.
    void SetContainerInfo(QWidget* parent, const RECT& rect, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0);

    // Makes a frame with a view for `document`; null (after the message "cannot load
    // create the frame") when that fails.
    virtual CDFVFrameWnd* CreateNewFrame(CDFVDocument* document, CDFVFrameWnd* other);
    // The single-document rules: an existing document must agree to close
    // (SaveModified) and keeps its frame; otherwise a document and a frame are made.
    // With a path the document opens that file, without one it starts new. Null when
    // any step fails.
    virtual CDFVDocument* OpenDocumentFile(const wchar_t* path, BOOL makeVisible = TRUE);
    // The open or save prompt for this template's files, then "All Files (*.*)".
    virtual BOOL DoPromptFileName(std::wstring& fileName, const std::wstring& title, DWORD flags,
                                  BOOL openFileDialog);

    CDFVDocument* GetDocument() const { return m_document.get(); }
    CDFVFrameWnd* GetFrame() const { return m_frame.data(); }
    UINT GetResourceId() const { return m_resourceId; }

private:
    void CloseFrame();

    const UINT m_resourceId;
    DocumentFactory m_newDocument;
    FrameFactory m_newFrame;
    ViewFactory m_newView;
    std::wstring m_title;
    std::wstring m_filterName;
    std::wstring m_filterExt;
    QWidget* m_parent = nullptr;
    RECT m_rect;
    DWORD m_style = WS_CHILD | WS_VISIBLE;
    DWORD m_exStyle = 0;
    QPointer<CDFVFrameWnd> m_frame;
    std::unique_ptr<CDFVDocument> m_document;
};
