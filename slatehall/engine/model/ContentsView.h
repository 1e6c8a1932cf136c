#pragma once
// What a contents list and the board view that owns it know of each other. The board
// canvas implements IContentsView, the board's contents list IContentsList; neither
// knows anything else of the other.
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class QWidget;
struct stCONTENT_ITEM;

// Window messages from a contents list to its view.
constexpr unsigned WM_SWITCHCONTENT = 1124;  // wParam 0 show the current page, 1 share the selection
constexpr unsigned WM_RESENDSUBVIEW = 1125;  // wParam the clicked row
// lParam an item whose picture came from its decode, wParam 1 when its layer was made
// with it: a view showing the item shows it anew (a board view draws the page's objects
// onto a new layer first) and answers 1.
constexpr unsigned WM_PAGEPICTURE = 1126;

// The part of a board's file-server manager that the list reaches (upload link,
// room requests, the host's document-open callback).
class IContentFileServer {
public:
    virtual ~IContentFileServer() = default;
    virtual bool HasUploadLink() const = 0;
    // Drops the upload link's queued transfers of a file name; true when one was dropped.
    virtual bool DropQueuedUploads(const std::wstring& fileName) = 0;
    // True while the upload link still waits to send that file.
    virtual bool IsUploadQueued(const std::wstring& fileName) const = 0;
    // Queues an upload of a page file (content, page name, file).
    virtual void QueueUpload(const std::wstring& content, const std::wstring& pageName, const std::wstring& file) = 0;
    // Drops the download link's queued transfers of a file name.
    virtual void DropQueuedDownloads(const std::wstring& fileName) = 0;
    // A content shared by the room arrived (flag 0 added, 1 added and shown).
    virtual void ReceivedContent(const std::wstring& kind, const std::wstring& pageName, const std::wstring& file,
                                 int flag) = 0;
    virtual void DocShareFileSelect(const std::wstring& name) = 0;
    // Tells the host's document-open callback that a file was opened (1) or closed (0).
    virtual void NotifyDocOpenFile(int opened, const std::wstring& name) = 0;
    virtual void DocShareFileDelete(const std::wstring& name) = 0;
    virtual void DocShareFileDeletePage(const std::wstring& name) = 0;
    // Remembers the last screen capture placed on the board.
    virtual int SetCapturePath(const std::wstring& path) = 0;
    // Fetches a capture another board placed (`name`, its file name in the room's
    // shared capture folder) into `localPath`; true only when the file is there.
    virtual bool DownloadCapture(const std::wstring& name, const std::wstring& localPath) = 0;
};

// Saving and printing whole documents (the list's group commands).
class IDocumentOutput {
public:
    virtual ~IDocumentOutput() = default;
    virtual int SaveDocumentAsJpg(const std::wstring& contentName) = 0;
    virtual int PrintDocument(const std::wstring& contentName) = 0;
    virtual int SaveDocumentAsPdf(const std::wstring& contentName) = 0;
    // The view's save-page-as routine for the current page.
    virtual int SavePageAs() = 0;
};

class IContentsView {
public:
    virtual ~IContentsView() = default;
    // Target of WM_SWITCHCONTENT and WM_RESENDSUBVIEW; page images are made for it.
    virtual HWND GetViewWindow() const = 0;
    virtual QWidget* GetViewWidget() = 0;
    virtual std::wstring GetBoardId() const = 0;
    // Null while the board has no file-server manager.
    virtual IContentFileServer* GetFileServer() = 0;
    // Null while the board has no document output.
    virtual IDocumentOutput* GetDocumentOutput() = 0;
    // Sends a content packet (draw type 19) with this text to the room.
    virtual void SendContentPacket(const std::wstring& text) = 0;
    // The view now shows a new page that the person brought onto the board (an opened
    // document, a captured web page or screen) to read it: the view takes the keys
    // (arrows, Page Down), at once, or, while it is hidden, as it shows.
    virtual void TakeKeys() = 0;
};

// What a board view uses of its contents list (a table of pages, one group of rows per
// content). Made for the view by the board's container; the view frees it.
class IContentsList {
public:
    virtual ~IContentsList() = default;
    // The list's window, which the container places in the host's list area.
    virtual QWidget* ListWidget() = 0;
    // Adds one row (or selects the existing row of that content and page). Always 0.
    virtual int AddContent(IContentsView* view, const wchar_t* contentName, const wchar_t* pageName,
                           const wchar_t* key, BOOL select) = 0;
    // Removes the rows of a content name or a page key; 1 when rows were removed.
    virtual int DeleteContent(const wchar_t* name, BOOL notify) = 0;
    virtual int FindContentByFile(const wchar_t* path) const = 0;
    // Whether a row of that content and page is in the list (the row AddContent would
    // select instead of adding one).
    virtual bool HasPage(const wchar_t* contentName, const wchar_t* pageName) const = 0;
    virtual int GetSelectedItem() const = 0;
    virtual void SelectItemByKey(const wchar_t* text) = 0;
    // One "%s - %s [%d/%d]" entry per row; current is the last selected row (0 none).
    virtual void GetContentEntries(std::vector<std::wstring>& entries, int& count, int& current) const = 0;
    virtual int NextWhiteboardPageNo() const = 0;
    // Advances the screen-capture counter and returns its new value.
    virtual int NextScreenCaptureNo() = 0;
    virtual void ReloadPageImage() = 0;
    // A row whose picture is being decoded on another thread gets it now (a page that
    // is written out needs it at once); any other row is left as it is.
    virtual void FinishPagePicture(stCONTENT_ITEM& item) = 0;
    virtual stCONTENT_ITEM* GetCurrentItem() const = 0;
    virtual COLORREF GetPageColour() const = 0;
    virtual void SetPageColour(COLORREF colour) = 0;
    // The list takes clicks with black text, or ignores them greyed out.
    virtual void SetListInput(bool enabled) = 0;
};
