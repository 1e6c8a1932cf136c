#include "quillpad/DlgBoardContainer.h"

#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>

#include "hwp/sheetwell/Sheetwell.h"
#include "platform/PathText.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "common/filetransfer/DlgFileTransfer.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "quillpad/ContentListDlg.h"
#include "quillpad/ContentUploadDlg.h"
#include "quillpad/CreatePaperDlg.h"
#include "quillpad/DlgContentsList.h"
#include "quillpad/OpenDocuments.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/paper/PaperViewer.h"
#include "uikit/DFVCtrl.h"
#include "uikit/FileRoutines.h"

namespace {

constexpr UINT kPaperViewResource = 30002;
constexpr wchar_t kAlreadyOpen[] = L"이미 열려있는 문서입니다.";
constexpr wchar_t kAddFailed[] = L"문서추가 실패.\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kBadTitle[] = L"논술 제목에 쓸 수 없는 문자가 있습니다.";
constexpr wchar_t kBadEssay[] = L"잘못된 논술자료 입니다.";
constexpr wchar_t kSaveCaption[] = L"논술자료 저장";
constexpr wchar_t kSaving[] = L"논술자료 저장 중입니다. 잠시만 기다려 주세요...";
constexpr wchar_t kSaveFailed[] = L"논술자료 저장 실패\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kNothingToSave[] = L"저장할 논술자료가 없습니다. 논술자료를 새로 만들거나 연 다음 저장하십시오.";
constexpr wchar_t kSubmitFailed[] = L"논술자료 제출 실패\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kHwpFilter[] = L"한글 문서(*.hwp)|*.hwp||";
constexpr wchar_t kNoTemplate[] = L"문서 양식 파일이 없습니다.\n%s\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kOpenFailed[] = L"문서를 열 수 없습니다.\n%s";
constexpr wchar_t kNotWritten[] =
    L"열려 있는 문서를 저장하지 못했습니다.\n저장하지 않은 내용을 버리고 계속하시겠습니까?";
// The essays kept on this computer because the server does not have their last
// changes: one "<user id>\t<path>" line each, in the work folder.
constexpr wchar_t kKeptListName[] = L"unsent-essays.txt";
constexpr qint64 kMaxKeptListBytes = 1024 * 1024;
constexpr TransferLayout kDraftLayout{4133, 4134};
constexpr int kShowNormal = 5;

// The HWP template of a paper type, in the program's data folder.
std::wstring HwpTemplate(int paperType)
{
    const wchar_t* name = paperType == 0 ? L"W_200.wdt" : (paperType == 1 ? L"W_400.wdt" : L"W_1000.wdt");
    return GetModuleFolder() + L"data/" + name;
}

bool CopyOver(const std::wstring& from, const std::wstring& to)
{
    QFile::remove(QString::fromStdWString(to));
    return QFile::copy(QString::fromStdWString(from), QString::fromStdWString(to));
}

bool PaperMode() { return Quillpad().boardType != kBoardTypeHwp; }

namespace fs = std::filesystem;

fs::path Local(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

// Removes a folder with everything in it but the files in `keep` (and the folders that
// hold them).
void DeleteFolderTreeExcept(const fs::path& folder, const std::set<fs::path>& keep)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            DeleteFolderTreeExcept(entry.path(), keep);
        else if (!keep.count(entry.path()))
            fs::remove(entry.path(), ec);
    }
    fs::remove(folder, ec);  // only when it is empty
}

// The file prompt for local HWP documents, starting in the user's documents folder.
std::optional<std::wstring> PromptHwpFile(QWidget* parent, platform::ModalRequest::Kind kind, const wchar_t* title,
                                          const wchar_t* defaultName)
{
    platform::ModalRequest request;
    request.kind = kind;
    request.filter = kHwpFilter;
    request.defaultExt = L"hwp";
    request.caption = title;
    request.flags = OFN_HIDEREADONLY;
    request.fileName = GetMyDocumentsPath() + L"/" + defaultName;
    if (!platform::PromptFileName(parent, request) || request.fileName.empty())
        return std::nullopt;
    return request.fileName;
}

