#include "quillpad/DlgBoardContainer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QSaveFile>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/filetransfer/DlgFileTransfer.h"
#include "hwp/sheetwell/Sheetwell.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/RegularQFile.h"
#include "platform/ui/Window.h"
#include "quillpad/ContentListDlg.h"
#include "quillpad/ContentUploadDlg.h"
#include "quillpad/CreatePaperDlg.h"
#include "quillpad/DlgContentsList.h"
#include "quillpad/DraftStoreDlg.h"
#include "quillpad/HandInRepairDlg.h"
#include "quillpad/KeptEssays.h"
#include "quillpad/OpenDocuments.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/paper/PaperViewer.h"
#include "quillpad/rtf/RtfCodec.h"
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
// The file server kit's own words for a failed store or hand-in, and what a later try
// does: a lock another store left is taken over at the time the words name.
constexpr wchar_t kServerSaid[] =
    L"\n파일 서버에서 일어난 일: %s\n다른 컴퓨터의 저장이 이름을 잠가 두었다면, 위에 적힌 넘겨받는 시각(taken over at) "
    L"뒤에 다시 [저장]하거나 제출하면 잠금을 넘겨받아 저장합니다.";
constexpr wchar_t kSaveFailed[] =
    L"논술자료 저장 실패: 서버에 저장하지 못했습니다.\n"
    L"글은 이 컴퓨터에 남아 있습니다(%s). 프로그램을 다시 시작해도 목록에 나오며, 다음에 [저장]을 누르면 서버로 보냅니다.\n"
    L"계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kSaveStopped[] =
    L"논술자료를 서버에 저장하지 않고 그만두었습니다. 서버에 있던 글은 그대로입니다.\n"
    L"글은 이 컴퓨터에 남아 있습니다(%s). 프로그램을 다시 시작해도 목록에 나오며, 다음에 [저장]을 누르면 서버로 보냅니다. "
    L"제출하던 중이었다면 제출하지 않았습니다.";
constexpr wchar_t kSaveTimedOut[] =
    L"논술자료 저장 실패: 서버가 %lld초 안에 저장을 끝내지 않아 그만두었습니다. 서버에 있던 글은 그대로입니다.\n"
    L"글은 이 컴퓨터에 남아 있습니다(%s). 프로그램을 다시 시작해도 목록에 나오며, 다음에 [저장]을 누르면 서버로 보냅니다. "
    L"제출하던 중이었다면 제출하지 않았습니다.";
constexpr wchar_t kWriteFailed[] =
    L"논술자료 저장 실패: 이 컴퓨터에 쓰지 못했고 서버에도 보내지 않았습니다(%s).\n"
    L"글은 화면에만 있습니다. 창을 닫지 말고 관리자에게 문의 바랍니다.";
constexpr wchar_t kKeptListFailed[] =
    L"보내지 않은 논술의 목록을 쓰지 못했습니다. 이 논술(%s)의 파일은 이 컴퓨터에 그대로 있고, 서버에 보내기 전에는 "
    L"지우지 않습니다. 논술판을 닫을 때 목록에 다시 적습니다.";
constexpr wchar_t kKeptApart[] =
    L"보내지 않은 논술의 목록을 바꾸지 못해, 이 논술(%s)을 목록 옆에 따로 적어 두었습니다. 논술은 이 컴퓨터의 파일에 "
    L"그대로 있고, 다음에 시작할 때 목록에 나오며, 서버에 보내기 전에는 지우지 않습니다.";
constexpr wchar_t kKeptListHeld[] =
    L"보내지 않은 논술의 목록을 %s이(가) %lld초 넘게 잠그고 놓지 않습니다. 멈춘 다른 논술판일 수 있습니다. 이 논술(%s)은 "
    L"목록 옆에 따로 적어 두었습니다: 논술은 이 컴퓨터의 파일에 그대로 있고, 다음에 시작할 때 목록에 나오며, 서버에 "
    L"보내기 전에는 지우지 않습니다. 이 논술판은 그 목록을 다시 기다리지 않습니다.";
constexpr wchar_t kServerChanged[] =
    L"서버에 있는 이 논술(%s)이 이 창에서 열거나 저장한 뒤에 바뀌었습니다. 다른 컴퓨터나 다른 창에서 저장한 것입니다.\n\n"
    L"[예]: 둘 다 남깁니다. 이 글은 '%s'(으)로 저장하고, 서버의 글은 그대로 둡니다.\n"
    L"[아니오]: 서버의 글을 이 글로 바꿉니다.\n"
    L"[취소]: 저장하지 않습니다. 글은 이 컴퓨터에 남습니다.";
constexpr wchar_t kTitleTooLong[] =
    L"논술 제목이 너무 깁니다. 제목은 %d바이트까지 쓸 수 있습니다(한글은 한 글자가 3바이트): 지금 %d바이트입니다.";
