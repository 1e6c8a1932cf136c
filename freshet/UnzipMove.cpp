#include "freshet/UnzipMove.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "freshet/SafeTarget.h"
#include "freshet/ShellRun.h"
#include "platform/CommandLine.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace {

bool CaseSensitiveEqual(const std::wstring& a, const std::wstring& b) { return a == b; }

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && platform::EqualNoCase(std::wstring_view(text).substr(0, prefix.size()), prefix);
}

// A file list's name or ipath is used only when it stays inside its folder.
bool IsUsableListPath(const std::wstring& text, bool mayBeEmpty)
{
    if (text.empty())
        return mayBeEmpty;
    return platform::IsContainedPath(std::wstring_view(text));
}

bool CopyFileContents(const std::string& from, int toFd)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    char buffer[64 * 1024];
    bool ok = true;
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(toFd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    return ok;
}

// Puts `source` in the place of `dest` in one step: a rename over it, or, between file
// systems, a copy written beside `dest`, synced and renamed over it. The old `dest`
// stays until the new one is complete.
bool MoveOver(const std::string& source, const std::string& dest)
{
    if (::rename(source.c_str(), dest.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::string temp = dest + ".newXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = CopyFileContents(source, fd) && ::fchmod(fd, info.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(fd, times);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), dest.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    ::unlink(source.c_str());
    return true;
}

}  // namespace

std::wstring UnpackFolderOf(const std::wstring& archive)
{
    const std::size_t slash = archive.find_last_of(L"/\\");
    const std::size_t dot = archive.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return archive;
    return archive.substr(0, dot);
}

CUnzipMove::CUnzipMove() = default;
CUnzipMove::~CUnzipMove() = default;

bool CUnzipMove::Run(const wchar_t* switchText)
{
    if (!ParseCommandLine(switchText))
        return false;
    parseXMLFile(m_masterName);
    parseXMLFile(m_productName);
    return MoveFiles();
}

bool CUnzipMove::ParseCommandLine(const wchar_t* switchText)
{
    const std::vector<std::wstring> words = platform::SplitCommandLine(switchText ? switchText : L"");
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        std::wstring* target = nullptr;
        if (platform::EqualNoCase(words[i], L"/DNP"))
            target = &m_archivePath;
        else if (platform::EqualNoCase(words[i], L"/MML"))
            target = &m_masterName;
        else if (platform::EqualNoCase(words[i], L"/PML"))
            target = &m_productName;
        else if (platform::EqualNoCase(words[i], L"/SEP"))
            target = &m_installFolder;
        if (target) {
            *target = words[i + 1];
            ++i;
        }
    }
    if (m_masterName.size() >= MAX_PATH)
        m_masterName.clear();
    m_unpackFolder = m_archivePath.empty() ? std::wstring() : UnpackFolderOf(m_archivePath) + L"/";
    return !m_archivePath.empty() && !m_installFolder.empty();
}

bool CUnzipMove::parseXMLFile(const std::wstring& listName)
{
    if (m_unpackFolder.empty() || listName.empty())
        return false;
    const std::string unpack = platform::ToUtf8(m_unpackFolder);
    const std::string listPath = platform::ToUtf8(m_unpackFolder + listName + L".xml");
    return ReadFileList(listPath, [&](const FileListEntry& entry) {
        const std::wstring file = m_unpackFolder + entry.name;
        platform::LogWriteln(TRUE, L"CUnzipMove::parseXMLFile : GetFileName()=%s strFile=%s", entry.name.c_str(),
                             file.c_str());
        if (entry.name.size() >= kListNameCapacity || entry.ipath.size() >= kListPathCapacity) {
            platform::LogWriteln(TRUE, L"CUnzipMove::parseXMLFile : name or ipath too long, skipped: %s",
                                 entry.name.c_str());
            m_incomplete = true;
            return;
        }
        if (!IsUsableListPath(entry.name, false) || !IsUsableListPath(entry.ipath, true) ||
            freshet::LeadsThroughLink(unpack, platform::ToUtf8(entry.name))) {
            platform::LogWriteln(TRUE, L"CUnzipMove::parseXMLFile : unsafe name or ipath, skipped: %s ipath=%s",
                                 entry.name.c_str(), entry.ipath.c_str());
            m_incomplete = true;
            return;
        }
        struct stat info {};
        const bool exists = ::stat(platform::ToUtf8(file).c_str(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode))
            return;  // a folder of the archive: nothing to move
        if (!exists || !S_ISREG(info.st_mode)) {
            platform::LogWriteln(TRUE, L"CUnzipMove::parseXMLFile : not in the update, skipped: %s", entry.name.c_str());
            m_incomplete = true;
            return;
        }
        for (const FileListEntry& known : m_entries) {
            if (platform::EqualNoCase(known.name, entry.name))
                return;
        }
        m_entries.push_back(entry);
    });
}