struct KeptEssay {
    std::wstring userId;
    std::wstring path;
};

std::wstring KeptListPath(const std::wstring& work) { return work + L"/" + kKeptListName; }

std::vector<KeptEssay> ReadKeptList(const std::wstring& work)
{
    std::vector<KeptEssay> kept;
    QFile file(QString::fromStdWString(KeptListPath(work)));
    if (work.empty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxKeptListBytes)
        return kept;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 2 && !fields[1].isEmpty())
            kept.push_back({fields[0].toStdWString(), fields[1].toStdWString()});
    }
    return kept;
}

void WriteKeptList(const std::wstring& work, const std::vector<KeptEssay>& kept)
{
    QByteArray bytes;
    for (const KeptEssay& essay : kept)
        bytes += QString::fromStdWString(essay.userId + L"\t" + essay.path + L"\n").toUtf8();
    QSaveFile file(QString::fromStdWString(KeptListPath(work)));
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

bool Exists(const std::wstring& path) { return QFileInfo::exists(QString::fromStdWString(path)); }

}  // namespace

CDlgBoardContainer::CDlgBoardContainer(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

CDlgBoardContainer::~CDlgBoardContainer()
{
    // Nothing is sent to the server at shutdown, but the open document is written to
    // its file, and every essay with changes the server does not have stays on the disk
    // until it is sent: its file is kept when the work folder goes, and it is listed
    // at the next start. Kept essays of other users stay as they are.
    if (PaperMode()) {
        NoteUnsentChanges();
    } else if (Sheetwell_IsOpened() && Sheetwell_GetFilePath()) {
        const std::wstring open = Sheetwell_GetFilePath();
        Sheetwell_Save();
        if (Sheetwell_GetDocType() != kDocLocal)
            m_unsent[open] = Quillpad().userId;
    }
    const std::wstring work = GetBoardTempFolder();
    if (!work.empty()) {
        std::vector<KeptEssay> kept;
        for (const KeptEssay& essay : ReadKeptList(work))
            if (!m_keptListedFor.count(essay.userId) && !m_unsent.count(essay.path) && Exists(essay.path))
                kept.push_back(essay);
        for (const auto& [path, userId] : m_unsent)
            if (Exists(path))
                kept.push_back({userId, path});
        std::set<fs::path> keep;
        for (const KeptEssay& essay : kept)
            keep.insert(Local(essay.path));
        if (!kept.empty()) {
            WriteKeptList(work, kept);
            keep.insert(Local(KeptListPath(work)));
        }
        DeleteFolderTreeExcept(Local(work), keep);
    }
    delete m_list.data();
    delete m_docHost;
    m_docHost = nullptr;
    m_viewer = nullptr;
    Sheetwell_Delete();
}

void CDlgBoardContainer::NoteUnsentChanges()
{
    CPaperBack* paper = Paper();
    if (!paper || !paper->IsOpen() || !paper->IsModified())
        return;
    // What the server got with the last save is no unsent change.
    if (m_sent.first == paper->Path() && m_sent.second == paper->Edit()->document()->revision())
        return;
    if (paper->Edit()->SaveRtf(paper->Path()))
        m_unsent[paper->Path()] = Quillpad().userId;
}

bool CDlgBoardContainer::SaveOpenDocumentFirst()
{
    if (PaperMode()) {
        CPaperBack* paper = Paper();
        if (!paper || !paper->IsOpen() || !paper->IsModified())
            return true;
        if (paper->Edit()->SaveRtf(paper->Path())) {
            if (m_sent.first != paper->Path() || m_sent.second != paper->Edit()->document()->revision())
                m_unsent[paper->Path()] = Quillpad().userId;
            return true;
        }
    } else {
        if (!Sheetwell_IsOpened() || !Sheetwell_GetFilePath())
            return true;
        const std::wstring open = Sheetwell_GetFilePath();
        if (Sheetwell_Save()) {
            if (Sheetwell_GetDocType() != kDocLocal)
                m_unsent[open] = Quillpad().userId;
            return true;
        }
    }
    return ShowQuillpadBox(this, kNotWritten, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CDlgBoardContainer::ListKeptEssays()
{
    const std::wstring userId = Quillpad().userId;
    if (!m_list || m_keptListedFor.count(userId))
        return;
    const std::wstring work = GetBoardTempFolder();
    if (work.empty())
        return;
    m_keptListedFor.insert(userId);
    for (const KeptEssay& essay : ReadKeptList(work)) {
        if (essay.userId != userId || !Exists(essay.path))
            continue;
        m_unsent[essay.path] = userId;
        // The paper writes RTF only; an HWP-mode essay waits for HWP mode.
        const bool rtf = platform::EqualNoCase(QFileInfo(QString::fromStdWString(essay.path)).suffix().toStdWString(), L"rtf");
        if (PaperMode() == rtf)
            ListDocument(essay.path, kDocBoardEssay, true);
    }
}

BOOL CDlgBoardContainer::Create()
{
    CreateViews();
    if (!PaperMode())
        Sheetwell_ShowWindow(0);
    return TRUE;
}

void CDlgBoardContainer::CreateViews()
{
    m_docHost = new CDFVCtrl(
        [this] {
            return std::make_unique<CDFVDocTemplate>(
                kPaperViewResource, [] { return std::make_unique<CDocumentEx>(); }, [] { return new CDFVFrameWnd; },
                [this](QWidget* parent) {
                    m_viewer = new CPaperViewer(parent);
                    return m_viewer;
                });
        },
        this);
    platform::SetDlgCtrlID(m_docHost, kDocHostId);
    m_docHost->setGeometry(rect());
    m_docHost->show();
    if (!m_docHost->CreateInWindow(this))
        m_viewer = nullptr;
    m_docHost->hide();
    // Without the word processor the essays are written on the paper for the rest of
    // the process.
    if (!PaperMode() && (!Sheetwell_IsInstalledHWP() || !Sheetwell_Create(RECT{}, this)))
        Quillpad().boardType = kBoardTypePaper;
    if (PaperMode())
        m_docHost->show();
}

CPaperBack* CDlgBoardContainer::Paper() const { return m_viewer ? m_viewer->PaperBack() : nullptr; }

void CDlgBoardContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_docHost)
        m_docHost->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CDlgBoardContainer::SetBoardArea(QWidget* parent, const RECT* rect)
{
    // A window keeps whether it was shown: a parent that is hidden at the moment (the
    // host's writing view before it shows) hides nothing for good.
    if (parent && parent != parentWidget()) {
        m_boardParent = parent;
        const bool shown = !isHidden();
        setParent(parent);
        setVisible(shown);
    } else if (parent) {
        m_boardParent = parent;
    }
    if (rect) {
        m_boardRect = *rect;
        setGeometry(platform::ToQRect(*rect));
        update();
        MoveHwpWindow();
    }
}

void CDlgBoardContainer::SetListArea(QWidget* parent, const RECT* rect)
{
    if (!parent)
        return;
    m_listParent = parent;
    if (rect)
        m_listRect = *rect;
    if (!m_list) {
        m_list = new CDlgContentsList(parent, [this](const std::wstring& name) { OpenListedDocument(name); });
        m_list->show();
    }
    if (m_list->parentWidget() != parent) {
        const bool shown = !m_list->isHidden();
        m_list->setParent(parent);
        m_list->setVisible(shown);
    }
    if (rect)
        m_list->setGeometry(platform::ToQRect(*rect));
    ListKeptEssays();
}

RECT CDlgBoardContainer::ScreenRect() const
{
    return platform::ScreenRectOf(*this);
}

void CDlgBoardContainer::MoveHwpWindow()
{
    if (!PaperMode())
        Sheetwell_MoveWindow(ScreenRect());
}

void CDlgBoardContainer::ShowHwpWindow()
{
    if (PaperMode())
        return;
    Sheetwell_MoveWindow(ScreenRect());
    Sheetwell_ShowWindow(kShowNormal);
}

int CDlgBoardContainer::DoDocControlCommand(int command)
{
    ListKeptEssays();
    switch (command) {
    case WRITING_TOOL_NEW_ESSAY: CreateNewEssay(); break;
    case WRITING_TOOL_OPEN_SERVER: OpenEssayFromServer(); break;
    case WRITING_TOOL_SAVE:
        // A save the person asks for with no essay open would do nothing: it is said, and
        // the command answers that it did not run.
        if (!EssayOpen()) {
            ShowQuillpadBox(this, kNothingToSave);
            return 0;
        }
        SaveCurrentEssay();
        break;
    case WRITING_TOOL_NEW_LOCAL: NewLocalDocument(); break;
    case WRITING_TOOL_OPEN_LOCAL: OpenLocalEssay(); break;
    case WRITING_TOOL_SUBMIT: SubmitEssay(); break;
    case WRITING_TOOL_SUBMIT_ALL: SubmitAllEssays(); break;
    default: break;
    }
    return 1;
}

bool CDlgBoardContainer::EssayOpen() const
{
    if (!PaperMode())
        return Sheetwell_IsOpened() != 0;
    const CPaperBack* paper = Paper();
    return paper && paper->IsOpen();
}

std::wstring CDlgBoardContainer::NewEssayPath(const std::wstring& title, int paperType) const
{
    const std::wstring folder = GetWritingTempFolder();
    if (folder.empty())
        return {};
    return folder + L"/" + title + L"_" + std::to_wstring(paperType) + (PaperMode() ? L".rtf" : L".hwp");
}

void CDlgBoardContainer::CreateNewEssay()
{
    if (!m_viewer)
        return;
    SaveCurrentEssay();
    CCreatePaperDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The title names a file in the user's folder: one name, nothing else.
    if (!platform::IsSafeName(dialog.m_sTitle)) {
        ShowQuillpadBox(this, kBadTitle);
        return;
    }
    const std::wstring path = NewEssayPath(dialog.m_sTitle, dialog.m_nPaperType);
    if (path.empty()) {
        ShowQuillpadBox(this, kAddFailed);
        return;
    }
    // An essay of this name that is open, or kept with writing the server does not have,
    // is never moved aside: it is the one to go on with.
    if (OpenDocuments().ContainsPath(path) || m_unsent.count(path)) {
        ShowQuillpadBox(this, kAlreadyOpen);
        return;
    }
    for (const KeptEssay& essay : ReadKeptList(GetBoardTempFolder()))
        if (essay.path == path) {
            ShowQuillpadBox(this, kAlreadyOpen);
            return;
        }
    const QString file = QString::fromStdWString(path);
    if (QFileInfo::exists(file)) {
        const QString backup = file + QStringLiteral("_bak");
        QFile::remove(backup);
        QFile::rename(file, backup);
    }
    // An HWP essay starts as a copy of its paper's template; without one there is no
    // essay to open, and the user is told.
    if (!PaperMode() && !CopyOver(HwpTemplate(dialog.m_nPaperType), path)) {
        ShowQuillpadBox(this, platform::FormatW(kNoTemplate, HwpTemplate(dialog.m_nPaperType).c_str()));
        return;
    }
    AddEssayDocument(path, kDocBoardEssay);
}

std::optional<std::wstring> CDlgBoardContainer::SaveEssayLocally()
{
    if (!PaperMode()) {
        if (!Sheetwell_IsOpened() || !Sheetwell_Save() || Sheetwell_GetDocType() == kDocLocal)
            return std::nullopt;
        const wchar_t* path = Sheetwell_GetFilePath();
        return path ? std::optional<std::wstring>(path) : std::nullopt;
    }
    CPaperBack* paper = Paper();
    if (!paper || !paper->IsOpen() || !paper->IsModified())
        return std::nullopt;
    // The mark stays: every later save writes and uploads again.
    if (!paper->Edit()->SaveRtf(paper->Path()))
        return std::nullopt;
    m_unsent[paper->Path()] = Quillpad().userId;
    return paper->Path();
}

void CDlgBoardContainer::SaveCurrentEssay()
{
    const std::optional<std::wstring> path = SaveEssayLocally();
    if (!path || !QFileInfo::exists(QString::fromStdWString(*path)))
        return;
    if (UploadEssayDraft(*path)) {
        m_unsent.erase(*path);
        if (PaperMode() && Paper())
            m_sent = {*path, Paper()->Edit()->document()->revision()};
    }
    else
        ShowQuillpadBox(this, kSaveFailed);
}

bool CDlgBoardContainer::UploadEssayDraft(const std::wstring& path)
{
    const std::wstring& userId = Quillpad().userId;
    // The user id names the draft and its folder on the server.
    if (!platform::IsSafeName(userId))
        return false;
    const std::wstring copy = platform::FormatW(L"%s_%s", path.c_str(), userId.c_str());
    if (!CopyOver(path, copy))
        return false;
    const std::wstring folder = platform::FormatW(L"%s\\%s", L"\\DocFiles\\_WRITING_TEMP_", userId.c_str());
    CDlgFileTransfer dialog(this, CDlgFileTransfer::kUpload, copy.c_str(), folder.c_str(), kSaveCaption, kSaving,
                            {Quillpad().fileServerAddress, Quillpad().fileServerPort}, kDraftLayout);
    // The folder is the student's own: a draft saved again replaces the earlier one, whole.
    dialog.m_replacing = kits::FtpStamp{-1, 0};
    return dialog.DoModal() == IDOK;
}

void CDlgBoardContainer::OpenEssayFromServer()
{
    // The open document's file holds what is on screen before the server's copy of an
    // essay may replace it.
    if (!SaveOpenDocumentFirst())
        return;
    CContentListDlg dialog(this);
    if (dialog.DoModal() == IDCANCEL || dialog.m_arrOpenedFiles.empty())
        return;
    const std::wstring path = dialog.m_arrOpenedFiles.front();
    const auto& replaced = dialog.m_arrReplacedFiles;
    if (std::find(replaced.begin(), replaced.end(), path) != replaced.end()) {
        // The user chose the server's copy: what was shown of the old one goes.
        m_unsent.erase(path);
        if (PaperMode()) {
            if (Paper() && Paper()->IsOpen() && Paper()->Path() == path)
                Paper()->ClosePaper(false);
        } else if (Sheetwell_IsOpened() && Sheetwell_GetFilePath() && path == Sheetwell_GetFilePath()) {
            Sheetwell_Close();
        }
    }
    if (const OpenDocumentRecord* listed = OpenDocuments().FindByFileName(platform::FileNameOf(path));
        listed && platform::EqualNoCase(listed->path, path)) {
        OpenDocument(listed->path, listed->documentType);
        return;
    }
    AddEssayDocument(path, kDocBoardEssay);
}

void CDlgBoardContainer::NewLocalDocument()
{
    // Local documents are HWP documents: the paper writes RTF only.
    if (!m_viewer || PaperMode())
        return;
    const std::optional<std::wstring> path =
        PromptHwpFile(this, platform::ModalRequest::Kind::SaveFile, L"저장", L"이름없슴.hwp");
    if (!path)
        return;
    const std::wstring local = GetModuleFolder() + L"data/W_Temp.wdt";
    if (!QFileInfo::exists(QString::fromStdWString(local))) {
        ShowQuillpadBox(this, platform::FormatW(kNoTemplate, local.c_str()));
        return;
    }
    if (CopyOver(local, *path))
        AddEssayDocument(*path, kDocLocal);
    else
        ShowQuillpadBox(this, platform::FormatW(kOpenFailed, path->c_str()));
}

void CDlgBoardContainer::OpenLocalEssay()
{
    if (!m_viewer)
        return;
    const std::optional<std::wstring> path = PromptHwpFile(this, platform::ModalRequest::Kind::OpenFile, L"열기", L"");
    if (!path)
        return;
    // The paper would read an HWP file as RTF and write RTF over it later.
    if (PaperMode() && !platform::EqualNoCase(QFileInfo(QString::fromStdWString(*path)).suffix().toStdWString(), L"rtf")) {
        ShowQuillpadBox(this, kBadEssay);
        return;
    }
    AddEssayDocument(*path, kDocLocal);
}

void CDlgBoardContainer::SubmissionFailed() { ShowQuillpadBox(this, kSubmitFailed); }

void CDlgBoardContainer::SubmitEssay()
{
    SaveCurrentEssay();
    if (!PaperMode()) {
        if (!Sheetwell_IsOpened())
            return;
        if (Sheetwell_GetDocType() == kDocLocal) {
            PostWritingEvent(WRITING_EVENT_LOCAL_SUBMITTED);
            return;
        }
        const wchar_t* path = Sheetwell_GetFilePath();
        if (!path || UploadEssayFile(this, path) != IDOK)
            SubmissionFailed();
        return;
    }
    CPaperBack* paper = Paper();
    if (!paper || !paper->IsOpen())
        return;
    std::vector<std::wstring> pages;
    if (!paper->ExportPagesAsJpeg(pages) || UploadEssayPages(this, paper->Path(), pages) != IDOK)
        SubmissionFailed();
}

void CDlgBoardContainer::SubmitAllEssays()
{
    SaveCurrentEssay();
    if (PaperMode())
        return;
    const OpenDocumentList& documents = OpenDocuments();
    const int count = static_cast<int>(documents.Records().size());
    for (int row = 0; row < count; ++row) {
        const OpenDocumentRecord* record = documents.FindByRow(row);
        if (record && UploadEssayFile(this, record->path) != IDOK)
            SubmissionFailed();
    }
}

bool CDlgBoardContainer::ListDocument(const std::wstring& path, int documentType, bool quiet)
{
    OpenDocumentList& documents = OpenDocuments();
    if (documents.ContainsPath(path)) {
        if (!quiet)
            ShowQuillpadBox(this, kAlreadyOpen);
        return false;
    }
    int row = -1;
    if (m_list) {
        row = m_list->AddDocument(path, documentType);
        if (row < 0) {
            if (!quiet)
                ShowQuillpadBox(this, kAddFailed);
            return false;
        }
    }
    if (!documents.Add({Quillpad().userId, path, row, documentType})) {
        if (!quiet)
            ShowQuillpadBox(this, kAddFailed);
        return false;
    }
    return true;
}

void CDlgBoardContainer::AddEssayDocument(const std::wstring& path, int documentType)
{
    if (ListDocument(path, documentType, false))
        OpenDocument(path, documentType);
}

void CDlgBoardContainer::OpenDocument(const std::wstring& path, int documentType)
{
    // The document on screen is written first (or the user chose to let it go): opening
    // another one closes it.
    if (!SaveOpenDocumentFirst())
        return;
    if (PaperMode()) {
        if (m_viewer)
            m_viewer->OpenPaperFile(path);
    } else if (!Sheetwell_Open(path.c_str(), documentType)) {
        // Nothing was opened: the user is told, and the host hears of no document.
        ShowQuillpadBox(this, platform::FormatW(kOpenFailed, path.c_str()));
        return;
    }
    PostWritingEvent(WRITING_EVENT_OPENED);
}

void CDlgBoardContainer::OpenListedDocument(const std::wstring& fileName)
{
    const OpenDocumentRecord* record = OpenDocuments().FindByFileName(fileName);
    if (record)
        OpenDocument(record->path, record->documentType);
}
