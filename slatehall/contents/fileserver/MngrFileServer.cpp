#include "slatehall/contents/fileserver/MngrFileServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "kits/fileclient/FileClient.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Module.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentsView.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/fileserver/DlgCustomFile.h"
#include "slatehall/contents/fileserver/FileServerRules.h"
#include "slatehall/contents/fileserver/FileSharingLinks.h"
#include "slatehall/contents/fileserver/RoomShareRequests.h"
#include "slatehall/contents/sharing/DocumentOutput.h"
#include "slatehall/contents/sharing/UnsentPages.h"
#include "slatehall/contents/transfer/DlgFileTransProgress.h"
#include "slatehall/contents/transfer/BoardTransfer.h"
#include "slatehall/contents/transfer/DlgMngrContents.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kStyleInfo = MB_ICONINFORMATION;               // 64
constexpr UINT kStyleInfoTop = MB_ICONINFORMATION | MB_TOPMOST;  // 0x40040
constexpr std::size_t kEditorBufferChars = 260;
constexpr UINT kTextUploadFailed = 1041;
// "'%s' is not a picture, a video or a geometry file, so there is no local copy to open."
constexpr UINT kTextNoLocalCopy = 1811;

long long FileSizeOf(const std::wstring& path)
{
    struct stat st {};
    if (::stat(platform::ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

std::wstring FileNamePart(const std::wstring& path) { return std::wstring(platform::FileNameOf(path)); }

std::wstring FolderPart(const std::wstring& path)
{
    return path.substr(0, path.size() - platform::FileNameOf(path).size());
}

// The image editor library, loaded on first use and kept for the process.
int RunPagetint(const wchar_t* source, wchar_t* result)
{
    static const std::unique_ptr<platform::Module> module = platform::Module::Load("Pagetint");
    if (!module)
        return 0;
    using Convert = int (*)(const wchar_t*, wchar_t*);
    const auto convert = module->ResolveAs<Convert>("_Z16Pagetint_ConvertPKwPw");
    return convert ? convert(source, result) : 0;
}

}  // namespace

BOOL FileExists(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::exists(platform::ToUtf8(path), error) ? TRUE : FALSE;
}

CMngrFileServer::CMngrFileServer(IContentsView* view, CDlgContentsList* list, QWidget* parent)
    : QWidget(parent), MessageWindow(this), m_view(view), m_list(list)
{
    hide();
    TakeRoomSettings();
    m_roomRequests = std::make_unique<CRoomShareRequests>(
        view ? view->GetBoardId() : std::wstring(), [this] { return std::make_pair(RoomId(), ProjectId()); });
    m_requests = m_roomRequests.get();
    m_editor = &RunPagetint;
    // Only a video the user chose is handed to the desktop; nothing fetched is run here.
    m_videoOpener = [](const std::wstring& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(path)));
    };
    m_downloader = [this](const std::wstring& address, const std::wstring& name, std::vector<std::wstring>& fetched) {
        CDlgCustomFile popup(address, name, this);
        const int result = popup.DoModal();
        fetched = popup.FileNames();
        return result;
    };
    m_folderDialog = [this](int mode, int kind, std::vector<std::wstring>& fetched) {
        CDlgMngrContents dialog(mode, kind, DialogParent(), this);
        const int result = dialog.DoModal();
        fetched = dialog.m_arrResultFiles;
        return result;
    };
}

CMngrFileServer::~CMngrFileServer()
{
    // Window destruction: both links end (each stops its program) before the rest goes.
    platform::KillTimer(GetSafeHwnd(), kLinkTimer);
    platform::KillTimer(GetSafeHwnd(), kHeldUploadTimer);
    platform::KillTimer(GetSafeHwnd(), kUnsentPagesTimer);
    if (m_links == m_ownLinks.get())
        m_links = nullptr;
    m_ownLinks.reset();
    for (QPointer<CDlgFileTransProgress>& progress : m_progress)
        delete progress.data();
}

void CMngrFileServer::TakeRoomSettings()
{
    m_roomId = GetBoardSettings().roomId;
    m_projectId = GetBoardSettings().project;
}

QWidget* CMngrFileServer::DialogParent() { return m_view ? m_view->GetViewWidget() : nullptr; }