constexpr wchar_t kNothingToSave[] = L"저장할 논술자료가 없습니다. 논술자료를 새로 만들거나 연 다음 저장하십시오.";
constexpr wchar_t kNothingToSubmit[] = L"제출할 논술자료가 없습니다. 논술자료를 새로 만들거나 연 다음 제출하십시오.";
constexpr wchar_t kSubmitAllOnPaper[] =
    L"원고지의 논술은 [모두 제출]로 제출하지 않습니다: 아무것도 제출하지 않았습니다.\n"
    L"열린 논술(%s)은 서버에 임시 저장했습니다. 제출하려면 [제출]을 누르십시오.";
constexpr wchar_t kSubmitAllOnPaperUnsaved[] =
    L"원고지의 논술은 [모두 제출]로 제출하지 않습니다: 아무것도 제출하지 않았습니다.\n"
    L"열린 논술(%s)은 서버에 임시 저장하지도 못했습니다. 제출하려면 [제출]을 누르십시오.";
constexpr wchar_t kSubmitFailed[] = L"논술자료 제출 실패\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
// A hand-in the person ended with its Cancel, or that passed its bound ("%lld": seconds).
constexpr wchar_t kSubmitStopped[] = L"논술자료를 제출하지 않고 그만두었습니다.";
constexpr wchar_t kSubmitTimedOut[] = L"논술자료 제출 실패: 서버가 %lld초 안에 제출을 끝내지 않아 그만두었습니다.";
constexpr wchar_t kSubmitEndedKept[] =
    L"\n글은 이 컴퓨터에 그대로 있습니다. 서버에 보낸 쪽은 숨은 폴더에 있어 제출로 보이지 않으며, 다음 제출이나 "
    L"논술판의 다음 시작 때 지웁니다. 다시 제출하려면 [제출]을 누르세요.";
constexpr wchar_t kSubmitEndedEarlierKept[] = L"\n이전에 낸 논술자료는 그대로입니다.";
constexpr wchar_t kSubmitEndedEarlierAside[] =
    L"\n이전에 낸 논술자료는 파일 서버의 %s 에 잠시 옮겨져 있습니다. 다음 제출이나 논술판의 다음 시작 때 "
    L"파일 서버가 응답하면 %s (으)로 돌아옵니다.";
constexpr wchar_t kSubmitEndedMayBeIn[] =
    L"\n그만둘 때 서버는 보낸 쪽들을 제출 자리에 놓는 중이었습니다: 제출이 서버에서 끝났을 수도 있습니다. "
    L"[열기]의 목록에서 확인하세요. 글은 이 컴퓨터에 그대로 있고, 끝나지 않았다면 이전에 낸 논술자료가 그대로입니다.";
constexpr wchar_t kSubmitFailedEarlierAside[] =
    L"논술자료 제출 실패\n이전에 제출한 논술자료는 파일 서버의 %s 에 잠시 옮겨져 있습니다. 논술판을 다시 시작하여 "
    L"파일 서버가 응답하면 %s (으)로 돌아옵니다.";
constexpr wchar_t kHwpFilter[] = L"한글 문서(*.hwp)|*.hwp||";
constexpr wchar_t kNoTemplate[] = L"문서 양식 파일이 없습니다.\n%s\n계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
constexpr wchar_t kOpenFailed[] = L"문서를 열 수 없습니다.\n%s";
constexpr wchar_t kNotWritten[] =
    L"열려 있는 문서를 저장하지 못했습니다.\n저장하지 않은 내용을 버리고 계속하시겠습니까?";
constexpr wchar_t kKeptListUnreadable[] =
    L"이 컴퓨터에 남겨 둔 논술의 목록을 읽을 수 없습니다.\n%s\n목록에 있던 논술은 지우지 않고 그대로 둡니다.";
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
    // Only a regular file is copied: a FIFO at the name fails at once, never waited on.
    return platform::CopyFilePrivate(platform::ToUtf8(from), platform::ToUtf8(to), false);
}

// The longest name made from a title is a submitted page of the essay kept aside under a
// free name, "<title>-<n>_<paper>-001.jpg_<user id>" with n up to 999 (FreeEssayName); a
// file name holds 255 bytes here and on the file server, whose store's own names (part
// files, locks) have a length of their own whatever the name.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr std::size_t kKeptAsideBytes = 4;  // "-999"
constexpr std::size_t kPageNameBytes = 11;  // "_0-001.jpg_"

std::size_t LongestTitleBytes()
{
    const std::size_t taken = kKeptAsideBytes + kPageNameBytes + platform::ToUtf8(Quillpad().userId).size();
    return kMaxFileNameBytes > taken ? kMaxFileNameBytes - taken : 0;
}

bool PaperMode() { return Quillpad().boardType != kBoardTypeHwp; }

namespace fs = std::filesystem;