bool CUnzipMove::MoveFiles()
{
    const FileListEntry* masterList = nullptr;
    const FileListEntry* productList = nullptr;
    for (const FileListEntry& entry : m_entries) {
        if (entry.type == 1) {
            const std::wstring file = m_unpackFolder + entry.name;
            if (!ExecuteSync(HWND(), file.c_str(), nullptr)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ::unlink(platform::ToUtf8(file).c_str());
            }
        } else if (!m_masterName.empty() && StartsWithNoCase(entry.name, m_masterName)) {
            masterList = &entry;
        } else if (CaseSensitiveEqual(entry.name, m_productName + L".xml")) {
            productList = &entry;
        } else if (!MovefileCust(entry.ipath, entry.name)) {
            m_incomplete = true;
        }
    }
    // The lists say which version is installed: they move only when every file they
    // name is in place, so that an update cut short is tried again on the next run.
    if (m_incomplete)
        platform::LogWriteln(TRUE, L"CUnzipMove::MoveFiles : files of the update are missing, the lists stay as they were");
    const bool listsMoved = !m_incomplete && (!masterList || MovefileCust(masterList->ipath, masterList->name)) &&
                            (!productList || MovefileCust(productList->ipath, productList->name));
    if (listsMoved)
        ::unlink(platform::ToUtf8(m_archivePath).c_str());
    RemoveUnpackFolder();
    return listsMoved;
}

void CUnzipMove::RemoveUnpackFolder() const
{
    // Without its trailing '/', so that a link in its place is removed, never followed.
    std::string folder = platform::ToUtf8(m_unpackFolder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
        std::filesystem::remove_all(folder, ec);
}

bool CUnzipMove::MovefileCust(const std::wstring& destFolder, const std::wstring& name)
{
    if (!IsUsableListPath(name, false) || !IsUsableListPath(destFolder, true))
        return false;
    const std::wstring source = m_unpackFolder + platform::ToLocalSeparators(name);
    std::wstring folder = m_installFolder + L"/" + platform::ToLocalSeparators(destFolder);
    if (folder.back() != L'/')
        folder += L'/';
    const std::wstring dest = folder + platform::ToLocalSeparators(name);
    const std::string install = platform::ToUtf8(m_installFolder);
    const std::string below = platform::ToUtf8(platform::ToLocalSeparators(destFolder) + L"/" + name);
    // The last component may be a link: the move replaces the link itself.
    const std::string belowFolder = below.substr(0, below.rfind('/'));
    if (freshet::LeadsThroughLink(install, belowFolder) ||
        freshet::LeadsThroughLink(platform::ToUtf8(m_unpackFolder), platform::ToUtf8(name))) {
        platform::LogWriteln(TRUE, L"CUnzipMove::MovefileCust : leads through a link, skipped: %s", dest.c_str());
        return false;
    }
    const std::string folderA = platform::ToUtf8(folder);
    struct stat info {};
    if (::stat(folderA.c_str(), &info) != 0 && ::mkdir(folderA.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    platform::LogWriteln(TRUE, L"CUnzipMove::MovefileCust : szSrcFile=%s szDestFile=%s", source.c_str(), dest.c_str());
    return MoveOver(platform::ToUtf8(source), platform::ToUtf8(dest));
}