void CMngrFileServer::OnCreate()
{
    if (m_created)
        return;
    m_created = true;
    TakeRoomSettings();
    // The kit is part of the suite: there is nothing to register when it cannot be
    // made, only a line in the log (the transfers then fail and say so).
    if (!kits::CreateFileClient(L"bsFileClientSDK.FileClient"))
        platform::LogWriteln(1, L"[Slatehall] the file-sharing kit cannot be created");
    if (!m_ownLinks) {
        m_ownLinks = std::make_unique<CFileSharingLinks>(*this);
        m_links = m_ownLinks.get();
    }
    platform::SetTimer(GetSafeHwnd(), kLinkTimer, kLinkTimerMs);
    if (!m_heldUploads.empty())
        ScheduleHeldUploads(kLinkTimerMs);
    platform::SetTimer(GetSafeHwnd(), kUnsentPagesTimer, kUnsentPagesTimerMs);
}

// Every board of the process has a manager; the pages are offered by the first whose
// file server is given, once its board shows and no other question is open (the login,
// the instructor's choice): the person sees what the question is about.
void CMngrFileServer::OnUnsentPagesTimer()
{
    QWidget* board = DialogParent();
    if (!board || !board->isVisible() || QApplication::activeModalWidget())
        return;  // the timer looks again
    platform::KillTimer(GetSafeHwnd(), kUnsentPagesTimer);
    static bool offered = false;
    if (std::exchange(offered, true))
        return;
    OfferUnsentPages(DialogParent(), [this](QWidget*, const std::wstring& file, const std::wstring& serverFolder,
                                            const std::wstring&, const std::wstring&) { return UploadFile(file, serverFolder); });
}

void CMngrFileServer::SetLinks(IFileSharingLinks* links)
{
    m_links = links;
    if (!m_heldUploads.empty())
        ScheduleHeldUploads(kLinkTimerMs);
}

void CMngrFileServer::OnLinkTimer()
{
    TakeRoomSettings();
    SendHeldUploads();
    if (!m_links || !m_links->DownloadReady())
        return;
    platform::KillTimer(GetSafeHwnd(), kLinkTimer);
    LoadSharedDocuments();
}

int CMngrFileServer::LoadSharedDocuments()
{
    if (!m_requests)
        return 0;
    TakeRoomSettings();
    return m_requests->LoadSharedDocuments(
        [this](const std::wstring& content, const std::wstring& pageName, const std::wstring& fileName, int show) {
            ReceivedContent(content, pageName, fileName, show);
        });
}

int CMngrFileServer::UserType() const { return m_settings ? m_settings().userType : m_userType; }

ProjectFilter CMngrFileServer::CurrentProjectFilter() const
{
    const BoardSettings& settings = GetBoardSettings();
    return ProjectFilter{settings.project, UserType(), settings.subProject};
}

int CMngrFileServer::ShowBox(const std::wstring& text, UINT captionId, UINT style)
{
    const std::wstring caption = LangText(captionId);
    CCustMessageBox box(text.c_str(), caption.c_str(), style);
    return box.DoModal();
}

void CMngrFileServer::OpenGeometryFile(const std::wstring& path)
{
    IGeometryBoard& geometry = GetGeometryBoard();
    geometry.ShowGGBBoard(5);
    geometry.OpenGGBFile(path.c_str());
}

int CMngrFileServer::RunImageEditor(const std::wstring& source, std::wstring& result)
{
    if (!m_editor)
        return 0;
    wchar_t buffer[kEditorBufferChars] = {};
    if (!m_editor(source.c_str(), buffer))
        return 0;
    buffer[kEditorBufferChars - 1] = 0;
    result = buffer;
    return result.empty() ? 0 : 1;
}

int CMngrFileServer::OpenContent(const std::wstring& path, BOOL share)
{
    // The converters place their pages in the board work folder of the current room.
    TakeRoomSettings();
    SetBoardWorkFolder(GetBoardFolder());
    DocConversion conversion;
    if (!RunDocConversion(path, CurrentProjectFilter(), conversion))
        return 0;
    if (conversion.result == IDOK && !conversion.noPages && !conversion.pages.empty()) {
        std::vector<TransferEntry> uploads;
        AddPages(path, conversion.pages, uploads, share);
        QueueUploadEntries(uploads);
        // The person opened it to read it: the board takes the keys (arrows, Page Down),
        // which went on to whatever had them before the dialogs.
        if (m_view)
            m_view->TakeKeys();
        if (GetBoardSettings().docOpenFile)
            NotifyDocOpenFile(path, 1);
    }
    return 1;
}