fs::path Local(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

// Removes a folder with everything in it but the paths in `keep` (and the folders that
// hold them) and a folder of another running process's own, where that process works
// whatever this one does.
void DeleteFolderTreeExcept(const fs::path& folder, const std::set<fs::path>& keep)
{
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (keep.count(entry.path()))
            continue;
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            const pid_t owner = ProcessOfFolderName(entry.path().filename().string());
            if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) == 0)
                continue;
            DeleteFolderTreeExcept(entry.path(), keep);
        } else {
            fs::remove(entry.path(), ec);
        }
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

bool Exists(const std::wstring& path) { return QFileInfo::exists(QString::fromStdWString(path)); }

// The test seam of a board that stalls while it clears the work folder: with
// VARSK_BOARD_STOP_BEFORE_CLEARING=1 the closing board stops itself (SIGSTOP) once it
// has looked at what it may remove, before it removes anything.
void PauseBeforeClearing()
{
    if (const char* stop = std::getenv("VARSK_BOARD_STOP_BEFORE_CLEARING"); stop && std::string(stop) == "1")
        ::raise(SIGSTOP);
}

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
    // The start's look over the hand-in folder ends where it is, with its session.
    m_lookOver.reset();
    // Nothing is sent to the server at shutdown, but the open document is written to
    // its file, and every essay with text the server does not have stays on the disk
    // (on the kept list) until it is sent. The work folder is cleared only by the last
    // board that uses it, and only when the kept list can be read and holds every essay
    // this board knows to be unsent: a file that another running board has open, or
    // that holds text the server lacks, is never deleted.
    if (PaperMode()) {
        NoteUnsentChanges();
    } else if (Sheetwell_IsOpened() && Sheetwell_GetFilePath()) {
        const std::wstring open = Sheetwell_GetFilePath();
        if (Sheetwell_GetDocType() != kDocLocal)
            NoteUnsent(open, false);
        Sheetwell_Save();
    }
    const std::wstring work = WorkFolder();
    bool kept = !work.empty();
    // A list whose lock was found held past its bound is not waited on again: each essay
    // is then kept apart, and the folder's essays are still looked at one by one below.
    for (const auto& [path, userId] : m_unsent)
        if (Exists(path))
            kept = KeepEssay(work, {userId, path, ServerDigest(path)}) != KeptWhere::kNowhere && kept;
    if (kept && m_presence.Alone())
        ClearWorkFolder(work);
    m_presence.Leave();
    delete m_list.data();
    delete m_docHost;
    m_docHost = nullptr;
    m_viewer = nullptr;
    Sheetwell_Delete();
}

bool CDlgBoardContainer::EssaySpent(const std::wstring& path) const
{
    const QFileInfo info(QString::fromStdWString(path));
    if (info.isSymLink() || !info.isFile())
        return false;
    if (info.size() == 0)
        return true;
    const std::string known = ServerDigest(path);
    if (!known.empty() && FileDigest(path) == known)
        return true;
    // A paper essay with no text in it.
    if (platform::EqualNoCase(info.suffix().toStdWString(), L"rtf") && info.size() < 64 * 1024) {
        QFile file(info.filePath());
        if (platform::OpenRegularForReading(file)) {
            const std::optional<std::wstring> text = rtf::ReadRtf(file.readAll().toStdString());
            return text && text->find_first_not_of(L" \t\r\n") == std::wstring::npos;
        }
    }
    return false;
}

