#include "quillpad/HandInJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "common/filetransfer/FileTransferAgent.h"
#include "kits/ftpclient/FtpClient.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "quillpad/QuillpadModule.h"

using namespace kits;

namespace {

bool g_repairRan = false;

constexpr char kJournalHead[] = "hand-in journal 1";

std::string JournalFolderIn(const std::wstring& work) { return platform::ToUtf8(work) + "/hand-ins"; }

std::wstring ParentOf(const std::wstring& folder)
{
    const auto slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

std::wstring LeafOf(const std::wstring& folder)
{
    const auto slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(slash + 1);
}

bool IsLockToken(const std::string& token)
{
    return token.size() == 16 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The journal read back; nothing when it is not one this program writes whole: a
// folder that is not beside the submission folder, or a hidden name that is not of the
// store's own form, is never touched.
std::optional<JournalText> Parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kJournalHead)
        return std::nullopt;
    JournalText j;
    std::map<std::string, std::string> fields;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            return std::nullopt;
        fields[line.substr(0, space)] = line.substr(space + 1);
    }
    const bool locked = fields.count("lock") != 0;
    if (fields.size() != (locked ? 7u : 6u) || (locked && !IsLockToken(fields["lock"])))
        return std::nullopt;
    j.lock = fields["lock"];
    j.server = fields["server"];
    j.user = fields["user"];
    j.stage = fields["stage"];
    j.submission = platform::FromUtf8(fields["submission"]);
    j.pages = platform::FromUtf8(fields["pages"]);
    j.earlier = platform::FromUtf8(fields["earlier"]);
    const std::wstring parent = ParentOf(j.submission);
    if (parent.empty() || LeafOf(j.submission).empty() || !platform::IsSafeName(LeafOf(j.submission)) ||
        ParentOf(j.pages) != parent || ParentOf(j.earlier) != parent || !IsFtpStoreEntryName(LeafOf(j.pages)) ||
        !IsFtpStoreEntryName(LeafOf(j.earlier)) || (j.stage != "pages" && j.stage != "swap"))
        return std::nullopt;
    return j;
}

std::optional<std::string> ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > 65536)
            return std::nullopt;
    }
}

}  // namespace

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string JournalFolder()
{
    const std::wstring work = GetBoardTempFolder();
    if (work.empty())
        return {};
    const std::string folder = JournalFolderIn(work);
    if (!platform::CreateFolderChain(folder))
        return {};
    ::chmod(folder.c_str(), 0700);  // the journals name the user and their folders
    return folder;
}

std::string ServerOfSession() { return platform::ToUtf8(Quillpad().fileServerAddress) + ":" + std::to_string(Quillpad().fileServerPort); }

// Writes `text` whole beside `path`, syncs it, takes its lock and renames it over
// `path`; the locked descriptor, or -1 with `error` said.
int WriteLockedWhole(const std::string& path, const std::string& text, std::string& error)
{
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = ErrnoText(temp.c_str());
        return -1;
    }
    int written = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !platform::WriteAll(fd, text.data(), text.size(), &written) ||
        ::fsync(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (written != 0)
            errno = written;
        error = ErrnoText(path.c_str());
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    if (!synced)
        error = ErrnoText(folder.c_str());
    if (dir >= 0)
        ::close(dir);
    if (!synced) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string ComposeJournal(const JournalText& j)
{
    return std::string(kJournalHead) + "\nserver " + j.server + "\nuser " + j.user + "\nsubmission " +
           platform::ToUtf8(j.submission) + "\npages " + platform::ToUtf8(j.pages) + "\nearlier " +
           platform::ToUtf8(j.earlier) + "\nlock " + j.lock + "\nstage " + j.stage + "\n";
}

std::vector<std::filesystem::path> HandInJournals(const std::wstring& work)
{
    std::vector<std::filesystem::path> journals;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(JournalFolderIn(work), ec))
        if (entry.path().string().ends_with(kJournalSuffix))
            journals.push_back(entry.path());
    return journals;
}

void CutHandInRepair::Find()
{
    const std::string folder = JournalFolder();
    if (folder.empty())
        return;  // without a work folder no journal was ever kept
    const std::string server = ServerOfSession();
    const std::string user = platform::ToUtf8(Quillpad().userId);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        const bool journal = path.ends_with(kJournalSuffix);
        if (!journal && !path.ends_with(std::string(kJournalSuffix) + ".new"))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                platform::LogWriteln(TRUE, L"%s", platform::FromUtf8(ErrnoText(path.c_str())).c_str());
            continue;
        }
        // A lock that cannot be taken is a hand-in that still runs.
        struct stat held {}, named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (!journal) {
            ::unlink(path.c_str());  // a journal never put in place: its hand-in stored nothing
            ::close(fd);
            continue;
        }
        const std::optional<std::string> text = ReadAll(fd);
        const std::optional<JournalText> parsed = text ? Parse(*text) : std::nullopt;
        if (!parsed) {
            platform::LogWriteln(TRUE, L"the hand-in journal %s cannot be read; it is left as it is",
                                 platform::FromUtf8(path).c_str());
            ::close(fd);
            continue;
        }
        if (parsed->server != server || parsed->user != user) {
            ::close(fd);
            continue;
        }
        m_cut.push_back(
            {path, fd, parsed->submission, parsed->pages, parsed->earlier, parsed->lock, parsed->stage == "swap", 0});
    }
    if (ec)
        platform::LogWriteln(TRUE, L"the hand-in journals in %s cannot be listed: %s", platform::FromUtf8(folder).c_str(),
                             platform::FromUtf8(ec.message()).c_str());
}

