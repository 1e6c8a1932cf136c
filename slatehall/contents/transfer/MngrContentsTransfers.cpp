// The transfer side of the server folder manager: fetching the chosen server files
// under the names the board expects, and sending local files into the current server
// folder (notes documents first turned into page pictures).
#include <QProgressBar>
#include <QTreeWidget>

#include <sys/stat.h>

#include <filesystem>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/transfer/DlgMngrContents.h"
#include "slatehall/contents/transfer/ServerNames.h"
#include "slatehall/contents/transfer/TransferTexts.h"
#include "slatehall/engine/model/DownloadedFiles.h"

namespace fs = std::filesystem;
using transfer::kBoxCaption;
using transfer::kTextUploadFailed;
using transfer::Text;

namespace {

fs::path LocalPath(const std::wstring& path) { return fs::path(platform::ToLocalSeparators(path)); }

std::wstring JoinLocal(const std::wstring& folder, const std::wstring& name)
{
    return platform::FormatW(L"%s/%s", folder.c_str(), name.c_str());
}

bool TooLongForBoard(const std::wstring& path)
{
    return platform::FileNameOf(path).size() >= CDlgMngrContents::kMaxBoardFileName;
}

}  // namespace

std::wstring CDlgMngrContents::OwnerTag() const { return Member() ? m_settings.userId : m_sEnteredOwner; }

// ---------------------------------------------------------------------------------
// Downloads

void CDlgMngrContents::OpenAllFiles()
{
    m_listFiles.selectAll();
    OpenSelectedFiles();
}

void CDlgMngrContents::OpenSelectedFiles()
{
    if (m_bBusy)
        return;
    m_arrDownloads.clear();
    m_arrResultFiles.clear();

    for (int row : SelectedRows()) {
        if (RowText(row, kColSize) == L"0") {
            Box(Text(1107), kBoxCaption, MB_ICONINFORMATION);
            m_arrDownloads.clear();
            return;
        }
        if (RowType(row) == kRowFile)
            m_arrDownloads.push_back(platform::FormatW(L"%s%s_%s", m_sCurFolder.c_str(), RowText(row, kColName).c_str(),
                                                       RowText(row, kColOwner).c_str()));
    }
    if (m_arrDownloads.empty())
        return;

    const int kind = FolderKind();
    for (const std::wstring& path : m_arrDownloads) {
        std::wstring display, owner;
        transfer::SplitServerName(platform::FileNameOf(path), display, owner);
        const std::wstring fileName(platform::FileNameOf(display));
        if (fileName.size() >= kMaxBoardFileName) {
            Box(platform::FormatW(Text(1074).c_str(), static_cast<int>(kMaxBoardFileName)), kBoxCaption,
                MB_ICONINFORMATION);
            m_arrDownloads.clear();
            return;
        }
        if (platform::EqualNoCase(transfer::ExtensionOf(fileName), L"swf")) {
            // A movie is opened by its name alone; the other chosen files are not fetched.
            m_arrResultFiles.push_back(fileName);
            m_arrDownloads.clear();
            EndDialog(IDOK);
            return;
        }
    }

    // Files the board already shows are not fetched again.
    for (auto it = m_arrDownloads.begin(); it != m_arrDownloads.end();) {
        std::wstring display, owner;
        transfer::SplitServerName(platform::FileNameOf(*it), display, owner);
        const std::wstring fileName(platform::FileNameOf(display));
        const std::wstring boardName =
            kind == 0 ? fileName : platform::FormatW(L"%s-%s", OwnerTag().c_str(), fileName.c_str());
        if (m_host && m_host->FindContentByFile(boardName)) {
            Box(platform::FormatW(Text(1044).c_str(), fileName.c_str()), Text(1014),
                MB_ICONINFORMATION | MB_TOPMOST);
            it = m_arrDownloads.erase(it);
        } else {
            ++it;
        }
    }
    DownloadNext();
}

void CDlgMngrContents::DownloadNext()
{
    while (!m_arrDownloads.empty()) {
        const std::wstring path = m_arrDownloads.front();
        m_arrDownloads.pop_front();
        if (StartDownload(path))
            return;
    }
    EndDialog(IDOK);
}

bool CDlgMngrContents::StartDownload(const std::wstring& path)
{
    m_sDownloadFile = path;
    if (!m_bConnected || m_bBusy)
        return false;
    if (!Download(path, m_settings.workFolder))
        return false;
    m_bDownloading = TRUE;
    UpdateButtons();
    return true;
}

