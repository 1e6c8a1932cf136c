#pragma once
// CMngrFileServer: the board canvas's file server manager, the one place through which a
// file becomes content of the board. Every document or image ends in OpenContent, which
// converts it and hands the pages to the contents list; geometry files go to the
// geometry board, images may first pass the image editor.
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "slatehall/engine/model/ContentsView.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "slatehall/contents/sharing/FSharingBlock.h"
#include "slatehall/contents/sharing/MngrFileSharing.h"
#include "slatehall/contents/transfer/BoardFileHost.h"

class CDlgContentsList;
class CDlgFileTransProgress;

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
// The manager makes its own (CFileSharingLinks) when its window is created; tests may
// hand it others. Without links nothing is queued.
class IFileSharingLinks {
public:
    virtual ~IFileSharingLinks() = default;
    // The upload link accepts entries only while it is connected and running.
    virtual bool UploadReady() const = 0;
    // The download link is connected and running.
    virtual bool DownloadReady() const = 0;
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
    // Reads the room's whole shared list and hands every record on in order; 0 when the
    // list is empty or cannot be read.
    using SharedRecordFn = std::function<void(const std::wstring& content, const std::wstring& pageName,
                                              const std::wstring& fileName, int show)>;
    virtual int LoadSharedDocuments(const SharedRecordFn& received) = 0;
};