void CutHandInRepair::Next()
{
    while (!m_cut.empty()) {
        Cut& cut = m_cut.front();
        if (cut.next == kEarlierBack && !cut.swapping)
            cut.next = kPagesGone;  // no earlier hand-in stepped aside
        if (cut.next == kSubmissionUnlocked && cut.lock.empty())
            cut.next = kDone;  // a journal that names no token: its locks are not known as its own
        // The cut hand-in's own locks carry its token: the steps take them back at once.
        kits::IFileClient* kit = m_agent.Dispatch();
        if (kit)
            kit->SetLockTokens(platform::FromUtf8(cut.lock), {platform::FromUtf8(cut.lock)});
        bool asked = false;
        switch (cut.next) {
        case kEarlierBack: asked = m_agent.RenameFolder(cut.earlier, cut.submission); break;
        case kEarlierGone: asked = m_agent.DeleteFolder(cut.earlier); break;
        case kPagesGone: asked = m_agent.DeleteFolder(cut.pages); break;
        // The locks its renames took (of the submission's name and of the earlier's
        // hidden name) go too, when no step above took them back; another's stay.
        case kSubmissionUnlocked: asked = kit && kit->ClearEndedLock(cut.submission); break;
        case kEarlierUnlocked: asked = kit && kit->ClearEndedLock(cut.earlier); break;
        default:
            if (::unlink(cut.path.c_str()) != 0 && errno != ENOENT)
                platform::LogWriteln(TRUE, L"%s", platform::FromUtf8(ErrnoText(cut.path.c_str())).c_str());
            ::close(cut.fd);
            m_cut.erase(m_cut.begin());
            continue;
        }
        if (!asked)
            End(false, "the file server session took no request");
        return;
    }
    End(true, {});
}

void CutHandInRepair::OnStep(std::int64_t code)
{
    // Only "not there" is nothing to do; a taken name means the cut hand-in's new pages
    // had already taken it, so the earlier ones only go; a lock that is another's stays.
    Cut& cut = m_cut.front();
    const bool rename = cut.next == kEarlierBack;
    const bool unlock = cut.next == kSubmissionUnlocked || cut.next == kEarlierUnlocked;
    if (code == fcerror::Success || (!unlock && code == fcerror::ServerNotThere) ||
        ((rename || unlock) && code == fcerror::ServerNameTaken)) {
        ++cut.next;
        Next();
        return;
    }
    const std::wstring& folder = cut.next == kPagesGone                                         ? cut.pages
                                 : cut.next == kEarlierGone || cut.next == kEarlierUnlocked ? cut.earlier
                                                                                            : cut.submission;
    const std::wstring what =
        rename   ? platform::FormatW(L"%s could not be put back as %s (code %d)", cut.earlier.c_str(),
                                     cut.submission.c_str(), static_cast<int>(code))
        : unlock ? platform::FormatW(L"the lock of %s could not be removed (code %d)", folder.c_str(),
                                     static_cast<int>(code))
                 : platform::FormatW(L"%s could not be removed (code %d)", folder.c_str(), static_cast<int>(code));
    End(false, platform::ToUtf8(what));
}

void CutHandInRepair::Start(std::function<void(bool ok, const std::string& what)> done)
{
    Close();
    m_done = std::move(done);
    Find();
    Next();
}

bool CutHandInRepair::OnTransferEvent(int dispId, std::int64_t code)
{
    if (!Running() || m_cut.empty())
        return false;
    const int step = m_cut.front().next;
    const bool mine = (dispId == kits::fcevent::OnRenameFolderDone && step == kEarlierBack) ||
                      (dispId == kits::fcevent::OnDeleteFolderDone && (step == kEarlierGone || step == kPagesGone)) ||
                      (dispId == kits::fcevent::OnClearLockDone &&
                       (step == kSubmissionUnlocked || step == kEarlierUnlocked));
    if (mine)
        OnStep(code);
    return mine;
}

void CutHandInRepair::End(bool ok, const std::string& what)
{
    if (!ok)
        platform::LogWriteln(TRUE, L"a cut hand-in could not be put right: %s", platform::FromUtf8(what).c_str());
    g_repairRan = true;
    Close();
    // Called last: the receiver may start the session's own work, or end its dialog.
    if (auto done = std::exchange(m_done, nullptr))
        done(ok, what);
}

void CutHandInRepair::Close()
{
    for (Cut& cut : m_cut)
        ::close(cut.fd);
    m_cut.clear();
}

bool CutHandInRepair::RanThisRun() { return g_repairRan; }

bool CutHandInRepair::Pending(CFileTransferAgent& agent)
{
    CutHandInRepair probe(agent);
    probe.Find();
    return !probe.m_cut.empty();  // the probe lets go of the journals as it ends
}
