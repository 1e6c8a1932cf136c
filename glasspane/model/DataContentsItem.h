#pragma once
// CDataContentsItem: one page of a desktop board: its kind, name and key, its three
// page buffers and its drawing (the page's object list in the page store). A whiteboard
// page is a fixed 3000 x 3000 surface three times over:
//   base buffer     the page background, the masking colour 0xFF00FE;
//   saved buffer    the base plus the objects baked into the page past the history cap;
//   working buffer  the saved buffer plus every current object: what the canvas shows.
// Drawing never reallocates them; the canvas copies or scales the part it shows.
#include <QImage>

#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "slatehall/engine/model/DrawCanvas.h"

class CDrawObj;
class CObjectDrawing;

namespace glasspane {

class CDataContents;

inline constexpr int kPageSize = 3000;
inline constexpr wchar_t kKindWhiteboard[] = L"Whiteboard";

class CDataContentsItem : public IDrawCanvas {
public:
    CDataContentsItem(CDataContents* owner, std::wstring kind, std::wstring name, std::wstring key,
                      COLORREF background);
    ~CDataContentsItem() override;
    CDataContentsItem(const CDataContentsItem&) = delete;
    CDataContentsItem& operator=(const CDataContentsItem&) = delete;

    CDataContents* Owner() const { return m_owner; }
    const std::wstring& Kind() const { return m_kind; }
    const std::wstring& Name() const { return m_name; }
    const std::wstring& Key() const { return m_key; }
    COLORREF BackgroundColor() const { return m_background; }
    void SetBackgroundColor(COLORREF colour) { m_background = colour; }
    BOOL IsRefreshMarked() const { return m_refresh; }
    void SetRefreshMark(BOOL mark) { m_refresh = mark; }
    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL modified = TRUE) { m_modified = modified; }

    // A page of kind "Whiteboard" (any letter case) whose key begins with "Whiteboard_".
    bool IsWhiteboardPage() const;
    // Makes the missing buffers of a whiteboard page: the base filled with the masking
    // colour, the saved and working buffers copied from it. FALSE when the page is not a
    // whiteboard page or a buffer cannot be allocated (the page then has no buffers).
    BOOL EnsurePageBuffers();
    void DeletePageBuffers();
    QImage* BaseBuffer() const { return m_base.get(); }
    QImage* SavedBuffer() const { return m_saved.get(); }
    QImage* WorkBuffer() const { return m_work.get(); }

    // The page's object list, found or made in the page store on first use: content key
    // the page list's name, page name the file-name part of the page key.
    CObjectDrawing* GetPageDrawing();
    // Hands a finished object to the page's object list (the list takes it). On a page
    // with a saved buffer the list then keeps at most the history cap: the oldest objects
    // are baked into the saved buffer (when visible and not erased) and go, together with
    // the erase and move records aimed at them. The undo status is reported.
    void AddObject(std::unique_ptr<CDrawObj> obj);
    // The working buffer made again from the saved buffer (the base without one); the
    // caller then draws the visible objects over it. False without the buffers.
    bool RestoreWorkBuffer();
    // Draws every visible, not erased object of the page onto `dc` in list order.
    void DrawPageObjects(QPainter& dc);

    // IDrawCanvas: erasers restore the base buffer and compose over the working buffer.
    const QImage* GetPageImage() const override { return m_base.get(); }
    const QImage* GetPageLayer() const override { return m_work.get(); }

private:
    CDataContents* m_owner;
    std::wstring m_kind;
    std::wstring m_name;
    std::wstring m_key;
    std::unique_ptr<QImage> m_base;
    std::unique_ptr<QImage> m_saved;
    std::unique_ptr<QImage> m_work;
    CObjectDrawing* m_drawing = nullptr;  // the page store's
    COLORREF m_background;
    BOOL m_refresh = FALSE;
    BOOL m_modified = FALSE;
};

}  // namespace glasspane