void CDlgBoardContainer::ClearWorkFolder(const std::wstring& work)
{
    const std::optional<std::vector<KeptEssay>> kept = ReadKeptEssays(work);
    if (!kept)
        return;  // nothing in the folder can be taken for unneeded
    std::set<std::wstring> listed;
    for (const KeptEssay& essay : *kept)
        if (Exists(essay.path))
            listed.insert(essay.path);
        else
            ForgetEssay(work, essay.path);
    // The essays: "WritingTemp/<user>/<file>". One that is not listed goes only when it
    // is known spent; any other is kept, and put on the list (an essay the list could
    // not take when it was written, or one of another board of the folder).
    const fs::path essays = Local(work + L"/WritingTemp");
    std::vector<std::wstring> spent;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(essays, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->symlink_status(ec).type() != fs::file_type::regular)
            continue;
        const std::wstring path = platform::FromUtf8(it->path().string());
        if (listed.count(path))
            continue;
        if (EssaySpent(path)) {
            spent.push_back(path);
            continue;
        }
        const std::wstring suffix = QFileInfo(QString::fromStdWString(path)).suffix().toLower().toStdWString();
        const fs::path relative = it->path().lexically_relative(essays);
        if ((suffix == L"rtf" || suffix == L"hwp") && std::distance(relative.begin(), relative.end()) == 2) {
            const std::wstring userId = platform::FromUtf8(relative.begin()->string());
            const KeptWhere where = KeepEssay(work, {userId, path, std::string()});
            platform::LogWriteln(TRUE, L"CDlgBoardContainer => %s is on no list and not known sent: kept, %s", path.c_str(),
                                 where == KeptWhere::kListed  ? L"and listed"
                                 : where == KeptWhere::kApart ? L"and kept apart from the list"
                                                              : L"though it could not be listed");
        } else {
            platform::LogWriteln(TRUE, L"CDlgBoardContainer => %s is not known spent: kept", path.c_str());
        }
    }
    PauseBeforeClearing();
    if (!spent.empty())
        RemoveUnlisted(work, spent, [this](const std::wstring& path) { return EssaySpent(path); });
    // Everything else is copies and temporary files, but the list with what is kept
    // apart beside it, the essays that stay, and the journals of hand-ins that did not
    // finish (the next hand-in puts those right).
    std::set<fs::path> keep;
    for (const fs::directory_entry& entry : fs::directory_iterator(Local(work), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("unsent-essays.", 0) == 0 && name != "unsent-essays.lock")
            keep.insert(entry.path());
    }
    for (auto it = fs::recursive_directory_iterator(essays, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory(ec) || it->is_symlink(ec))
            keep.insert(it->path());
    for (const fs::path& journal : HandInJournals(work))
        keep.insert(journal);
    // The list's lock stays while there is a list to guard.
    if (!keep.empty())
        keep.insert(Local(work + L"/unsent-essays.lock"));
    DeleteFolderTreeExcept(Local(work), keep);
}

std::wstring CDlgBoardContainer::WorkFolder()
{
    // The board uses the work folder from its first use on (the host names the storage
    // folder after the board starts): no other board clears it meanwhile.
    const std::wstring work = GetBoardTempFolder();
    if (!work.empty() && m_presence.Folder() != work) {
        // Waited on once, up to its bound; later looks do not wait. A board that holds the
        // folder alone for that long hung while it cleared it: the person is told what it is.
        const bool said = m_presenceRefusedIn == work;
        if (!m_presence.Enter(work, said ? std::chrono::milliseconds(0) : BoardPresence::WaitBound()) && !said &&
            !m_presence.HeldBy().empty()) {
            m_presenceRefusedIn = work;
            ShowQuillpadBox(this, L"논술판 작업 폴더(" + work + L")를 " + m_presence.HeldBy() + L"이(가) 혼자 쥐고 " +
                                      std::to_wstring(BoardPresence::WaitBound().count() / 1000) +
                                      L"초 동안 놓지 않습니다. 닫히던 다른 논술판이 멈췄을 수 있습니다. 이 논술판은 그대로 "
                                      L"시작하며, 보내고 받는 파일은 이 논술판만의 폴더에 두고, 논술은 보내지 않은 논술의 "
                                      L"목록에 적어 둡니다. 그 프로그램을 닫거나 끝내면 폴더를 다시 함께 씁니다.");
        }
    }
    return work;
}

std::string CDlgBoardContainer::ServerDigest(const std::wstring& path) const
{
    const auto known = m_serverDigest.find(path);
    return known == m_serverDigest.end() ? std::string() : known->second;
}

KeptWhere CDlgBoardContainer::NoteUnsent(const std::wstring& path, bool say)
{
    m_unsent[path] = Quillpad().userId;
    m_keptListHeldBy.clear();
    const KeptWhere where =
        KeepEssay(WorkFolder(), {Quillpad().userId, path, ServerDigest(path)}, &m_keptListHeldBy);
    if (say)
        SayWhereKept(path, where);
    return where;
}

void CDlgBoardContainer::SayWhereKept(const std::wstring& path, KeptWhere where)
{
    // Said once a run for a list that is held (the run waits on its holder once, too); a
    // list that could take nothing at all is said each time.
    if (where == KeptWhere::kListed || (where == KeptWhere::kApart && m_keptApartSaid))
        return;
    if (where == KeptWhere::kApart)
        m_keptApartSaid = true;
    if (where == KeptWhere::kNowhere)
        ShowQuillpadBox(this, platform::FormatW(kKeptListFailed, path.c_str()));
    else if (m_keptListHeldBy.empty())
        ShowQuillpadBox(this, platform::FormatW(kKeptApart, path.c_str()));
    else
        ShowQuillpadBox(this, KeptListHeldText(path));
}

std::wstring CDlgBoardContainer::KeptListHeldText(const std::wstring& path) const
{
    return platform::FormatW(kKeptListHeld, m_keptListHeldBy.c_str(),
                             static_cast<long long>(BoardPresence::WaitBound().count() / 1000), path.c_str());
}

