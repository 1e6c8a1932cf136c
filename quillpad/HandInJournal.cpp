#include "quillpad/HandInJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"
#include "quillpad/ContentUploadDlg.h"
#include "quillpad/HandInMark.h"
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
        const int fd = platform::OpenRegularFile(path, true);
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
        // Under the submission name's lock, and only while that name holds a hand-in.
        // The cut hand-in set the earlier one aside before anything took the name, so
        // whatever holds it is later; it must still be a hand-in in its own form.
        case kEarlierGone:
            asked = kit != nullptr;
            if (asked)
                RemoveConfirmed(cut.submission, cut.earlier, true);
            break;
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
    if (m_lookOver && m_look == Look::kNone)
        LookOver();
    else
        End(true, {});
}

namespace {

// The submission folder "<title>_<user>" that a page "<title>-<number>.<kind>_<user>"
// is handed in to; empty for a name of another form.
std::wstring FolderOfPage(const std::wstring& page, const std::wstring& user)
{
    const std::wstring tail = L"_" + user;
    if (page.size() <= tail.size() || page.compare(page.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    const std::wstring stem = page.substr(0, page.size() - tail.size());
    const auto dot = stem.rfind(L'.');
    const auto dash = dot == std::wstring::npos ? std::wstring::npos : stem.rfind(L'-', dot);
    if (dash == std::wstring::npos || dash + 1 == dot || stem.find_first_not_of(L"0123456789", dash + 1) != dot)
        return {};
    const std::wstring name = stem.substr(0, dash) + tail;
    return platform::IsSafeName(name) ? name : std::wstring();
}

bool StartsWith(const std::wstring& text, std::wstring_view start) { return text.rfind(start, 0) == 0; }

// The submission folder whose pages a folder holds; empty when they do not all tell
// the same one, or it holds nothing.
std::wstring PagesOf(const std::vector<std::wstring>& pages, const std::wstring& user)
{
    std::wstring found;
    for (const std::wstring& page : pages) {
        const std::wstring name = FolderOfPage(page, user);
        if (name.empty() || (!found.empty() && name != found))
            return {};
        found = name;
    }
    return found;
}

// The submission folder a hidden folder of the user's hand-in folder was set aside from:
// every entry in it a page of that one folder, and the hidden name that folder's set-aside
// name (which the store works out from the name's bytes, with its check); empty
// otherwise. A folder with another essay's page, or a file that is no page, is no
// set-aside of the store's: `why` says so when one of its pages names a folder whose
// set-aside name it has.
std::wstring SetAsideFrom(const std::wstring& hidden, const std::vector<std::wstring>& entries,
                          const std::wstring& user, std::wstring& why)
{
    why.clear();
    if (const std::wstring name = PagesOf(entries, user); !name.empty() && FtpSetAsideName(name) == hidden)
        return name;
    for (const std::wstring& entry : entries)
        if (const std::wstring name = FolderOfPage(entry, user); !name.empty() && FtpSetAsideName(name) == hidden) {
            for (const std::wstring& other : entries)
                if (FolderOfPage(other, user) != name) {
                    why = platform::FormatW(L"it is set aside from %s, but it holds %s, which is no page of it",
                                            name.c_str(), other.c_str());
                    break;
                }
            break;
        }
    return {};
}

}  // namespace

std::function<bool(const std::vector<std::wstring>& names)> PagesForm(const std::wstring& submission,
                                                                      const std::wstring& user)
{
    const std::wstring leaf = LeafOf(submission).empty() ? submission : LeafOf(submission);
    return [leaf, user](const std::vector<std::wstring>& names) {
        return !names.empty() && PagesOf(names, user) == leaf;
    };
}

namespace {

// Seconds since 1970 of a listed entry's time (the kit's file time), 0 when unknown.
std::int64_t ListedSeconds(const FileClientArgs& args)
{
    const auto fileTime = static_cast<std::int64_t>(ArgNumber64(args, 4));
    return fileTime > 0 ? fileTime / 10000000 - 11644473600LL : 0;
}

// How long nothing in a hidden folder of a hand-in's pages may have changed, on the
// server's clock, before it counts as abandoned. A hand-in that runs changes its pages
// folder with each page; after its last one it lists, sets the earlier one aside and
// takes the name, each step under the name's lock, which it may wait on for as long as
// the lock's bound (8 reply time-outs of 60 s and 2 s): twice that is more than any
// hand-in that still runs goes without a change. One held up longer finds its pages
// gone when it takes the name and fails in words, with the earlier hand-in in its place.
std::int64_t DeadPagesBoundSeconds()
{
    if (const char* value = std::getenv("VARSK_HANDIN_PAGES_BOUND_MS"); value && *value)
        return std::max<std::int64_t>(1, std::atoll(value) / 1000);
    return 2 * (8 * 60 + 2);
}

}  // namespace

// What a swap cut on any computer left set aside is put back: the earlier hand-in, under
// the hidden name the store works out from its submission folder's name, comes back when
// that name is free, with the name's lock (a rename to the name waits on a live one and
// finds it taken once another hand-in holds it); when the name holds a later hand-in, it
// goes, under that lock and only while the name still holds one. A name whose lock is
// on the server now is left to the next hand-in of the essay, which waits on it: a start
// never waits out another computer's lock. One listing of the folder's hidden entries,
// then one of each hidden folder in it (none in the common case).
void CutHandInRepair::LookOverAfterHandIn(std::function<void(bool ok, const std::string& what)> done,
                                          std::int64_t serverNow)
{
    Close();
    m_done = std::move(done);
    m_lookOver = true;
    m_serverNow = serverNow;
    LookOver();
}

void CutHandInRepair::LookOver()
{
    m_student = EssayStudentFolder();
    kits::IFileClient* kit = m_agent.Dispatch();
    if (m_student.empty() || !kit) {
        End(true, {});
        return;
    }
    kit->SetLockTokens(L"", {});
    m_parts.clear();
    m_partTimes.clear();
    m_locks.clear();
    m_look = Look::kHidden;
    if (!kit->ListHiddenEntries(m_student))
        End(false, "the file server session took no request");
}

void CutHandInRepair::LookIntoNext()
{
    kits::IFileClient* kit = m_agent.Dispatch();
    if (m_parts.empty() || !kit) {
        End(true, {});
        return;
    }
    m_part = m_parts.back();
    m_newest = m_partTimes.back() > 0 ? m_partTimes.back() : -1;
    m_parts.pop_back();
    m_partTimes.pop_back();
    m_inside.clear();
    m_look = Look::kInside;
    if (!kit->ListFolder(m_student + L"\\" + m_part))
        End(false, "the file server session took no request");
}

void CutHandInRepair::OnLook(int dispId, const FileClientArgs& args)
{
    const std::int64_t code = ArgNumber(args, 0);
    if (dispId == fcevent::OnHaveListItem) {
        const std::wstring name = ArgText(args, 0);
        const bool folder = ArgNumber(args, 1) != 0;
        if (m_look == Look::kInside) {
            m_inside.push_back(name);
            const std::int64_t when = ListedSeconds(args);
            m_newest = when <= 0 || m_newest < 0 ? -1 : std::max(m_newest, when);
        } else if (StartsWith(name, L".~lock-")) {
            m_locks.push_back(name);
        } else if (folder && StartsWith(name, L".~part-")) {
            m_parts.push_back(name);
            m_partTimes.push_back(ListedSeconds(args));
        }
        return;
    }
    bool deadPages = false;
    if (m_look == Look::kInside) {
        std::wstring why;
        m_name = code == fcerror::Success ? SetAsideFrom(m_part, m_inside, Quillpad().userId, why) : std::wstring();
        if (!why.empty())
            platform::LogWriteln(TRUE, L"%s\\%s is left as it is: %s", m_student.c_str(), m_part.c_str(),
                                 why.c_str());
        if (m_name.empty() && code == fcerror::Success && m_serverNow > 0) {
            // Not a set-aside: a hand-in's own pages, certainly abandoned only when nothing
            // in them changed for longer than any hand-in that runs goes without a change,
            // on the server's own clock (the time of this hand-in's last page against the
            // times the server lists).
            m_name = PagesOf(m_inside, Quillpad().userId);
            deadPages = !m_name.empty() && m_newest > 0 && m_serverNow - m_newest > DeadPagesBoundSeconds();
            if (!deadPages)
                m_name.clear();
        }
    }
    const std::wstring part = m_student + L"\\" + m_part;
    const std::wstring submission = m_student + L"\\" + m_name;
    switch (m_look) {
    case Look::kHidden:
        if (code != fcerror::Success) {
            End(false, platform::ToUtf8(platform::FormatW(L"the hand-in folder %s could not be listed (code %d)",
                                                          m_student.c_str(), static_cast<int>(code))));
            return;
        }
        LookIntoNext();
        return;
    case Look::kInside:
        if (m_name.empty()) {
            LookIntoNext();  // no set-aside: a hand-in's own pages on their way, or not a hand-in's
            return;
        }
        if (deadPages) {
            // Removed under the lock of the essay's submission folder, and only while that
            // holds a hand-in: pages a cut swap had set aside under a name of their own
            // (the hidden name could not be cleared) are then a replaced one, never the
            // essay's only copy.
            platform::LogWriteln(TRUE, L"%s, pages of %s, changed last %lld s ago: removed as abandoned",
                                 part.c_str(), submission.c_str(), static_cast<long long>(m_serverNow - m_newest));
            m_look = Look::kRemove;
            RemoveConfirmed(submission, part, false);
            return;
        }
        if (std::find(m_locks.begin(), m_locks.end(), FtpLockName(m_name)) != m_locks.end()) {
            platform::LogWriteln(TRUE, L"%s, set aside from %s, is left for now: the name's lock is on the server",
                                 part.c_str(), submission.c_str());
            LookIntoNext();
            return;
        }
        m_look = Look::kPutBack;
        if (!m_agent.RenameFolder(part, submission))
            End(false, "the file server session took no request");
        return;
    case Look::kPutBack:
        if (code == fcerror::ServerNameTaken) {
            // The name holds something: the one set aside was replaced when that is a later
            // hand-in, which the removal looks at under the name's lock (anything else there,
            // a person's own file or a folder of other files, leaves it, and says why).
            m_look = Look::kRemove;
            RemoveConfirmed(submission, part, false);
            return;
        }
        if (code == fcerror::Success)
            platform::LogWriteln(TRUE, L"the earlier hand-in %s was put back from %s", submission.c_str(), part.c_str());
        else if (code != fcerror::ServerNotThere)
            platform::LogWriteln(TRUE, L"%s could not be put back as %s (code %d)", part.c_str(), submission.c_str(),
                                 static_cast<int>(code));
        LookIntoNext();
        return;
    case Look::kRemove:
        if (code != fcerror::Success && code != fcerror::ServerNotThere && code != fcerror::ServerNameFree)
            platform::LogWriteln(TRUE, L"%s stays on the server (code %d)", part.c_str(), static_cast<int>(code));
        LookIntoNext();
        return;
    case Look::kNone: break;
    }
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

void CutHandInRepair::Start(std::function<void(bool ok, const std::string& what)> done, bool lookOver)
{
    Close();
    m_done = std::move(done);
    m_lookOver = lookOver;
    m_look = Look::kNone;
    Find();
    Next();
}

void CutHandInRepair::RemoveConfirmed(const std::wstring& submission, const std::wstring& aside, bool laterByOrder)
{
    m_check.Start(submission, aside, laterByOrder, [this, submission, aside](bool confirmed, const std::string& why) {
        // Not confirmed, the store still looks (and says what is there: what is aside may
        // be gone, the name free), but takes nothing for replaced: it stays.
        if (!confirmed)
            platform::LogWriteln(TRUE, L"%s stays: %s is not a hand-in in its own form later than it: %s",
                                 aside.c_str(), submission.c_str(), platform::FromUtf8(why).c_str());
        IFileClient* kit = m_agent.Dispatch();
        if (!kit || !kit->RemoveAsideFolder(submission, aside, m_check.Form()))
            End(false, "the file server session took no request");
    });
}

bool CutHandInRepair::OnTransferEvent(int dispId, const FileClientArgs& args)
{
    if (m_check.Running() && m_check.OnTransferEvent(dispId, args))
        return true;
    if (Running() && m_look != Look::kNone) {
        const bool listing = m_look == Look::kHidden || m_look == Look::kInside;
        const bool mine = (dispId == fcevent::OnHaveListItem && listing) ||
                          (dispId == fcevent::OnListFolderDone && listing) ||
                          (dispId == fcevent::OnRenameFolderDone && m_look == Look::kPutBack) ||
                          (dispId == fcevent::OnDeleteFolderDone && m_look == Look::kRemove);
        if (mine)
            OnLook(dispId, args);
        return mine;
    }
    return OnTransferEvent(dispId, ArgNumber(args, 0));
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
    m_look = Look::kNone;
    // Called last: the receiver may start the session's own work, or end its dialog.
    if (auto done = std::exchange(m_done, nullptr))
        done(ok, what);
}

void CutHandInRepair::Close()
{
    m_check.Cancel();
    for (Cut& cut : m_cut)
        ::close(cut.fd);
    m_cut.clear();
}

bool CutHandInRepair::Pending(CFileTransferAgent& agent)
{
    CutHandInRepair probe(agent);
    probe.Find();
    return !probe.m_cut.empty();  // the probe lets go of the journals as it ends
}

bool CutHandInRepair::RanThisRun() { return g_repairRan; }
