#pragma once
// CMngrFileServer: the board canvas's file server manager, the one place through which a
// file becomes content of the board. Every document or image ends in OpenContent, which
// converts it and hands the pages to the contents list; geometry files go to the
// geometry board, images may first pass the image editor.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "slatehall/contents/ContentsView.h"
#include "slatehall/contents/convert/DlgDocConv.h"

class CDlgContentsList;

// Finished download of the download link; lParam is the finished TransferEntry.
constexpr UINT WM_FSHARING_DOWNLOADED = 0x0400 + 150;

// One queued transfer, as the manager fills it for the file-sharing links.
struct TransferEntry {
    std::wstring content;  // document: its full path; image: "Image"; received: the content name
    std::wstring name;     // the page name; image content: the source image's full path
    std::wstring file;     // the local page image file
    std::wstring transfer;
    int show = 0;
    int state = 0;
};

// The manager's two links to the file-sharing program (upload and download queues).
// Stand-in seam until the links are built: without links nothing is queued.
class IFileSharingLinks {
public:
    virtual ~IFileSharingLinks() = default;
    // The upload link accepts entries only while it is connected and running.
    virtual bool UploadReady() const = 0;
    virtual void QueueUploads(const std::vector<TransferEntry>& entries) = 0;
    // The link skips a file that is already queued.
    virtual void QueueDownload(const TransferEntry& entry) = 0;
    // Queued transfers of a file name: dropped (true when one was) or looked for.
    virtual bool DropQueuedUploads(const std::wstring& fileName) = 0;
    virtual bool IsUploadQueued(const std::wstring& fileName) const = 0;
    virtual void DropQueuedDownloads(const std::wstring& fileName) = 0;
};

// The content sharing requests the manager makes for a Flash file.
class IShareRequests {
public:
    virtual ~IShareRequests() = default;
    virtual BOOL Insert(const std::wstring& fileName, const std::wstring& pageName, const std::wstring& content) = 0;
    virtual BOOL Select(const std::wstring& fileName) = 0;
    virtual BOOL Delete(const std::wstring& fileName) = 0;
    virtual BOOL DeletePage(const std::wstring& fileName) = 0;
    virtual void SendContentPacket(const std::wstring& fileName, const std::wstring& content,
                                   const std::wstring& pageName, int show) = 0;
};

// The contents list reaches the manager through IContentFileServer.
class CMngrFileServer : public QWidget, public platform::MessageWindow, public IContentFileServer {
public:
    // The image editor: (source image, 260-character result buffer) -> TRUE with the
    // edited file's path in the buffer.
    using ImageEditor = std::function<int(const wchar_t* source, wchar_t* result)>;
    // The server folder dialog: (folder mode, folder kind, fetched local paths) -> IDOK/IDCANCEL.
    using ServerFolderDialog = std::function<int(int mode, int kind, std::vector<std::wstring>& fetched)>;
    // Opens a video with the desktop's handler.
    using VideoOpener = std::function<void(const std::wstring& path)>;
    // A shared web address for the board's web view.
    using WebUrlHandler = std::function<void(const std::wstring& boardId, const std::wstring& address)>;
    // The content download popup: (address, name, fetched names) -> IDOK/IDCANCEL.
    // Fetches one file of the file server (server path, local path) -> true when written.
    using FileFetcher = std::function<bool(const std::wstring& serverPath, const std::wstring& localPath)>;
    using ContentDownloader =
        std::function<int(const std::wstring& address, const std::wstring& name, std::vector<std::wstring>& fetched)>;

    CMngrFileServer(IContentsView* view, CDlgContentsList* list, QWidget* parent);
    ~CMngrFileServer() override;

    // The funnel: 1 when a converter ran (whatever came of it), 0 for an unsupported or
    // refused type (after text 1003).
    int OpenContent(const std::wstring& path, BOOL share);
    void AddPages(const std::wstring& source, const std::vector<std::wstring>& pages,
                  std::vector<TransferEntry>& uploads, BOOL share);
    int AddListPage(const std::wstring& file, const std::wstring& content, const std::wstring& pageName, int show);