void CDlgBoardContainer::NoteStored(const std::wstring& path, const std::string& digest)
{
    m_serverDigest[path] = digest;
    // The essay's file may have been written again meanwhile (by another board on this
    // folder): then it still holds text the server does not have.
    if (FileDigest(path) == digest) {
        m_unsent.erase(path);
        ForgetEssay(WorkFolder(), path);
    } else {
        NoteUnsent(path);
    }
}

bool CDlgBoardContainer::PaperInStep() const
{
    const CPaperBack* paper = Paper();
    return m_sent.first == paper->Path() && m_sent.second == paper->Edit()->document()->revision();
}

void CDlgBoardContainer::NoteUnsentChanges()
{
    CPaperBack* paper = Paper();
    if (!paper || !paper->IsOpen() || !paper->IsModified() || PaperInStep())
        return;
    // Listed before its file is written: a board that dies in between leaves it listed.
    NoteUnsent(paper->Path());
    paper->Edit()->SaveRtf(paper->Path());
}

bool CDlgBoardContainer::SaveOpenDocumentFirst()
{
    if (PaperMode()) {
        CPaperBack* paper = Paper();
        if (!paper || !paper->IsOpen() || !paper->IsModified())
            return true;
        if (!PaperInStep())
            NoteUnsent(paper->Path());
        if (paper->Edit()->SaveRtf(paper->Path()))
            return true;
    } else {
        if (!Sheetwell_IsOpened() || !Sheetwell_GetFilePath())
            return true;
        const std::wstring open = Sheetwell_GetFilePath();
        if (Sheetwell_GetDocType() != kDocLocal)
            NoteUnsent(open);
        if (Sheetwell_Save())
            return true;
    }
    return ShowQuillpadBox(this, kNotWritten, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CDlgBoardContainer::ListKeptEssays()
{
    const std::wstring userId = Quillpad().userId;
    if (!m_list || m_keptListedFor.count(userId))
        return;
    const std::wstring work = WorkFolder();
    if (work.empty())
        return;
    m_keptListedFor.insert(userId);
    const std::optional<std::vector<KeptEssay>> kept = ReadKeptEssays(work);
    if (!kept) {
        ShowQuillpadBox(this, platform::FormatW(kKeptListUnreadable, (work + L"/unsent-essays.txt").c_str()));
        return;
    }
    for (const KeptEssay& essay : *kept) {
        if (essay.userId != userId || !Exists(essay.path))
            continue;
        m_unsent[essay.path] = userId;
        m_serverDigest[essay.path] = essay.serverDigest;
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
    RepairCutHandIns();
    ListKeptEssays();
}

void CDlgBoardContainer::RepairCutHandIns()
{
    // Once a run, at the start: a hand-in cut on this computer is put right as soon as the
    // server answers, not at the next list, draft or hand-in; and an earlier hand-in that a
    // swap cut on any computer left set aside comes back (no record here names it, so the
    // user's hand-in folder is looked at every start: one listing). A server that does not
    // answer leaves a record here for the first session that opens.
    if (m_repairAsked || CutHandInRepair::RanThisRun() || Quillpad().fileServerAddress.empty() ||
        EssayStudentFolder().empty())
        return;
    m_repairAsked = true;
    const TransferServer server{Quillpad().fileServerAddress, Quillpad().fileServerPort};
    // A cut hand-in on record here is put right in the box that says so (a modal, which
    // the person may close), before the board is used. The look over the folder alone has
    // nothing to say and holds no start: it runs beside it, its window on the heap and
    // hidden, with no loop of its own, and ends by itself within its bound. A look that
    // puts back what a cut swap left is one a hand-in of another computer may meet at any
    // time, so the board's own hand-in may run beside it as well.
    auto repair = std::make_unique<CHandInRepairDlg>(nullptr, server, kDraftLayout);
    if (CutHandInRepair::Pending(*repair)) {
        CHandInRepairDlg dialog(this, server, kDraftLayout);
        dialog.Run();
        return;
    }
    m_lookOver = std::move(repair);
    // Once ended, its window goes (from the event loop: it tells from its own handler).
    m_lookOver->StartUnseen([board = QPointer<CDlgBoardContainer>(this)](bool) {
        QTimer::singleShot(0, board, [board] {
            if (board)
                board->m_lookOver.reset();
        });
    });
}

bool CDlgBoardContainer::LookOverRuns() const { return m_lookOver && !m_lookOver->Ended(); }

void CDlgBoardContainer::EndLookOver()
{
    if (!LookOverRuns())
        return;
    platform::LogWriteln(TRUE, L"CDlgBoardContainer => the start's look over the hand-in folder ends where it is: "
                               L"a command goes to the file server");
    m_lookOver.reset();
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
    WorkFolder();
    ListKeptEssays();
    // A command of the person's that goes to the file server ends the start's look over
    // the hand-in folder where it is, so that the board never has two sessions at work
    // in that folder; the command's own session puts right what it meets, as it does
    // for what another computer left.
    if (command == WRITING_TOOL_OPEN_SERVER || command == WRITING_TOOL_SAVE || command == WRITING_TOOL_SUBMIT ||
        command == WRITING_TOOL_SUBMIT_ALL)
        EndLookOver();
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
        return SaveCurrentEssay() ? 1 : 0;
    case WRITING_TOOL_NEW_LOCAL: NewLocalDocument(); break;
    case WRITING_TOOL_OPEN_LOCAL: OpenLocalEssay(); break;
    // A submission answers 0 when it handed nothing in (nothing open, a failure, or
    // "submit all" on the paper), after a box saying so.
    case WRITING_TOOL_SUBMIT: return SubmitEssay() ? 1 : 0;
    case WRITING_TOOL_SUBMIT_ALL: return SubmitAllEssays() ? 1 : 0;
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
    // ...and every name made from it must fit the file systems here and on the server:
    // an essay that could never be written is refused before anything is typed into it.
    const std::size_t titleBytes = platform::ToUtf8(dialog.m_sTitle).size();
    if (titleBytes > LongestTitleBytes()) {
        ShowQuillpadBox(this, platform::FormatW(kTitleTooLong, static_cast<int>(LongestTitleBytes()),
                                                static_cast<int>(titleBytes)));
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
    for (const KeptEssay& essay : ReadKeptEssays(WorkFolder()).value_or(std::vector<KeptEssay>{}))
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

CDlgBoardContainer::LocalSave CDlgBoardContainer::SaveEssayLocally()
{
    if (!PaperMode()) {
        if (!Sheetwell_IsOpened() || !Sheetwell_GetFilePath())
            return {LocalSave::kNothing, {}};
        const std::wstring path = Sheetwell_GetFilePath();
        const bool board = Sheetwell_GetDocType() != kDocLocal;
        if (board)
            NoteUnsent(path);
        if (!Sheetwell_Save())
            return {LocalSave::kFailed, path};
        return {board ? LocalSave::kToSend : LocalSave::kNothing, path};
    }
    CPaperBack* paper = Paper();
    if (!paper || !paper->IsOpen())
        return {LocalSave::kNothing, {}};
    const std::wstring path = paper->Path();
    const bool changed = paper->IsModified() && !PaperInStep();
    // An essay kept from an earlier run (or whose last upload failed) is sent even
    // without new changes: the server does not have it.
    if (!changed && !m_unsent.count(path))
        return {LocalSave::kNothing, path};
    // Listed before the file is written and the upload starts: a board killed during
    // either keeps the essay at its next start.
    const KeptWhere where = NoteUnsent(path, false);
    if (changed && !paper->Edit()->SaveRtf(path))
        return {LocalSave::kFailed, path};
    SayWhereKept(path, where);
    return {LocalSave::kToSend, path};
}

bool CDlgBoardContainer::SaveCurrentEssay()
{
    const LocalSave saved = SaveEssayLocally();
    if (saved.state == LocalSave::kNothing)
        return true;
    if (saved.state == LocalSave::kFailed || !Exists(saved.path)) {
        ShowQuillpadBox(this, platform::FormatW(kWriteFailed, saved.path.c_str()));
        return false;
    }
    const CPaperBack* paper = PaperMode() ? Paper() : nullptr;
    const int revision = paper ? paper->Edit()->document()->revision() : -1;
    switch (UploadEssayDraft(saved.path)) {
    case DraftStore::kStored:
        if (paper && Paper() && Paper()->IsOpen() && Paper()->Path() == saved.path)
            m_sent = {saved.path, revision};
        return true;
    case DraftStore::kCancelled: return false;  // the person chose not to store it; it stays here
    case DraftStore::kStopped:
        m_saveEnded = true;
        ShowQuillpadBox(this, platform::FormatW(kSaveStopped, saved.path.c_str()));
        return false;
    case DraftStore::kTimedOut:
        m_saveEnded = true;
        ShowQuillpadBox(this, platform::FormatW(kSaveTimedOut,
                                                static_cast<long long>(
                                                    (platform::GetSessionTimings().draftStoreDeadlineMs + 999) / 1000),
                                                saved.path.c_str()) +
                                  (m_storeWhy.empty() ? std::wstring() : platform::FormatW(kServerSaid, m_storeWhy.c_str())));
        return false;
    case DraftStore::kFailed: break;
    }
    std::wstring text = platform::FormatW(kSaveFailed, saved.path.c_str());
    if (!m_storeWhy.empty())
        text += platform::FormatW(kServerSaid, m_storeWhy.c_str());
    ShowQuillpadBox(this, text);
    return false;
}

CDlgBoardContainer::DraftStore CDlgBoardContainer::UploadEssayDraft(const std::wstring& path)
{
    const std::wstring& userId = Quillpad().userId;
    const std::wstring work = WorkFolder();
    // The user id names the draft and its folder on the server.
    if (!platform::IsSafeName(userId) || work.empty())
        return DraftStore::kFailed;
    const std::wstring folder = platform::FormatW(L"%s\\%s", L"\\DocFiles\\_WRITING_TEMP_", userId.c_str());
    // The copy that is sent and the fetched draft lie in folders of this process's own:
    // another board on this work folder sends its own.
    const std::wstring privateFolder = ProcessFolder(ProcessFolderKind::kDraft);
    const std::wstring sendFolder = ProcessFolder(ProcessFolderKind::kSend);
    std::string known = ServerDigest(path);
    m_storeWhy.clear();
    for (;;) {
        const std::wstring copy = platform::FormatW(L"%s/%s_%s", sendFolder.c_str(),
                                                    std::wstring(platform::FileNameOf(path)).c_str(), userId.c_str());
        if (!platform::CreateFolderChain(platform::ToUtf8(sendFolder)) || !CopyOver(path, copy))
            return DraftStore::kFailed;
        const std::string digest = FileDigest(copy);
        if (digest.empty())
            return DraftStore::kFailed;
        CDraftStoreDlg dialog(this, copy, folder, known, privateFolder,
                              {Quillpad().fileServerAddress, Quillpad().fileServerPort}, kDraftLayout);
        const CDraftStoreDlg::Result result = dialog.Run();
        m_storeWhy = dialog.Why();
        QFile::remove(QString::fromStdWString(copy));
        if (result == CDraftStoreDlg::kStored) {
            NoteStored(path, digest);
            return DraftStore::kStored;
        }
        if (result == CDraftStoreDlg::kCancelled)
            return DraftStore::kStopped;
        if (result == CDraftStoreDlg::kTimedOut)
            return DraftStore::kTimedOut;
        if (result != CDraftStoreDlg::kChanged)
            return DraftStore::kFailed;
        // The server's draft is not the one this essay was last in step with: another
        // computer or window stored it. The person decides; nothing is replaced unasked.
        const std::wstring both = FreeEssayName(path, dialog.ListedNames());
        const int answer = ShowQuillpadBox(
            this,
            platform::FormatW(kServerChanged, std::wstring(platform::FileNameOf(path)).c_str(),
                              both.empty() ? L"?" : std::wstring(platform::FileNameOf(both)).c_str()),
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDNO && !dialog.ServerDigest().empty()) {
            known = dialog.ServerDigest();  // replace exactly the draft that was looked at
            continue;
        }
        if (answer == IDNO)
            continue;  // stored meanwhile, not looked at yet: looked at on the next round
        if (answer != IDYES || both.empty())
            return DraftStore::kCancelled;
        // Both are kept: this text becomes an essay of its own under a free name, and
        // the server's draft stays as it is.
        if (!CopyOver(path, both))
            return DraftStore::kFailed;
        m_serverDigest[both] = std::string();
        NoteUnsent(both);
        const DraftStore stored = UploadEssayDraft(both);
        m_unsent.erase(path);
        ForgetEssay(work, path);
        if (PaperMode()) {
            if (Paper() && Paper()->IsOpen() && Paper()->Path() == path)
                Paper()->ClosePaper(false);
        } else if (Sheetwell_IsOpened() && Sheetwell_GetFilePath() && path == Sheetwell_GetFilePath()) {
            Sheetwell_Close();
        }
        AddEssayDocument(both, kDocBoardEssay);
        return stored;
    }
}

std::wstring CDlgBoardContainer::FreeEssayName(const std::wstring& path, const std::set<std::wstring>& serverNames) const
{
    const QFileInfo info(QString::fromStdWString(path));
    const std::wstring name = info.fileName().toStdWString();
    const auto underscore = name.rfind(L'_');
    if (underscore == std::wstring::npos)
        return {};
    const std::wstring folder = info.absolutePath().toStdWString();
    for (int number = 2; number < 1000; ++number) {
        const std::wstring candidate = name.substr(0, underscore) + L"-" + std::to_wstring(number) + name.substr(underscore);
        const std::wstring full = folder + L"/" + candidate;
        if (!Exists(full) && !serverNames.count(candidate + L"_" + Quillpad().userId) &&
            !OpenDocuments().FindByFileName(candidate) && !m_unsent.count(full))
            return full;
    }
    return {};
}

void CDlgBoardContainer::OpenEssayFromServer()
{
    // The open document's file holds what is on screen before the server's copy of an
    // essay may replace it.
    if (!SaveOpenDocumentFirst())
        return;
    CContentListDlg dialog(this);
    for (const auto& [unsent, userId] : m_unsent)
        dialog.m_unsentEssays.insert(unsent);
    dialog.m_knownDigests = m_serverDigest;
    const int answer = dialog.DoModal();
    // The other texts of essays that differed are essays of their own: listed, and kept
    // until they are sent.
    for (const auto& [opened, aside] : dialog.m_keptAside) {
        NoteUnsent(aside);
        ListDocument(aside, kDocBoardEssay, true);
    }
    for (const auto& [opened, digest] : dialog.m_serverDigests)
        m_serverDigest[opened] = digest;
    if (answer == IDCANCEL || dialog.m_arrOpenedFiles.empty())
        return;
    const std::wstring path = dialog.m_arrOpenedFiles.front();
    const auto& replaced = dialog.m_arrReplacedFiles;
    if (std::find(replaced.begin(), replaced.end(), path) != replaced.end()) {
        // The user chose the server's copy (this computer's text was kept aside): what
        // was shown of the old one goes.
        m_unsent.erase(path);
        ForgetEssay(WorkFolder(), path);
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

void CDlgBoardContainer::SubmissionFailed()
{
    // Ended by the person or at its bound: what became of the essay and of the server's
    // hand-ins is said (an earlier hand-in aside comes back at the next start).
    if (const auto ended = LastHandInEnded()) {
        std::wstring text = ended->byPerson
                                ? std::wstring(kSubmitStopped)
                                : platform::FormatW(kSubmitTimedOut,
                                                    static_cast<long long>(
                                                        (platform::GetSessionTimings().handInDeadlineMs + 999) / 1000));
        if (ended->mayBeIn) {
            text += kSubmitEndedMayBeIn;
        } else {
            text += kSubmitEndedKept;
            const auto aside = LastHandInLeftEarlierAside();
            text += aside ? platform::FormatW(kSubmitEndedEarlierAside, aside->first.c_str(), aside->second.c_str())
                          : std::wstring(kSubmitEndedEarlierKept);
        }
        if (const std::wstring why = LastHandInWhy(); !why.empty() && !ended->byPerson)
            text += platform::FormatW(kServerSaid, why.c_str());
        ShowQuillpadBox(this, text);
        return;
    }
    // The earlier hand-in that stepped aside is not lost: the box says where it is and
    // that the board's next start (or the next hand-in) puts it back once the server answers.
    const std::wstring why = LastHandInWhy();
    const std::wstring said = why.empty() ? std::wstring() : platform::FormatW(kServerSaid, why.c_str());
    if (const auto aside = LastHandInLeftEarlierAside()) {
        ShowQuillpadBox(this, platform::FormatW(kSubmitFailedEarlierAside, aside->first.c_str(),
                                                aside->second.c_str()) + said);
        return;
    }
    ShowQuillpadBox(this, kSubmitFailed + said);
}

bool CDlgBoardContainer::SubmitEssay()
{
    // A submission the person asks for with no essay open hands in nothing: it is said.
    if (!EssayOpen()) {
        ShowQuillpadBox(this, kNothingToSubmit);
        return false;
    }
    // A save the person ended (or that passed its bound) ends the submission too: the
    // server that held the save would hold the hand-in. Its box said where the text is.
    m_saveEnded = false;
    SaveCurrentEssay();
    if (m_saveEnded)
        return false;
    if (!PaperMode()) {
        if (Sheetwell_GetDocType() == kDocLocal) {
            PostWritingEvent(WRITING_EVENT_LOCAL_SUBMITTED);
            return true;
        }
        const wchar_t* path = Sheetwell_GetFilePath();
        if (!path || UploadEssayFile(this, path) != IDOK) {
            SubmissionFailed();
            return false;
        }
        return true;
    }
    CPaperBack* paper = Paper();
    std::vector<std::wstring> pages;
    if (!paper->ExportPagesAsJpeg(pages) || UploadEssayPages(this, paper->Path(), pages) != IDOK) {
        SubmissionFailed();
        return false;
    }
    return true;
}

bool CDlgBoardContainer::SubmitAllEssays()
{
    if (!EssayOpen()) {
        ShowQuillpadBox(this, kNothingToSubmit);
        return false;
    }
    const bool saved = SaveCurrentEssay();
    if (PaperMode()) {
        // Handing in every open document is for HWP documents: on the paper nothing is
        // handed in, and the person is told what was done instead.
        ShowQuillpadBox(this, platform::FormatW(saved ? kSubmitAllOnPaper : kSubmitAllOnPaperUnsaved,
                                                std::wstring(platform::FileNameOf(Paper()->Path())).c_str()));
        return false;
    }
    bool all = true;
    const OpenDocumentList& documents = OpenDocuments();
    const int count = static_cast<int>(documents.Records().size());
    for (int row = 0; row < count; ++row) {
        const OpenDocumentRecord* record = documents.FindByRow(row);
        if (record && UploadEssayFile(this, record->path) != IDOK) {
            SubmissionFailed();
            all = false;
            if (LastHandInEnded())
                break;  // the person ended it (or the server held it past its bound): no more of them
        }
    }
    return all;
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