// The contents list reaches the manager through IContentFileServer, the file-sharing
// links through IFileSharingOwner and the server folder dialogs through IBoardFileHost.
class CMngrFileServer : public QWidget,
                        public platform::MessageWindow,
                        public IContentFileServer,
                        public IFileSharingOwner,
                        public IBoardFileHost {
public:
    static constexpr UINT_PTR kLinkTimer = 1;
    static constexpr UINT kLinkTimerMs = 100;
    // Timer 2 hands held uploads to the upload link once it is up. It first looks
    // after kLinkTimerMs, then after a delay that doubles up to kHeldUploadMaxDelayMs;
    // starting the links looks again soon.
    static constexpr UINT_PTR kHeldUploadTimer = 2;
    static constexpr UINT kHeldUploadMaxDelayMs = 5000;
    // Uploads held at most; later ones are refused (and the user told) until the link
    // takes the held ones.
    static constexpr std::size_t kMaxHeldUploads = 4096;
    // How long uploads wait for the link before the user is told (once, text 1041).
    static constexpr std::chrono::milliseconds kHeldUploadNotice{30000};
    // Timer 3 offers, once in a process, the board pages an earlier run could not store
    // (OfferUnsentPages): once the file server is given, the board shows and no other
    // modal window is open; until then it looks again at each tick.
    static constexpr UINT_PTR kUnsentPagesTimer = 3;
    static constexpr UINT kUnsentPagesTimerMs = 500;
    // The host's settings that the board settings do not hold (user, owner, user type,
    // file server, students); the manager adds the work folder and the authority mode.
    using SettingsProvider = std::function<BoardFileSettings()>;

    // The image editor: (source image, 260-character result buffer) -> TRUE with the
    // edited file's path in the buffer.
    using ImageEditor = std::function<int(const wchar_t* source, wchar_t* result)>;
    // The server folder dialog: (folder mode, folder kind, fetched local paths) -> IDOK/IDCANCEL.
    using ServerFolderDialog = std::function<int(int mode, int kind, std::vector<std::wstring>& fetched)>;
    // Opens a video with the desktop's handler.
    using VideoOpener = std::function<void(const std::wstring& path)>;
    // A shared web address for the board's web view.
    using WebUrlHandler = std::function<void(const std::wstring& boardId, const std::wstring& address)>;
    // Fetches one file of the file server (server path, local path) -> true when written;
    // without one, received captures come through the hidden transfer dialog.
    using FileFetcher = std::function<bool(const std::wstring& serverPath, const std::wstring& localPath)>;
    // The content download popup: (address, name, fetched names) -> IDOK/IDCANCEL.
    using ContentDownloader =
        std::function<int(const std::wstring& address, const std::wstring& name, std::vector<std::wstring>& fetched)>;

    CMngrFileServer(IContentsView* view, CDlgContentsList* list, QWidget* parent);
    ~CMngrFileServer() override;

    // Window creation: probes the file-sharing kit, creates and starts the upload and
    // download links, and starts timer 1, which loads the room's shared documents once
    // the download link is up. The links end when the manager goes. Only the first call
    // does anything.
    void OnCreate();
    bool IsCreated() const { return m_created; }
    // Reads the room's shared list and opens every record on the board (files not yet
    // in the board folder are queued for download); 0 when there is nothing to load.
    int LoadSharedDocuments();
    // Fetches a capture from the room's shared temporary folder into the folder of
    // `path` through a hidden transfer dialog; 0 when that failed, else 1.
    int UploadCapture(const std::wstring& path);
    // Uploads one file into a server folder through the modal transfer dialog; 1 when
    // stored, 0 when it failed, -1 when the server refused it because the name was taken
    // (or the file it replaces changed since it was opened), which the box has said.
    int UploadFile(const std::wstring& file, const std::wstring& serverFolder);
    // Writes every note and writing page of the board's contents list back over the
    // file it came from and uploads it to its server folder with UploadFile; the number
    // of pages written.
    int WriteBackNotePages();

    // The funnel: 1 when a converter ran (whatever came of it), 0 for an unsupported or
    // refused type (after text 1003).
    int OpenContent(const std::wstring& path, BOOL share);
    // A document's pages go to the contents list a few in each turn of the event loop,
    // so that the board keeps painting and taking input while a long document arrives
    // (each page's picture is read for its thumbnail): the first kPagesAtOnce at once, so
    // that a short document is all there on return, the others in the turns after, as
    // many as kPageTurnBudget allows in each (one at least), in order, behind any other
    // document still arriving. Pages of a document that left the list meanwhile are
    // dropped; opening a document again drops what was still to come of it. Every
    // page's upload is listed in `uploads` at once.
    static constexpr std::size_t kPagesAtOnce = 10;
    static constexpr std::chrono::milliseconds kPageTurnBudget{20};
    void AddPages(const std::wstring& source, const std::vector<std::wstring>& pages,
                  std::vector<TransferEntry>& uploads, BOOL share);
    // Pages of a document are still to reach the contents list.
    bool PagesArriving() const { return !m_arriving.empty(); }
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

    // What the contents list asks of the manager. Uploads are always accepted: one asked
    // for before the upload link is up is held, in order, and handed to the link once it
    // is (the links start only when the host gives the file server).
    bool HasUploadLink() const override { return true; }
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

    // 0 owner, 1 member (the host's user type); the settings provider's when one is set.
    void SetUserType(int type) { m_userType = type; }
    int UserType() const;
    void SetSettingsProvider(SettingsProvider provider) { m_settings = std::move(provider); }
    void SetFolderMode(int mode) { m_folderMode = mode; }
    int FolderMode() const { return m_folderMode; }
    // The project rule set from the board settings.
    ProjectFilter CurrentProjectFilter() const;

    void SetLinks(IFileSharingLinks* links);
    IFileSharingLinks* Links() const { return m_links; }
    void SetShareRequests(IShareRequests* requests) { m_requests = requests; }
    void SetImageEditor(ImageEditor editor) { m_editor = std::move(editor); }
    void SetServerFolderDialog(ServerFolderDialog dialog) { m_folderDialog = std::move(dialog); }
    void SetVideoOpener(VideoOpener opener) { m_videoOpener = std::move(opener); }
    void SetWebUrlHandler(WebUrlHandler handler) { m_webUrl = std::move(handler); }
    void SetContentDownloader(ContentDownloader downloader) { m_downloader = std::move(downloader); }
    void SetFileFetcher(FileFetcher fetcher) { m_fetcher = std::move(fetcher); }
    // The wait before held uploads are reported (tests shorten it).
    void SetHeldUploadNotice(std::chrono::milliseconds wait) { m_heldNotice = wait; }
    // Uploads waiting for the upload link, in the order they were asked for.
    const std::deque<TransferEntry>& HeldUploads() const { return m_heldUploads; }

    CDlgContentsList* ContentsList() const { return m_list; }
    // The progress popup of a transfer kind (0 uploads, 1 downloads); null until used.
    CDlgFileTransProgress* TransferProgress(int kind) const;

    // IFileSharingOwner (the link workers call the requests, the content packet and the
    // progress reports from their own threads).
    unsigned RoomId() const override { return m_roomId.load(); }
    std::wstring FileServerHost() const override;
    int FileServerPort() const override;
    int ProjectId() const override { return m_projectId.load(); }
    std::wstring MovableProgramFolder() const override;
    void DocShareFileInsert(const std::wstring& content, const std::wstring& name, const std::wstring& file) override;
    void SendContentPacket(const std::wstring& text) override;
    void UpdateTransferCount(int kind, int delta, int show) override;
    void SetProgress(int kind, const std::wstring& name, int position) override;
    void TransferFailing(int role, const std::wstring& file) override;

    // IBoardFileHost
    BoardFileSettings Settings() const override;
    bool FindContentByFile(std::wstring_view fileName) const override;
    bool HasConverterFor(std::wstring_view extension) const override;
    bool ProjectAllows(std::wstring_view extension) const override;
    bool IsImageFile(std::wstring_view path) const override;
    std::optional<std::vector<std::wstring>> ConvertToPages(std::wstring_view path, QWidget* parent) override;
    std::wstring OpenDocumentFilter() const override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int ShowBox(const std::wstring& text, UINT captionId, UINT style);
    void OpenGeometryFile(const std::wstring& path);
    int RunImageEditor(const std::wstring& source, std::wstring& result);
    void OnLinkTimer();
    // The pages of a document that are still to reach the contents list.
    struct ArrivingPages {
        std::wstring source;
        std::vector<std::wstring> files;
        std::size_t next = 0;
        BOOL share = FALSE;
        bool listed = false;  // some of its pages reached the list
    };
    // Adds the next pages of `pages` to the list: kPagesAtOnce, or those that fit the
    // turn's budget.
    void AddPageTurn(ArrivingPages& pages, bool atOnce);
    // One turn of the first arriving document, in a later turn of the event loop.
    void ScheduleArrivingPages();
    void OnArrivingPages();
    // Every upload goes through here: straight to a ready link when nothing is held,
    // else held behind the earlier ones.
    void QueueUploadEntries(const std::vector<TransferEntry>& entries);
    // Hands the held uploads to the link when it is ready; true when none are left.
    bool SendHeldUploads();
    void ScheduleHeldUploads(UINT delayMs);
    void OnHeldUploadTimer();
    void OnUnsentPagesTimer();
    // Text 1041 with the file's name; the held uploads tell it once until they are sent.
    void TellUploadFailing(const std::wstring& file);
    void TellHeldUploadsWaiting(const std::wstring& file);
    // Room id and project as the link workers read them, taken on this thread.
    void TakeRoomSettings();
    QWidget* DialogParent();

    IContentsView* m_view;
    CDlgContentsList* m_list;
    std::wstring m_capturePath;
    std::wstring m_captureName;
    int m_folderMode = 1;
    int m_userType = 0;
    SettingsProvider m_settings;
    std::atomic<unsigned> m_roomId{0};
    std::atomic<int> m_projectId{0};
    std::unique_ptr<IShareRequests> m_roomRequests;  // the room's requests, the default
    std::unique_ptr<IFileSharingLinks> m_ownLinks;   // made by OnCreate
    bool m_created = false;
    IFileSharingLinks* m_links = nullptr;
    IShareRequests* m_requests = nullptr;
    // Picking a held page reorders the held uploads (IsUploadQueued).
    mutable std::deque<TransferEntry> m_heldUploads;
    std::deque<ArrivingPages> m_arriving;
    bool m_arrivalScheduled = false;
    std::chrono::steady_clock::time_point m_heldSince{};
    std::chrono::milliseconds m_heldNotice = kHeldUploadNotice;
    UINT m_heldDelayMs = kLinkTimerMs;
    bool m_heldTold = false;
    // An upload failure was told; cleared when held uploads go to the link again.
    bool m_failingTold = false;
    QPointer<CDlgFileTransProgress> m_progress[2];
    ImageEditor m_editor;
    ServerFolderDialog m_folderDialog;
    VideoOpener m_videoOpener;
    WebUrlHandler m_webUrl;
    ContentDownloader m_downloader;
    FileFetcher m_fetcher;
};

BOOL FileExists(const std::wstring& path);