void CMngrFileServer::AddPages(const std::wstring& source, const std::vector<std::wstring>& pages,
                               std::vector<TransferEntry>& uploads, BOOL share)
{
    if (pages.empty())
        return;
    if (!::IsImageFile(source)) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const int show = i == 0 ? share : 0;
            uploads.push_back(TransferEntry{source, PageNameOf(static_cast<int>(i) + 1), pages[i], L"", show, 0});
        }
        std::erase_if(m_arriving, [&source](const ArrivingPages& arriving) { return arriving.source == source; });
        ArrivingPages arriving{source, pages, 0, share};
        AddPageTurn(arriving, true);
        arriving.listed = m_list && m_list->FindContentByFile(source.c_str());
        if (arriving.next < arriving.files.size()) {
            m_arriving.push_back(std::move(arriving));
            ScheduleArrivingPages();
        }
        return;
    }
    const std::wstring& page = pages.front();
    if (stDOWNLOADED_FILE* entry = FindDownloadedFileByLocalPath(source.c_str())) {
        std::wstring name;
        if (entry->kind == 0)
            name = LangText(1574);
        else
            name = platform::FormatW(L"%s-%s", entry->owner, LangText(entry->kind == 1 ? 1642 : 1576).c_str());
        SetDownloadedFileContentName(*entry, name.c_str());
        AddListPage(page, name, entry->fileName, share);
    } else {
        AddListPage(page, L"Image", FileNamePart(source), share);
    }
    uploads.push_back(TransferEntry{L"Image", source, page, L"", share, 0});
}

void CMngrFileServer::AddPageTurn(ArrivingPages& pages, bool atOnce)
{
    const std::size_t end = atOnce ? std::min(pages.files.size(), pages.next + kPagesAtOnce) : pages.files.size();
    QElapsedTimer turn;
    turn.start();
    while (pages.next < end && (atOnce || !turn.hasExpired(kPageTurnBudget.count()))) {
        const int show = pages.next == 0 ? pages.share : 0;
        AddListPage(pages.files[pages.next], pages.source, PageNameOf(static_cast<int>(pages.next) + 1), show);
        ++pages.next;
    }
}

void CMngrFileServer::ScheduleArrivingPages()
{
    if (m_arrivalScheduled)
        return;
    m_arrivalScheduled = true;
    QTimer::singleShot(0, this, [this] { OnArrivingPages(); });
}

void CMngrFileServer::OnArrivingPages()
{
    m_arrivalScheduled = false;
    if (m_arriving.empty())
        return;
    ArrivingPages& front = m_arriving.front();
    // The user (or the room) may have deleted the document since its first pages came:
    // the rest of it stays away too.
    const bool present = m_list && m_list->FindContentByFile(front.source.c_str());
    if (!m_list || (front.listed && !present)) {
        front.next = front.files.size();
    } else {
        AddPageTurn(front, false);
        front.listed = present || m_list->FindContentByFile(front.source.c_str());
    }
    if (front.next >= front.files.size())
        m_arriving.pop_front();
    if (!m_arriving.empty())
        ScheduleArrivingPages();
}

int CMngrFileServer::AddListPage(const std::wstring& file, const std::wstring& content, const std::wstring& pageName,
                                 int show)
{
    if (!m_list)
        return 0;
    const std::wstring name = StripPageSuffixes(pageName);
    return m_list->AddContent(m_view, content.c_str(), name.c_str(), file.c_str(), show == 1 ? TRUE : FALSE);
}

BOOL CMngrFileServer::IsContentOpen(const std::wstring& path) const
{
    return m_list && m_list->FindContentByFile(path.c_str()) != 0 ? TRUE : FALSE;
}

void CMngrFileServer::OpenLocalFiles(const std::vector<std::wstring>& paths)
{
    if (paths.empty())
        return;
    int opened = 0;
    int duplicates = 0;
    BOOL first = TRUE;
    for (const std::wstring& path : paths) {
        switch (CheckLocalFile(path, FileSizeOf(path), IsContentOpen(path))) {
        case LocalFileCheck::Geometry:
            OpenGeometryFile(path);
            continue;
        case LocalFileCheck::NameTooLong:
            ShowBox(platform::FormatW(LangText(1074).c_str(), static_cast<int>(kMaxContentNameChars)), 1005,
                    kStyleInfo);
            return;
        case LocalFileCheck::Empty:
            ShowBox(LangText(1107), 1005, kStyleInfo);
            return;
        case LocalFileCheck::Duplicate:
            ++duplicates;
            continue;
        case LocalFileCheck::Open:
            if (OpenContent(path, first)) {
                first = FALSE;
                ++opened;
            }
            continue;
        }
    }
    if (const int text = LocalOpenSummaryText(static_cast<int>(paths.size()), opened, duplicates))
        ShowBox(LangText(text), 1005, kStyleInfo);
}

