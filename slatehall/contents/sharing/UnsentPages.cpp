#include "slatehall/contents/sharing/UnsentPages.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <utility>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kTextPagesNotStored = 1891;
constexpr UINT kTextOfferUnsentPages = 1892;
constexpr const wchar_t* kUserKey = L"User";
constexpr const wchar_t* kServerKey = L"Server";
constexpr const wchar_t* kFileKey = L"File";
constexpr const wchar_t* kFolderKey = L"Folder";
constexpr const wchar_t* kNameKey = L"Name";
constexpr const wchar_t* kKindKey = L"Kind";
constexpr const wchar_t* kSizeKey = L"Size";
constexpr const wchar_t* kTimeKey = L"Time";

long long NumberOf(const std::wstring& text, long long otherwise)
{
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() ? value : otherwise;
    } catch (const std::exception&) {
        return otherwise;
    }
}

// A later run has no download record of a kept page: the one it was kept with stands
// in, so that the upload replaces the file the page was opened from, and only that.
bool DropUnsentEntry(const UnsentPage& page);

void RecordServerFile(const UnsentPage& page)
{
    const std::wstring serverPath = page.serverFolder + page.serverName;
    if (page.serverSize < 0 || FindDownloadedFileByServerPath(serverPath.c_str()))
        return;
    if (!AddDownloadedFile(serverPath.c_str(), page.serverName.c_str(), L"", page.file.c_str(), page.kind, L""))
        return;
    if (stDOWNLOADED_FILE* record = FindDownloadedFileByLocalPath(page.file.c_str())) {
        record->serverSize = page.serverSize;
        record->serverTime = page.serverTime;
    }
}

std::wstring ListFile(const std::wstring& folder) { return folder + L"/unsent.ini"; }

// What names one kept page: its user, its server and the server file. Each is marked
// by its length, so no two different triples give the same text.
std::wstring PageIdentity(const UnsentPage& page)
{
    std::wstring identity;
    for (const std::wstring* part : {&page.user, &page.server, &page.serverFolder, &page.serverName})
        identity += std::to_wstring(part->size()) + L":" + *part;
    return identity;
}

std::wstring SectionOf(const UnsentPage& page) { return platform::ProfileKeyOf(PageIdentity(page)); }

// The folder of one page's copy: the copy keeps the file's own name, which the upload
// gives it on the server, so each kept page has a folder of its own, named by a hash of
// what names it (FNV-1a, the same in every run).
std::wstring CopyFolderName(const std::wstring& identity)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : identity) {
        hash ^= static_cast<std::uint32_t>(c);
        hash *= 1099511628211ull;
    }
    return platform::FormatW(L"%016llx", static_cast<unsigned long long>(hash));
}

// Whether `st` is a file a page's copy may be: a plain file of this account's with no
// other name. A hard link shares its text with a file elsewhere (made by this account, or
// by a program of its own): that text would be offered and sent as a board's page, and
// a forget would cut the other file's name from the list's folder.
bool IsPlainOwnFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid(); }

// Whether `page.file` is the copy its entry would have made: the file of its own name in
// the folder named by what names the page, inside the unsent folder, a plain file of this
// account's alone reached through no link (IsPlainOwnFile). The list can be edited by
// hand or put back from an old copy: a File naming anything else is not this list's to
// store, nor to delete.
bool IsOwnCopy(const std::wstring& folder, const UnsentPage& page)
{
    if (!platform::IsSafeName(page.serverName) ||
        page.file != folder + L"/" + CopyFolderName(PageIdentity(page)) + L"/" + page.serverName)
        return false;
    const std::string copy = platform::ToUtf8(page.file);
    struct stat above{};
    struct stat st{};
    return ::lstat(std::filesystem::path(copy).parent_path().c_str(), &above) == 0 && S_ISDIR(above.st_mode) &&
           ::lstat(copy.c_str(), &st) == 0 && IsPlainOwnFile(st);
}

// Whether a board page may go to `serverFolder`: the note and writing trees of the file
// server, where the board's pages come from, and no step out of them.
bool IsPageFolder(const std::wstring& serverFolder)
{
    std::wstring folder = serverFolder;
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    for (const std::wstring_view tree : {std::wstring_view(L"\\DocFiles\\_NOTE_\\"),
                                         std::wstring_view(L"\\DocFiles\\_WRITING_\\")}) {
        if (folder.size() > tree.size() && folder.back() == L'\\' &&
            platform::EqualNoCase(std::wstring_view(folder).substr(0, tree.size()), tree))
            return platform::IsContainedPath(std::wstring_view(folder).substr(tree.size()));
    }
    return false;
}