    void OpenDocumentDialog();
    void OpenImageWithEditDialog();
    void OpenFile(const std::wstring& path);
    void OpenLocalFiles(const std::vector<std::wstring>& paths);
    void OpenLocalFileWithEdit(const std::wstring& path, BOOL edit);
    void OpenFileWithEdit(const std::wstring& path);
    void OpenServerContent(const std::wstring& address, const std::wstring& fileName);
    void OpenContentFile(int kind, int mode);
    BOOL IsContentOpen(const std::wstring& path) const;
    void ReceivedContent(const std::wstring& content, const std::wstring& pageName, const std::wstring& fileName,
                         int show) override;
    int NotifyDocOpenFile(const std::wstring& path, int opened);

    // What the contents list asks of the manager.
    bool HasUploadLink() const override { return m_links != nullptr; }
    bool DropQueuedUploads(const std::wstring& fileName) override;
    bool IsUploadQueued(const std::wstring& fileName) const override;
    void QueueUpload(const std::wstring& content, const std::wstring& pageName, const std::wstring& file) override;
    void DropQueuedDownloads(const std::wstring& fileName) override;
    void DocShareFileSelect(const std::wstring& name) override;
    void NotifyDocOpenFile(int opened, const std::wstring& name) override;
    void DocShareFileDelete(const std::wstring& name) override;
    void DocShareFileDeletePage(const std::wstring& name) override;
    int SetCapturePath(const std::wstring& path) override;
    // The room's shared capture folder ("\\DocFiles\\sharedata\\<room>\\Temp1\\") and the name,
    // fetched by the file fetcher; false without one or when it fails.
    bool DownloadCapture(const std::wstring& name, const std::wstring& localPath) override;
    const std::wstring& CapturePath() const { return m_capturePath; }

    // 0 owner, 1 member (the host's user type).
    void SetUserType(int type) { m_userType = type; }
    void SetFolderMode(int mode) { m_folderMode = mode; }
    int FolderMode() const { return m_folderMode; }
    // The project rule set from the board settings.
    ProjectFilter CurrentProjectFilter() const;

    void SetLinks(IFileSharingLinks* links) { m_links = links; }
    void SetShareRequests(IShareRequests* requests) { m_requests = requests; }
    void SetImageEditor(ImageEditor editor) { m_editor = std::move(editor); }
    void SetServerFolderDialog(ServerFolderDialog dialog) { m_folderDialog = std::move(dialog); }
    void SetVideoOpener(VideoOpener opener) { m_videoOpener = std::move(opener); }
    void SetWebUrlHandler(WebUrlHandler handler) { m_webUrl = std::move(handler); }
    void SetContentDownloader(ContentDownloader downloader) { m_downloader = std::move(downloader); }
    void SetFileFetcher(FileFetcher fetcher) { m_fetcher = std::move(fetcher); }

    CDlgContentsList* ContentsList() const { return m_list; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int ShowBox(const std::wstring& text, UINT captionId, UINT style);
    void OpenGeometryFile(const std::wstring& path);
    int RunImageEditor(const std::wstring& source, std::wstring& result);

    IContentsView* m_view;
    CDlgContentsList* m_list;
    std::wstring m_capturePath;
    std::wstring m_captureName;
    int m_folderMode = 1;
    int m_userType = 0;
    IFileSharingLinks* m_links = nullptr;
    IShareRequests* m_requests = nullptr;
    ImageEditor m_editor;
    ServerFolderDialog m_folderDialog;
    VideoOpener m_videoOpener;
    WebUrlHandler m_webUrl;
    ContentDownloader m_downloader;
    FileFetcher m_fetcher;
};

BOOL FileExists(const std::wstring& path);