void CDlgMngrContents::OnDownloadDone(int code, const kits::FileClientArgs& args)
{
    m_bBusy = 0;
    m_bDownloading = FALSE;
    if (m_progress)
        m_progress->setValue(0);
    if (code != 0) {
        m_arrDownloads.clear();
        return;
    }
    UpdateButtons();

    const int kind = FolderKind();
    const std::wstring serverName(platform::FileNameOf(m_sDownloadFile));
    std::wstring display, owner;
    transfer::SplitServerName(serverName, display, owner);
    // N: the file as the kit wrote it; M: without the owner suffix.
    const std::wstring written = JoinLocal(m_settings.workFolder, serverName);
    std::wstring target = written.substr(0, written.rfind(L'_'));
    const std::wstring extension = transfer::ExtensionOf(target);
    bool usable = true;
    if (!transfer::IsVideoExtension(extension)) {
        std::wstring local = target;
        if (kind != 0) {
            local = transfer::FolderOf(target) + OwnerTag() + L"-" + transfer::TitleOf(target);
            if (!extension.empty())
                local += L"." + extension;
        }
        // The owner tag comes from a server name: the local name must stay one plain
        // file name in the work folder.
        usable = transfer::IsSafeServerName(platform::FileNameOf(local)) &&
                 transfer::FolderOf(local) == transfer::FolderOf(target);
        if (usable) {
            const std::wstring ownerName = Member() ? m_settings.userName : m_sEnteredName;
            AddDownloadedFile(m_sDownloadFile.c_str(), std::wstring(platform::FileNameOf(target)).c_str(),
                              owner.c_str(), local.c_str(), kind, ownerName.c_str());
            // The stamp of the file as fetched now, for a later write-back.
            if (stDOWNLOADED_FILE* record = FindDownloadedFileByLocalPath(local.c_str())) {
                const bool named = args.size() >= 5;
                record->serverSize = named ? (kits::ArgNumber(args, 2) << 32) | kits::ArgNumber(args, 1) : -1;
                record->serverTime = named ? (kits::ArgNumber(args, 4) << 32) | kits::ArgNumber(args, 3) : 0;
            }
            target = local;
        }
    }
    std::error_code error;
    if (usable) {
        fs::remove(LocalPath(target), error);
        fs::rename(LocalPath(written), LocalPath(target), error);
        if (!error)
            m_arrResultFiles.push_back(target);
    } else {
        fs::remove(LocalPath(written), error);
    }
    DownloadNext();
}

// ---------------------------------------------------------------------------------
// Uploads

void CDlgMngrContents::OnUpload()
{
    m_arrUploads.clear();
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.caption = Text(1040);
    request.defaultExt = request.caption;
    request.filter = m_host ? m_host->OpenDocumentFilter() : std::wstring();
    request.filterIndex = kOpenDocumentFilterIndex;
    request.flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!platform::PromptFileName(this, request))
        return;
    for (const std::wstring& path : request.fileNames) {
        if (TooLongForBoard(path)) {
            Box(platform::FormatW(Text(1074).c_str(), static_cast<int>(kMaxBoardFileName)), kBoxCaption,
                MB_ICONINFORMATION);
            m_arrUploads.clear();
            return;
        }
        m_arrUploads.push_back(path);
    }
    if (!m_arrUploads.empty())
        UploadNext();
}

void CDlgMngrContents::OnDropFiles(const std::vector<std::wstring>& paths)
{
    if (Member())
        return;
    const int kind = FolderKind();
    if (kind == 2 || (kind == 1 && (IsAtRootFolder() || IsAtOwnerNoteRoot())))
        return;
    m_arrUploads.clear();
    for (const std::wstring& path : paths) {
        if (TooLongForBoard(path)) {
            Box(platform::FormatW(Text(1074).c_str(), static_cast<int>(kMaxBoardFileName)), kBoxCaption,
                MB_ICONINFORMATION);
            m_arrUploads.clear();
            return;
        }
        m_arrUploads.push_back(path);
    }
    UploadNext();
}

void CDlgMngrContents::UploadNext()
{
    while (!m_arrUploads.empty()) {
        const std::wstring path = m_arrUploads.front();
        m_arrUploads.pop_front();
        if (FolderKind() == 1 && !(m_host && m_host->IsImageFile(path))) {
            ConvertFileToImage(path);
            continue;
        }
        if (UploadLocalFile(path))
            return;
    }
    RefreshList();
}