void CMngrFileServer::OpenFile(const std::wstring& path) { OpenLocalFiles({path}); }

void CMngrFileServer::OpenDocumentDialog()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.caption = LangText(1022);
    request.filter = OpenFileDialogFilter(CurrentProjectFilter());
    request.filterIndex = kOpenDocumentFilterIndex;
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT;
    if (!platform::PromptFileName(m_view ? m_view->GetViewWidget() : nullptr, request))
        return;
    std::vector<std::wstring> paths = request.fileNames;
    if (paths.empty())
        paths.push_back(request.fileName);
    OpenLocalFiles(paths);
}

void CMngrFileServer::OpenImageWithEditDialog()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.caption = LangText(1022);
    request.filter = OpenFileDialogFilter(CurrentProjectFilter());
    request.filterIndex = kOpenDocumentFilterIndex;
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!platform::PromptFileName(m_view ? m_view->GetViewWidget() : nullptr, request))
        return;
    const std::wstring path = request.fileName;
    if (IsGeometryFile(path)) {
        OpenGeometryFile(path);
        return;
    }
    if (IsNameTooLong(FileNamePart(path))) {
        ShowBox(platform::FormatW(LangText(1074).c_str(), static_cast<int>(kMaxContentNameChars)), 1005, kStyleInfo);
        return;
    }
    if (IsContentOpen(path)) {
        ShowBox(LangText(1012), 1005, kStyleInfo);
        return;
    }
    std::wstring edited;
    if (RunImageEditor(path, edited))
        OpenContent(edited, TRUE);
}

void CMngrFileServer::OpenLocalFileWithEdit(const std::wstring& path, BOOL edit)
{
    if (IsNameTooLong(FileNamePart(path))) {
        ShowBox(platform::FormatW(LangText(1074).c_str(), static_cast<int>(kMaxContentNameChars)), 1005, kStyleInfo);
        return;
    }
    if (IsContentOpen(path)) {
        ShowBox(LangText(1012), 1005, kStyleInfo);
        return;
    }
    if (!edit) {
        OpenContent(path, TRUE);
        return;
    }
    std::wstring edited;
    if (RunImageEditor(path, edited))
        OpenContent(edited, TRUE);
}

void CMngrFileServer::OpenFileWithEdit(const std::wstring& path)
{
    std::wstring edited;
    if (RunImageEditor(path, edited))
        OpenFile(edited);
}

void CMngrFileServer::OpenServerContent(const std::wstring& address, const std::wstring& fileName)
{
    if (IsContentOpen(fileName)) {
        ShowBox(platform::FormatW(LangText(1044).c_str(), fileName.c_str()), 1106, kStyleInfoTop);
        return;
    }
    if (IsNameTooLong(fileName)) {
        ShowBox(platform::FormatW(LangText(1074).c_str(), static_cast<int>(kMaxContentNameChars)), 1106, kStyleInfo);
        return;
    }
    std::vector<std::wstring> fetched;
    if (!m_downloader || m_downloader(address, fileName, fetched) == IDCANCEL)
        return;
    BOOL first = TRUE;
    const std::wstring folder = GetBoardFolder();
    for (const std::wstring& name : fetched) {
        const std::wstring local = DownloadTargetPath(folder, name);
        if (local.empty())
            continue;
        OpenContent(local, first);
        first = FALSE;
    }
}