// Copies `from` to `to`: written beside it and put in its place only when whole.
bool CopyWhole(const std::wstring& from, const std::wstring& to)
{
    QFile source(QString::fromStdWString(from));
    if (!platform::OpenRegularForReading(source))
        return false;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    QSaveFile target(QString::fromStdWString(to));
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size() && target.commit() &&
           platform::MakeFilePrivate(platform::ToUtf8(to));
}

// Changes the list and keeps it this account's alone.
bool ChangeList(const std::wstring& list, const std::vector<platform::ProfileChange>& changes)
{
    return platform::WriteProfileChanges(list, changes) && platform::MakeFilePrivate(platform::ToUtf8(list));
}

// Lists `page`: its section holds the page's values and nothing left from before.
bool ListPage(const std::wstring& list, const UnsentPage& page)
{
    const std::wstring section = SectionOf(page);
    return ChangeList(list, {{section, std::nullopt, std::nullopt},
                             {section, kUserKey, page.user},
                             {section, kServerKey, page.server},
                             {section, kFileKey, page.file},
                             {section, kFolderKey, page.serverFolder},
                             {section, kNameKey, page.serverName},
                             {section, kKindKey, std::to_wstring(page.kind)},
                             {section, kSizeKey, std::to_wstring(page.serverSize)},
                             {section, kTimeKey, std::to_wstring(page.serverTime)}});
}

// The page a section of a list names, as it stands there: a value not there is empty, a
// number that does not read is the page's default (no server file named: size -1).
UnsentPage ListedPage(const std::wstring& list, const std::wstring& section)
{
    return {platform::ReadProfileString(list, section, kUserKey),
            platform::ReadProfileString(list, section, kServerKey),
            platform::ReadProfileString(list, section, kFileKey),
            platform::ReadProfileString(list, section, kFolderKey),
            platform::ReadProfileString(list, section, kNameKey),
            static_cast<int>(NumberOf(platform::ReadProfileString(list, section, kKindKey), 0)),
            NumberOf(platform::ReadProfileString(list, section, kSizeKey), -1),
            NumberOf(platform::ReadProfileString(list, section, kTimeKey), 0)};
}

std::wstring Joined(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines)
        text += (text.empty() ? L"" : L"\n") + line;
    return text;
}

}  // namespace

std::wstring GetUnsentPagesFolder()
{
    // Not under the board's storage base: that may be the computer's common folder,
    // which every account reads. The account's own data folder, closed to others.
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    if (local.empty())
        return {};
    const std::wstring folder = local + L"/Slatehall/Unsent";
    if (!platform::CreatePrivateFolder(platform::ToUtf8(folder))) {
        platform::LogWriteln(FALSE, L"GetUnsentPagesFolder => %s cannot be made this account's alone", folder.c_str());
        return {};
    }
    return folder;
}

std::optional<UnsentPage> KeepUnsentPage(const std::wstring& file, const std::wstring& serverFolder)
{
    const std::wstring folder = GetUnsentPagesFolder();
    const std::wstring name(platform::FileNameOf(file));
    if (folder.empty() || name.empty()) {
        platform::LogWriteln(FALSE, L"KeepUnsentPage => no unsent folder for %s", file.c_str());
        return std::nullopt;
    }
    const std::wstring serverPath = serverFolder + name;
    UnsentPage page;
    page.user = GetBoardSettings().userId;
    page.server = GetBoardSettings().fileServer;
    page.serverFolder = serverFolder;
    page.serverName = name;
    const std::wstring copyFolder = folder + L"/" + CopyFolderName(PageIdentity(page));
    page.file = copyFolder + L"/" + name;
    if (!platform::CreateFolderChain(platform::ToUtf8(copyFolder)) || !CopyWhole(file, page.file)) {
        platform::LogWriteln(FALSE, L"KeepUnsentPage => the page could not be copied to %s", page.file.c_str());
        return std::nullopt;
    }
    if (const stDOWNLOADED_FILE* record = FindDownloadedFileByServerPath(serverPath.c_str())) {
        page.kind = record->kind;
        page.serverSize = record->serverSize;
        page.serverTime = record->serverTime;
    }
    if (!ListPage(ListFile(folder), page)) {
        platform::LogWriteln(FALSE, L"KeepUnsentPage => the page could not be listed: %s", page.file.c_str());
        return std::nullopt;
    }
    return page;
}