bool CDlgMngrContents::UploadLocalFile(const std::wstring& path)
{
    const int kind = FolderKind();
    const std::wstring extension = transfer::ExtensionOf(path);
    if (!(m_host && m_host->HasConverterFor(extension)) &&
        (kind != 0 || !platform::EqualNoCase(extension, L"ggb"))) {
        Box(Text(1003), kBoxCaption, MB_ICONINFORMATION | MB_TOPMOST);
        return false;
    }
    const std::wstring fileName(platform::FileNameOf(path));
    const std::wstring tag = kind == 0 || Member() ? m_settings.userId : m_sEnteredOwner;
    // Sent under a name that splits otherwise, the file would be listed under another
    // owner or not at all, and could not be opened again.
    if (!transfer::SplitsBack(fileName, tag)) {
        RefuseUnsplittableName(fileName, tag);
        return false;
    }
    if (NameExistsInList(fileName, -1))
        return false;
    const std::wstring serverName = transfer::AppendSuffix(fileName, tag);
    if (!transfer::IsSafeServerName(serverName))
        return false;
    // The copy never replaces a file of the work folder: when the name is taken, it is
    // made in a folder of its own there, so the chosen file is what gets sent.
    std::wstring copy = JoinLocal(m_settings.workFolder, serverName);
    std::wstring copyDir;
    std::error_code error;
    if (fs::exists(LocalPath(copy), error)) {
        for (int n = 1; n < 1000 && copyDir.empty(); ++n) {
            const std::wstring dir = JoinLocal(m_settings.workFolder, platform::FormatW(L"upload-%d", n));
            const std::string made = LocalPath(dir).string();
            if (::mkdir(made.c_str(), platform::FolderModeIn(made, 0777)) == 0)
                copyDir = dir;
        }
        if (copyDir.empty())
            return false;
        copy = JoinLocal(copyDir, serverName);
    }
    // The copy on its way to the server is the person's alone in the work folder (0600).
    if (!platform::CopyFilePrivate(platform::ToUtf8(path), platform::ToUtf8(copy), false)) {
        if (!copyDir.empty())
            fs::remove(LocalPath(copyDir), error);
        Box(Text(1041), kBoxCaption, MB_ICONSTOP | MB_TOPMOST);
        return false;
    }
    if (!Upload(copy, m_sCurFolder)) {
        fs::remove(LocalPath(copy), error);
        if (!copyDir.empty())
            fs::remove(LocalPath(copyDir), error);
        Box(Text(1041), kBoxCaption, MB_ICONSTOP | MB_TOPMOST);
        return false;
    }
    m_sUploadSource = path;
    m_sUploadCopy = copy;
    m_sUploadCopyDir = copyDir;
    m_bUploading = TRUE;
    UpdateButtons();
    return true;
}

void CDlgMngrContents::OnUploadDone(int code)
{
    m_bBusy = 0;
    m_bUploading = FALSE;
    if (m_progress)
        m_progress->setValue(0);
    // The work-folder copy has done its job.
    std::error_code error;
    if (!m_sUploadCopy.empty())
        fs::remove(LocalPath(m_sUploadCopy), error);
    if (!m_sUploadCopyDir.empty())
        fs::remove(LocalPath(m_sUploadCopyDir), error);
    const std::wstring serverName(platform::FileNameOf(m_sUploadCopy));
    m_sUploadCopy.clear();
    m_sUploadCopyDir.clear();
    if (code == kits::fcerror::ServerNameTaken) {
        // Someone stored a file of the name since the folder was listed: it stays, and
        // the next file goes on.
        Box(platform::FormatW(Text(1901).c_str(), serverName.c_str(), m_sUploadSource.c_str()), kBoxCaption,
            MB_ICONINFORMATION | MB_TOPMOST);
        UploadNext();
        return;
    }
    if (code != 0) {
        // The run stops, and says so unless the person stopped it.
        m_arrUploads.clear();
        UpdateButtons();
        if (code != kits::fcerror::UserBreak)
            Box(platform::FormatW(Text(kTextUploadFailed).c_str(), serverName.c_str(),
                                  GetFileClientErrorText(code).c_str(), m_sUploadSource.c_str()),
                kBoxCaption, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    UpdateButtons();
    UploadNext();
}

void CDlgMngrContents::ConvertFileToImage(const std::wstring& path)
{
    const std::wstring extension = transfer::ExtensionOf(path);
    if (!m_host || !m_host->HasConverterFor(extension) || !m_host->ProjectAllows(extension)) {
        Box(Text(1003), Text(1005), MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    const std::optional<std::vector<std::wstring>> pages = m_host->ConvertToPages(path, this);
    if (!pages)
        return;
    const std::wstring title = transfer::TitleOf(path);
    for (std::size_t i = 0; i < pages->size(); ++i) {
        const std::wstring& page = (*pages)[i];
        const std::wstring named = platform::FormatW(L"%s%s-%03d.%s", transfer::FolderOf(page).c_str(), title.c_str(),
                                                     static_cast<int>(i + 1), transfer::ExtensionOf(page).c_str());
        std::error_code error;
        fs::rename(LocalPath(page), LocalPath(named), error);
        if (!error)
            m_arrUploads.push_back(named);
    }
}