void CMngrFileServer::OpenContentFile(int kind, int mode)
{
    std::vector<std::wstring> fetched;
    if (!m_folderDialog || m_folderDialog(m_folderMode, kind, fetched) == IDCANCEL)
        return;
    BOOL first = TRUE;
    for (const std::wstring& file : fetched) {
        if (IsGeometryFile(file)) {
            OpenGeometryFile(file);
            return;
        }
        if (IsVideoFile(file)) {
            if (m_videoOpener)
                m_videoOpener(file);
            return;
        }
        if (mode == 0) {
            if (IsFlashFile(file)) {
                const std::wstring name = FileNamePart(file);
                AddListPage(name, L"Flash", name, 1);
                if (m_requests) {
                    if (m_requests->Insert(name, name, L"Flash"))
                        m_requests->Select(name);
                    if (GetBoardSettings().project != kProjectSubViews)
                        m_requests->SendContentPacket(name, L"Flash", name, 1);
                }
                return;
            }
            OpenContent(file, first);
            first = FALSE;
            continue;
        }
        if (!::IsImageFile(file))
            continue;
        std::wstring edited;
        if (RunImageEditor(file, edited)) {
            // The edited picture replaces the one in the room folder, the person's alone.
            if (platform::CopyFilePrivate(platform::ToUtf8(edited), platform::ToUtf8(file), true))
                OpenContent(file, TRUE);
            else
                ShowBox(L"이미지 변화 오류(Copy Error)", 1005, kStyleInfoTop);
        }
        return;
    }
    // A local copy is opened only of a picture (a video or a geometry file opens as it
    // is): fetched files of any other kind leave the board as it was, and the person
    // learns why.
    if (mode == 1 && !fetched.empty())
        ShowBox(platform::FormatW(LangText(kTextNoLocalCopy).c_str(), FileNamePart(fetched.front()).c_str()), 1005,
                kStyleInfoTop);
}

void CMngrFileServer::ReceivedContent(const std::wstring& content, const std::wstring& pageName,
                                      const std::wstring& fileName, int show)
{
    if (content.empty() || pageName.empty() || fileName.empty())
        return;
    if (content == L"Whiteboard" || content == L"Flash" || IsNoteTemplate(content)) {
        AddListPage(fileName, content, pageName, show);
        return;
    }
    if (content == L"WebURL") {
        if (m_webUrl && m_view)
            m_webUrl(m_view->GetBoardId(), pageName);
        return;
    }
    // The file name comes from the room: it must name a file inside the board folder.
    const std::wstring local = DownloadTargetPath(GetBoardFolder(), fileName);
    if (local.empty())
        return;
    if (FileExists(local)) {
        AddListPage(local, content, pageName, show);
        return;
    }
    if (m_links)
        m_links->QueueDownload(TransferEntry{content, pageName, local, L"", show, 0});
}

int CMngrFileServer::NotifyDocOpenFile(const std::wstring& path, int opened)
{
    const DocOpenFileCallback callback = GetBoardSettings().docOpenFile;
    if (!callback)
        return 0;
    const std::wstring full = platform::ToLocalSeparators(
        platform::FormatW(L"%s%s", (GetBoardFolder() + L"\\").c_str(), FileNamePart(path).c_str()));
    const int listed = FindDownloadedFileByLocalPath(path.c_str()) ? TRUE : FALSE;
    callback(opened, full.c_str(), listed);
    return 1;
}

bool CMngrFileServer::DropQueuedUploads(const std::wstring& fileName)
{
    // The same entries as the link drops: by the content's file name, else the page's.
    const auto erased = std::erase_if(m_heldUploads, [&](const TransferEntry& entry) {
        const std::wstring contentName = FileNamePart(entry.content);
        return contentName == fileName || FileNamePart(entry.file) == fileName;
    });
    const bool dropped = m_links && m_links->DropQueuedUploads(fileName);
    if (m_heldUploads.empty())
        platform::KillTimer(GetSafeHwnd(), kHeldUploadTimer);
    return dropped || erased > 0;
}

bool CMngrFileServer::IsUploadQueued(const std::wstring& fileName) const
{
    // A held page that is picked becomes the shown one and is sent first, as the link
    // does with its own queue.
    const auto held = std::find_if(m_heldUploads.begin(), m_heldUploads.end(), [&](const TransferEntry& entry) {
        return FileNamePart(entry.file) == fileName;
    });
    if (held != m_heldUploads.end()) {
        TransferEntry picked = *held;
        m_heldUploads.erase(held);
        for (TransferEntry& entry : m_heldUploads)
            entry.show = 0;
        picked.show = 1;
        m_heldUploads.push_front(std::move(picked));
        return true;
    }
    return m_links && m_links->IsUploadQueued(fileName);
}

void CMngrFileServer::QueueUpload(const std::wstring& content, const std::wstring& pageName, const std::wstring& file)
{
    TakeRoomSettings();
    QueueUploadEntries({TransferEntry{content, pageName, file, L"", 0, 0}});
}