namespace {

// Drops the page's entry only; its copy stays where the person was told it is.
bool DropUnsentEntry(const UnsentPage& page)
{
    const std::wstring folder = GetUnsentPagesFolder();
    if (folder.empty() || !ChangeList(ListFile(folder), {{SectionOf(page), std::nullopt, std::nullopt}})) {
        platform::LogWriteln(FALSE, L"DropUnsentEntry => the entry of %s stays listed", page.file.c_str());
        return false;
    }
    return true;
}

}  // namespace

void ForgetUnsentPage(const UnsentPage& page)
{
    // The entry first: a copy without an entry is never offered, an entry without its
    // copy is dropped unasked.
    if (!DropUnsentEntry(page))
        return;
    // Only this list's own copy and its folder are ever deleted.
    const std::wstring folder = GetUnsentPagesFolder();
    if (folder.empty() || !IsOwnCopy(folder, page))
        return;
    std::error_code error;
    const std::filesystem::path copy(platform::ToUtf8(page.file));
    std::filesystem::remove(copy, error);
    if (!error)
        std::filesystem::remove(copy.parent_path(), error);  // only when nothing else is in it
}

namespace {

// Pages an earlier version kept in the common data folder ("<storage base>Slatehall/Unsent",
// which every account of the computer reads) are taken over once: each listed page whose
// copy is a plain file of this system account with no other name (IsPlainOwnFile) inside
// that folder, listed by this account,
// moves into this account's own folder, listed for the board's user and server (the earlier
// version named neither), and leaves the old list. Other accounts' pages and entries that
// name anything else stay where they are, untouched.
void TakeOverOldUnsentPages(const std::wstring& folder)
{
    const std::wstring& base = GetBoardSettings().storageBase;
    if (base.empty() || GetBoardSettings().userId.empty() || GetBoardSettings().fileServer.empty())
        return;  // no one to keep them for yet
    namespace fs = std::filesystem;
    const std::wstring old = platform::ToLocalSeparators(base + L"Slatehall/Unsent");
    const std::wstring oldList = ListFile(old);
    struct stat st{};
    if (::lstat(platform::ToUtf8(oldList).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;  // none there, or not this account's list
    std::error_code error;
    const fs::path oldFolder = fs::canonical(platform::ToUtf8(old), error);
    if (error)
        return;
    const BoardSettings& board = GetBoardSettings();
    for (const std::wstring& section : platform::ReadProfileSections(oldList)) {
        UnsentPage page = ListedPage(oldList, section);
        // The earlier version named neither the user nor the server: the board's own.
        page.user = board.userId;
        page.server = board.fileServer;
        const std::wstring file = std::exchange(page.file, {});
        const fs::path copy = platform::ToUtf8(file);
        const fs::path within = fs::canonical(copy.parent_path(), error);
        const bool inside = !error && copy.is_absolute() &&
                            std::mismatch(oldFolder.begin(), oldFolder.end(), within.begin(), within.end()).first ==
                                oldFolder.end();
        if (!inside || page.serverName.empty() || page.serverName.find(L'/') != std::wstring::npos ||
            ::lstat(copy.c_str(), &st) != 0 || !IsPlainOwnFile(st))
            continue;
        const std::wstring copyFolder = folder + L"/" + CopyFolderName(PageIdentity(page));
        page.file = copyFolder + L"/" + page.serverName;
        if (!platform::CreateFolderChain(platform::ToUtf8(copyFolder)) || !CopyWhole(file, page.file) ||
            !ListPage(ListFile(folder), page)) {
            platform::LogWriteln(FALSE, L"TakeOverOldUnsentPages => %s stays in the old place", file.c_str());
            continue;
        }
        // Listed in the new place first: a cut here leaves the page in both, never in none.
        if (ChangeList(oldList, {{section, std::nullopt, std::nullopt}})) {
            fs::remove(copy, error);
            fs::remove(copy.parent_path(), error);  // only when nothing else is in it
        }
        platform::LogWriteln(FALSE, L"TakeOverOldUnsentPages => %s kept for %s", page.file.c_str(), page.user.c_str());
    }
}

}  // namespace

std::vector<UnsentPage> UnsentPages()
{
    std::vector<UnsentPage> pages;
    const std::wstring folder = GetUnsentPagesFolder();
    if (folder.empty())
        return pages;
    TakeOverOldUnsentPages(folder);
    const std::wstring list = ListFile(folder);
    const BoardSettings& board = GetBoardSettings();
    for (const std::wstring& section : platform::ReadProfileSections(list)) {
        UnsentPage page = ListedPage(list, section);
        // Another user's page, or one for another server, is theirs: it stays as it is.
        // Ids match without regard to case, as the classroom server matches them: the
        // login dialog upper-cases the id, a portal start keeps the case it was given.
        if (!platform::EqualNoCase(page.user, board.userId) || page.server != board.fileServer)
            continue;
        std::error_code error;
        if (page.file.empty() || page.serverName.empty() ||
            !std::filesystem::is_regular_file(std::filesystem::path(platform::ToUtf8(page.file)), error)) {
            platform::LogWriteln(FALSE, L"UnsentPages => dropped, its copy is gone: %s", page.file.c_str());
            ChangeList(list, {{section, std::nullopt, std::nullopt}});
            continue;
        }
        if (!IsOwnCopy(folder, page) || !IsPageFolder(page.serverFolder)) {
            platform::LogWriteln(FALSE, L"UnsentPages => dropped, not a page kept here: %s for %s", page.file.c_str(),
                                 page.serverFolder.c_str());
            ChangeList(list, {{section, std::nullopt, std::nullopt}});
            continue;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

bool SendNotePage(QWidget* parent, const std::wstring& file, const std::wstring& serverFolder,
                  const PageUploadFn& upload, std::wstring* kept)
{
    // Listed before the upload starts: a program that ends or is killed during the
    // upload leaves the page offered at its next start.
    const std::optional<UnsentPage> listed = KeepUnsentPage(file, serverFolder);
    // The copy goes up, under the same name: a box about it names the place it stays.
    const std::wstring sent = listed ? listed->file : file;
    const int result = upload ? upload(parent, sent, serverFolder, LangText(kTextUploadCaption),
                                       LangText(kTextUploadMessage))
                              : 0;
    if (result > 0) {
        if (listed)
            ForgetUnsentPage(*listed);
        return true;
    }
    platform::LogWriteln(FALSE, L"SendNotePage => not stored in %s: %s", serverFolder.c_str(), sent.c_str());
    if (result < 0) {
        if (listed)
            DropUnsentEntry(*listed);
    } else if (kept) {
        *kept = sent;
    }
    return false;
}

void TellPagesNotStored(QWidget* parent, const std::vector<std::wstring>& kept)
{
    if (kept.empty())
        return;
    platform::MessageBox(parent, platform::FormatW(LangText(kTextPagesNotStored).c_str(), Joined(kept).c_str()),
                         LangText(kTextPageSaveCaption), MB_ICONWARNING | MB_TOPMOST);
}

int OfferUnsentPages(QWidget* parent, const PageUploadFn& upload)
{
    const std::vector<UnsentPage> pages = UnsentPages();
    platform::LogWriteln(FALSE, L"OfferUnsentPages => %d page(s) of %s", static_cast<int>(pages.size()),
                         GetBoardSettings().userId.c_str());
    if (pages.empty() || !upload)
        return 0;
    std::vector<std::wstring> files;
    for (const UnsentPage& page : pages)
        files.push_back(page.file);
    const std::wstring question = platform::FormatW(LangText(kTextOfferUnsentPages).c_str(), Joined(files).c_str());
    // Not now: they stay listed for the next start.
    if (platform::MessageBox(parent, question, LangText(kTextPageSaveCaption), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) !=
        IDYES)
        return 0;
    int stored = 0;
    std::vector<std::wstring> kept;
    for (const UnsentPage& page : pages) {
        RecordServerFile(page);
        const int result =
            upload(parent, page.file, page.serverFolder, LangText(kTextUploadCaption), LangText(kTextUploadMessage));
        if (result > 0) {
            ForgetUnsentPage(page);
            ++stored;
        } else if (result < 0) {
            DropUnsentEntry(page);  // refused, and said so: the copy stays
        } else {
            kept.push_back(page.file);
        }
    }
    TellPagesNotStored(parent, kept);
    return stored;
}