void CMngrFileServer::QueueUploadEntries(const std::vector<TransferEntry>& entries)
{
    // An exam's board shares nothing with a room: its pages leave only with the answers,
    // through the exam's own submission, so none waits for a sharing link that an exam
    // never opens (nor tells the student that it waits).
    if (entries.empty() || GetBoardSettings().estimateMode)
        return;
    const bool firstHeld = m_heldUploads.empty();
    for (const TransferEntry& entry : entries) {
        if (m_heldUploads.size() < kMaxHeldUploads) {
            m_heldUploads.push_back(entry);
            continue;
        }
        platform::LogWriteln(1, L"[Slatehall] too many uploads wait for the upload link, refused: %s",
                             entry.file.c_str());
        TellHeldUploadsWaiting(entry.file);
    }
    if (SendHeldUploads() || !firstHeld)
        return;
    m_heldSince = std::chrono::steady_clock::now();
    ScheduleHeldUploads(kLinkTimerMs);
}

bool CMngrFileServer::SendHeldUploads()
{
    if (m_heldUploads.empty())
        return true;
    if (!m_links || !m_links->UploadReady())
        return false;
    TakeRoomSettings();
    const std::vector<TransferEntry> entries(m_heldUploads.begin(), m_heldUploads.end());
    m_heldUploads.clear();
    m_heldTold = false;
    m_failingTold = false;
    platform::KillTimer(GetSafeHwnd(), kHeldUploadTimer);
    m_links->QueueUploads(entries);
    return true;
}

void CMngrFileServer::ScheduleHeldUploads(UINT delayMs)
{
    m_heldDelayMs = delayMs;
    platform::KillTimer(GetSafeHwnd(), kHeldUploadTimer);
    platform::SetTimer(GetSafeHwnd(), kHeldUploadTimer, delayMs);
}

void CMngrFileServer::OnHeldUploadTimer()
{
    if (SendHeldUploads())
        return;
    if (!m_heldTold && std::chrono::steady_clock::now() - m_heldSince >= m_heldNotice) {
        platform::LogWriteln(1, L"[Slatehall] %d uploads still wait for the upload link",
                             static_cast<int>(m_heldUploads.size()));
        TellHeldUploadsWaiting(m_heldUploads.front().file);
    }
    ScheduleHeldUploads(std::min(m_heldDelayMs * 2, kHeldUploadMaxDelayMs));
}

void CMngrFileServer::TellHeldUploadsWaiting(const std::wstring& file)
{
    if (m_heldTold)
        return;
    m_heldTold = true;
    TellUploadFailing(file);
}

void CMngrFileServer::DropQueuedDownloads(const std::wstring& fileName)
{
    if (m_links)
        m_links->DropQueuedDownloads(fileName);
}

void CMngrFileServer::DocShareFileSelect(const std::wstring& name)
{
    if (m_requests)
        m_requests->Select(name);
}

void CMngrFileServer::NotifyDocOpenFile(int opened, const std::wstring& name) { NotifyDocOpenFile(name, opened); }

void CMngrFileServer::DocShareFileDelete(const std::wstring& name)
{
    if (m_requests)
        m_requests->Delete(name);
}

void CMngrFileServer::DocShareFileDeletePage(const std::wstring& name)
{
    if (m_requests)
        m_requests->DeletePage(name);
}

int CMngrFileServer::SetCapturePath(const std::wstring& path)
{
    m_capturePath = path;
    m_captureName = FileNamePart(path);
    return 1;
}

bool CMngrFileServer::DownloadCapture(const std::wstring& name, const std::wstring& localPath)
{
    if (!platform::IsSafeName(name) || FileNamePart(localPath) != name)
        return false;
    if (!m_fetcher)
        return UploadCapture(localPath) == 1 && FileExists(localPath);
    const std::wstring server = platform::FormatW(L"\\%s\\%s\\%d\\%s\\%s", L"DocFiles", L"sharedata",
                                                  static_cast<int>(GetBoardSettings().roomId), L"Temp1", name.c_str());
    return m_fetcher(server, localPath) && FileExists(localPath);
}

LRESULT CMngrFileServer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FSHARING_DOWNLOADED) {
        if (const auto* entry = reinterpret_cast<const stTRANSFILE_LIST*>(lParam))
            AddListPage(entry->file, FileNamePart(entry->content), FileNamePart(entry->name), entry->show);
        return 1;
    }
    if (message == WM_TIMER && wParam == kUnsentPagesTimer) {
        OnUnsentPagesTimer();
        return 0;
    }
    if (message == WM_TIMER && wParam == kLinkTimer) {
        OnLinkTimer();
        return 0;
    }
    if (message == WM_TIMER && wParam == kHeldUploadTimer) {
        OnHeldUploadTimer();
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

// ---- uploads through the transfer dialog ----------------------------------------------

int CMngrFileServer::UploadCapture(const std::wstring& path)
{
    TakeRoomSettings();
    const std::wstring serverPath =
        platform::FormatW(L"%s%s", CMngrFileSharing::ServerFolder(RoomId()).c_str(), FileNamePart(path).c_str());
    const std::wstring folder = FolderPart(path);
    const std::wstring caption = LangText(1008);
    const std::wstring message = LangText(1005);
    // The dialog the loop below waits in lives on the heap, watched: whatever deletes its
    // parent meanwhile takes it along, and the loop sees it gone instead of running on a
    // destroyed window (the download then counts as failed).
    QPointer<CDlgFileTransfer> dialog =
        new CDlgFileTransfer(DialogParent(), CDlgFileTransfer::kDownload, serverPath.c_str(), folder.c_str(),
                             caption.c_str(), message.c_str(), BoardTransferServer(this), kBoardTransferLayout);
    dialog->Create();
    dialog->hide();
    // Nothing closes the host's windows while the loop runs (the close waits until it returned).
    const platform::NestedWaitScope waiting;
    // The dialog always ends (a session that never opens ends it too).
    while (dialog && dialog->m_nResult < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
    }
    const int result = dialog ? dialog->m_nResult : 1;
    if (dialog) {
        dialog->DestroyWindow();
        delete dialog.data();
    }
    return result == 1 ? 0 : 1;
}

int CMngrFileServer::UploadFile(const std::wstring& file, const std::wstring& serverFolder)
{
    const std::wstring caption = LangText(1005);
    const std::wstring message = LangText(1008);
    CDlgFileTransfer dialog(DialogParent(), CDlgFileTransfer::kUpload, file.c_str(), serverFolder.c_str(),
                            caption.c_str(), message.c_str(), BoardTransferServer(this), kBoardTransferLayout);
    // A page written back replaces the server file it was fetched from, and only while
    // the server still holds that file: another person's store since is never lost.
    const std::wstring serverPath = serverFolder + std::wstring(FileNamePart(file));
    stDOWNLOADED_FILE* record = FindDownloadedFileByServerPath(serverPath.c_str());
    if (record && record->serverSize >= 0)
        dialog.m_replacing = kits::FtpStamp{record->serverSize, record->serverTime};
    const bool stored = dialog.DoModal() != IDCANCEL;
    if (stored && record && dialog.m_stamp) {
        record->serverSize = dialog.m_stamp->size;  // the next write-back replaces this one
        record->serverTime = dialog.m_stamp->modified;
    }
    if (!stored && dialog.m_nCode == kits::fcerror::ServerNameTaken) {
        ShowBox(platform::FormatW(LangText(record ? 1900 : 1901).c_str(), serverPath.c_str(), file.c_str()), 1005,
                kStyleInfoTop);
        return -1;
    }
    return stored ? 1 : 0;
}

int CMngrFileServer::WriteBackNotePages()
{
    if (!m_list)
        return 0;
    return ::WriteBackNotePages(*m_list, DialogParent(),
                                [this](QWidget*, const std::wstring& file, const std::wstring& serverFolder,
                                       const std::wstring&, const std::wstring&) { return UploadFile(file, serverFolder); });
}

// ---- what the file-sharing links ask of the manager -------------------------------------

std::wstring CMngrFileServer::FileServerHost() const { return Settings().fileServerAddress; }
int CMngrFileServer::FileServerPort() const { return Settings().fileServerPort; }

std::wstring CMngrFileServer::MovableProgramFolder() const
{
    return platform::FromUtf8(platform::MovableProgramFolder()) + L"/";
}

void CMngrFileServer::DocShareFileInsert(const std::wstring& content, const std::wstring& name,
                                         const std::wstring& file)
{
    if (m_requests)
        m_requests->Insert(file, name, content);
}

void CMngrFileServer::SendContentPacket(const std::wstring& text) { SendTcpPacket(text.c_str(), DRAW_CONTENT); }

CDlgFileTransProgress* CMngrFileServer::TransferProgress(int kind) const
{
    return kind == 0 || kind == 1 ? m_progress[kind].data() : nullptr;
}

// The links report from their workers as well: the popups are driven on this thread.
// Each link has its own popup (kind 0 the upload link, 1 the download link); a popup
// shows itself only while this manager's board is the active one.
void CMngrFileServer::UpdateTransferCount(int kind, int delta, int show)
{
    if (kind != 0 && kind != 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, kind, delta, show] {
            if (!m_progress[kind]) {
                auto* progress = new CDlgFileTransProgress();
                progress->Create(DialogParent());
                m_progress[kind] = progress;
            }
            const bool active = m_view && m_view->GetBoardId() == ActiveBoardId();
            m_progress[kind]->UpdateTransferCount(kind, delta, show && active ? TRUE : FALSE);
        },
        Qt::QueuedConnection);
}

void CMngrFileServer::SetProgress(int kind, const std::wstring& name, int position)
{
    if (kind != 0 && kind != 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, kind, name, position] {
            CDlgFileTransProgress* progress = m_progress[kind].data();
            if (progress && (progress->Uploads() > 0 || progress->Downloads() > 0))
                progress->SetProgress(name.c_str(), position);
        },
        Qt::QueuedConnection);
}

void CMngrFileServer::TransferFailing(int role, const std::wstring& file)
{
    platform::LogWriteln(1, L"[Slatehall] %s keeps failing, tried again: %s",
                         role == CMngrFileSharing::kRoleUpload ? L"upload" : L"download", file.c_str());
    // A page that does not reach the room is shown on this board only: the user is told
    // (once, until an upload succeeds again) while the link keeps trying.
    if (role == CMngrFileSharing::kRoleUpload)
        TellUploadFailing(file);
}

// What an upload of the board carries, by the name the board gave its file.
static std::wstring UploadKindOf(const std::wstring& name)
{
    if (name.rfind(L"Cap_", 0) == 0)
        return L"A screen capture";
    if (name.rfind(L"Web_", 0) == 0)
        return L"A web page capture";
    return L"A page of the board";
}

void CMngrFileServer::TellUploadFailing(const std::wstring& file)
{
    // Told once until the uploads go out again: a person who closed the box is not
    // interrupted for every file that waits behind the first.
    if (m_failingTold)
        return;
    m_failingTold = true;
    const std::wstring name = FileNamePart(file);
    ShowBox(platform::FormatW(L"%s\n%s\n%s has not reached the file server yet: it stays queued and is sent "
                              L"again while the program runs.",
                              LangText(kTextUploadFailed).c_str(), name.c_str(), UploadKindOf(name).c_str()),
            1005, kStyleInfo);
}

// ---- what the server folder dialogs ask of the board ------------------------------------

BoardFileSettings CMngrFileServer::Settings() const
{
    BoardFileSettings settings = m_settings ? m_settings() : BoardFileSettings{};
    if (!m_settings)
        settings.userType = m_userType;
    settings.authorityMode = GetBoardSettings().authorityMode;
    settings.workFolder = GetBoardFolder();
    return settings;
}

bool CMngrFileServer::FindContentByFile(std::wstring_view fileName) const
{
    return m_list && m_list->FindContentByFile(std::wstring(fileName).c_str()) != 0;
}

bool CMngrFileServer::HasConverterFor(std::wstring_view extension) const { return FindConverter(extension) != nullptr; }

bool CMngrFileServer::ProjectAllows(std::wstring_view extension) const
{
    return ProjectAllowsExtension(CurrentProjectFilter(), extension) != FALSE;
}

bool CMngrFileServer::IsImageFile(std::wstring_view path) const { return ::IsImageFile(path) != FALSE; }

std::optional<std::vector<std::wstring>> CMngrFileServer::ConvertToPages(std::wstring_view path, QWidget* parent)
{
    CConvObj* converter = FindConverter(GetFileExt(path));
    if (!converter)
        return std::nullopt;
    converter->m_bUseSourceFile = 0;
    SetBoardWorkFolder(GetBoardFolder());
    CDlgDocConv dialog(converter, std::wstring(path), parent);
    if (dialog.DoModal() == IDCANCEL)
        return std::nullopt;
    return dialog.GetPageList();
}

std::wstring CMngrFileServer::OpenDocumentFilter() const { return OpenFileDialogFilter(CurrentProjectFilter()); }
