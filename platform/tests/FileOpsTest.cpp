// The folder chain of wide paths, on real folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/FileOps.h"
#include "platform/Fnv1a.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using platform::CreateDirectoryChain;

namespace {

std::wstring WidePath(const fs::path& path) { return platform::FromUtf8(path.string()); }

}  // namespace

TEST(CreateDirectoryChain, MakesMissingParentsWithinTenAttempts)
{
    TestFolder folder;
    const struct {
        const char* path;
        BOOL result;
        const char* deepestMade;  // the deepest folder that exists afterwards
    } cases[] = {
        {"", TRUE, ""},                                      // exists: one attempt
        {"a/b/c", TRUE, "a/b/c"},                            // three missing levels
        {"d/e/f/g/h", TRUE, "d/e/f/g/h"},                    // five missing: nine attempts
        {"i/j/k/l/m/n", FALSE, "i/j/k/l/m"},                 // six missing: the first five stay
        {"p/q/", TRUE, "p/q"},                               // a trailing slash
    };
    for (const auto& c : cases) {
        const fs::path target = folder.Path() / c.path;
        EXPECT_EQ(CreateDirectoryChain(WidePath(target).c_str()), c.result) << c.path;
        EXPECT_TRUE(fs::is_directory(folder.Path() / c.deepestMade)) << c.path;
    }
    EXPECT_FALSE(fs::exists(folder / "i/j/k/l/m/n"));
    EXPECT_TRUE(CreateDirectoryChain(WidePath(folder / "i/j/k/l/m/n").c_str())) << "one level more now";

    TestFolder::Write(folder / "file", "x");
    EXPECT_FALSE(CreateDirectoryChain(WidePath(folder / "file").c_str())) << "a file is not a folder";
    EXPECT_FALSE(CreateDirectoryChain(WidePath(folder / "file/sub").c_str()));
    EXPECT_FALSE(CreateDirectoryChain(nullptr));
    EXPECT_FALSE(CreateDirectoryChain(L""));
    const std::wstring tooLong = WidePath(folder.Path()) + L"/" + std::wstring(MAX_PATH, L'x');
    EXPECT_FALSE(CreateDirectoryChain(tooLong.c_str()));
    if (geteuid() != 0) {
        fs::create_directory(folder / "locked");
        chmod((folder / "locked").c_str(), 0500);
        EXPECT_FALSE(CreateDirectoryChain(WidePath(folder / "locked/x/y").c_str())) << "access denied";
        chmod((folder / "locked").c_str(), 0700);
    }
}

// A private folder is one this account owns and nobody else enters. A name another
// account holds first (its own folder, or a link planted to a folder it reads) is
// refused, so the caller's work never lands where that account can read it; a folder of
// this account with a wide mode is narrowed.
TEST(CreatePrivateFolder, RefusesForeignFoldersAndLinksAndNarrowsOwnFolder)
{
    TestFolder folder;
    const fs::path lure = folder / "lure";  // the other account's folder a link points to
    fs::create_directory(lure);
    chmod(lure.c_str(), 0777);
    fs::create_directory_symlink(lure, folder / "link");
    fs::create_directory(folder / "own");
    chmod((folder / "own").c_str(), 0777);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        fs::create_directory(folder / "foreign");
        chmod((folder / "foreign").c_str(), 0777);
        ASSERT_EQ(chown((folder / "foreign").c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(lure.c_str(), 65534, 65534), 0);
    }
    const struct {
        const char* name;
        bool made;
    } cases[] = {
        {"own", true}, {"own/", true}, {"link", false}, {"link/", false}, {"foreign", false},
    };
    for (const auto& c : cases) {
        if (!asRoot && std::string_view(c.name) == "foreign")
            continue;  // only root can make a folder of another account
        EXPECT_EQ(platform::CreatePrivateFolder((folder / c.name).string()), c.made) << c.name;
    }
    struct stat st{};
    ASSERT_EQ(stat((folder / "own").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "one's own wide folder is made private";
    ASSERT_EQ(stat(lure.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u) << "the folder behind a link is left as it was";
    if (asRoot) {
        ASSERT_EQ(stat((folder / "foreign").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0777u) << "another account's folder is left as it was";
        EXPECT_EQ(st.st_uid, 65534u);
    }
}

// Whatever a program later makes in a folder given the default access list is its
// owner's alone, however wide the mode the program asks for.
TEST(MakeNewEntriesPrivate, NewFilesAndFoldersAreTheOwnersAlone)
{
    TestFolder folder;
    if (!platform::MakeNewEntriesPrivate(folder.Path().string()))
        GTEST_SKIP() << "this file system keeps no access lists";
    const int fd = ::open((folder / "page.jpg").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::mkdir((folder / "WritingTemp").c_str(), 0777), 0);
    TestFolder::Write(folder / "WritingTemp" / "answer.jpg", "ink");
    struct stat st{};
    const struct {
        const char* name;
        unsigned mode;
    } made[] = {{"page.jpg", 0600}, {"WritingTemp", 0700}, {"WritingTemp/answer.jpg", 0600}};
    for (const auto& m : made) {
        ASSERT_EQ(stat((folder / m.name).c_str(), &st), 0) << m.name;
        EXPECT_EQ(st.st_mode & 07777, m.mode) << m.name;
    }
}

// A copy made for the person's own use is theirs alone from the start, whatever the mode
// of its source or of the file it replaces; a link in its place is not followed.
TEST(CopyFilePrivate, TheCopyIsTheOwnersAloneWhateverItReplaces)
{
    TestFolder folder;
    const fs::path source = folder / "lesson.pdf";
    TestFolder::Write(source, "lesson");
    ::chmod(source.c_str(), 0644);
    const auto mode = [](const fs::path& file) {
        struct stat st{};
        return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    const auto text = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    EXPECT_TRUE(platform::CopyFilePrivate(source, folder / "new.pdf", false));
    EXPECT_EQ(mode(folder / "new.pdf"), 0600u);
    EXPECT_EQ(text(folder / "new.pdf"), "lesson");

    TestFolder::Write(folder / "old.pdf", "an older and longer lesson");
    ::chmod((folder / "old.pdf").c_str(), 0666);
    errno = 0;
    EXPECT_FALSE(platform::CopyFilePrivate(source, folder / "old.pdf", false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(text(folder / "old.pdf"), "an older and longer lesson") << "kept when not to be replaced";
    EXPECT_TRUE(platform::CopyFilePrivate(source, folder / "old.pdf", true));
    EXPECT_EQ(mode(folder / "old.pdf"), 0600u) << "a replaced file keeps no wider mode";
    EXPECT_EQ(text(folder / "old.pdf"), "lesson");

    errno = 0;
    EXPECT_FALSE(platform::CopyFilePrivate(source, source, true)) << "the source over itself";
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(text(source), "lesson");

    TestFolder::Write(folder / "elsewhere", "kept");
    fs::create_symlink(folder / "elsewhere", folder / "link.pdf");
    EXPECT_FALSE(platform::CopyFilePrivate(source, folder / "link.pdf", true));
    EXPECT_EQ(text(folder / "elsewhere"), "kept") << "the link was followed";

    errno = 0;
    EXPECT_FALSE(platform::CopyFilePrivate(folder / "missing.pdf", folder / "copy.pdf", true));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(folder / "copy.pdf"));
}

TEST(CreateUnderFreeName, ANameTakenGoesOnWithANumberBeforeItsExtension)
{
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"/r/record_20240303_090507.mp4", 1, "/r/record_20240303_090507.mp4"},
        {"/r/record_20240303_090507.mp4", 2, "/r/record_20240303_090507_2.mp4"},
        {"/r/a.b/lesson", 3, "/r/a.b/lesson_3"},
        {"/r/.mp4", 2, "/r/.mp4_2"},
        {"lesson.tar.mp4", 12, "lesson.tar_12.mp4"},
    };
    for (const auto& [path, n, name] : cases)
        EXPECT_EQ(platform::NumberedFileName(path, n), name) << path << " " << n;
}

// What lies at a name stays as it was: a file, a link to another file and a link to
// nowhere are passed over, the new file is made at the next free name; with every name
// taken nothing is made or opened.
TEST(CreateUnderFreeName, NeverOpensOrFollowsWhatIsThere)
{
    TestFolder folder;
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::ofstream(folder / "r.avi", std::ios::binary) << "earlier";
    std::ofstream(folder / "target", std::ios::binary) << "kept";
    fs::create_symlink(folder / "target", folder / "r_2.avi");
    fs::create_symlink(folder / "nowhere", folder / "r_3.avi");

    std::string path = (folder / "r.avi").string();
    errno = 0;
    EXPECT_EQ(platform::CreateUnderFreeName(path, 3), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(path, (folder / "r_3.avi").string());

    path = (folder / "r.avi").string();
    const int fd = platform::CreateUnderFreeName(path, 4);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(path, (folder / "r_4.avi").string());
    EXPECT_TRUE(platform::WriteAll(fd, "new", 3));
    ::close(fd);
    EXPECT_EQ(read(folder / "r.avi"), "earlier");
    EXPECT_EQ(read(folder / "target"), "kept");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(read(folder / "r_4.avi"), "new");
}

namespace {

// Sets an environment variable for the life of the object.
struct Variable {
    Variable(const char* name, const std::string& value) : name(name)
    {
        if (const char* was = std::getenv(name))
            old = was, had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~Variable()
    {
        if (had)
            ::setenv(name, old.c_str(), 1);
        else
            ::unsetenv(name);
    }
    const char* name;
    std::string old;
    bool had = false;
};

mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A person's own folder is their home and their data folder: what the programs make there
// (a chain of folders, a settings file, one written again) is theirs alone, 0700 and
// 0600, whatever the umask; elsewhere (a folder every account shares) the umask's mode
// stands. A name that only begins like the home, or climbs out of it, is not in it.
TEST(LiesInOwnFolder, WhatIsMadeInThePersonsOwnFolderIsTheirsAlone)
{
    TestFolder folder;
    const Variable home("HOME", (folder / "home").string());
    const Variable data("VARSK_LOCAL_APPDATA", (folder / "data").string());
    const struct {
        std::filesystem::path path;
        bool own;
    } places[] = {
        {folder / "home", true},
        {folder / "home" / "a" / "b", true},
        {folder / "data" / "ConversionAllowance", true},
        {folder / "homes" / "a", false},
        {folder / "home" / ".." / "shared", false},
        {folder / "shared" / "home", false},
        {folder.Path(), false},
    };
    for (const auto& place : places)
        EXPECT_EQ(platform::LiesInOwnFolder(place.path.string()), place.own) << place.path;

    const mode_t umask = ::umask(022);
    ASSERT_TRUE(platform::CreateFolderChain((folder / "home" / "a" / "b").string()));
    ASSERT_TRUE(platform::CreateFolderChain((folder / "shared" / "c").string()));
    for (const auto& made : {folder / "home", folder / "home" / "a", folder / "home" / "a" / "b"})
        EXPECT_EQ(ModeOf(made), 0700u) << made;
    EXPECT_EQ(ModeOf(folder / "shared" / "c"), 0755u);

    const std::wstring own = platform::FromUtf8((folder / "data" / "settings.ini").string());
    const std::wstring shared = platform::FromUtf8((folder / "shared" / "settings.ini").string());
    ASSERT_TRUE(platform::CreateFolderChain((folder / "data").string()));
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write == 0 ? "made" : "written again");
        ASSERT_TRUE(platform::WritePrivateProfileStringW(L"a", L"b", write == 0 ? L"1" : L"2", own.c_str()));
        ASSERT_TRUE(platform::WritePrivateProfileStringW(L"a", L"b", write == 0 ? L"1" : L"2", shared.c_str()));
        EXPECT_EQ(ModeOf(folder / "data" / "settings.ini"), 0600u);
        EXPECT_EQ(ModeOf(folder / "shared" / "settings.ini"), 0644u);
        // An older program's settings file, open to others, is narrowed when written again.
        std::filesystem::permissions(folder / "data" / "settings.ini", std::filesystem::perms(0644));
    }
    ::umask(umask);
}

// What the programs read from a place others can write is read only when it is a regular
// file, and never waits at the open: a FIFO with no writer, a device, a folder and a
// link (unless links are followed) are refused at once; a bound refuses a larger file.
TEST(ReadRegularFile, OnlyARegularFileIsReadAndNothingHoldsTheOpen)
{
    TestFolder folder;
    const std::string plain = (folder / "plain").string();
    TestFolder::Write(plain, "twelve bytes");
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (folder / "link").string();
    ASSERT_EQ(::symlink(plain.c_str(), link.c_str()), 0);
    const std::string sub = (folder / "sub").string();
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    const struct {
        const char* name;
        std::string path;
        bool followLinks;
        std::size_t most;
        int error;  // 0: read whole
    } cases[] = {
        {"a regular file", plain, false, 64, 0},
        {"a regular file of the bound's size", plain, false, 12, 0},
        {"a regular file past the bound", plain, false, 11, EFBIG},
        {"a FIFO no one writes", fifo, false, 64, EINVAL},
        {"a FIFO through a followed name", fifo, true, 64, EINVAL},
        {"a device", "/dev/zero", true, 64, EINVAL},
        {"a folder", sub, false, 64, EINVAL},
        {"a link not followed", link, false, 64, ELOOP},
        {"a link followed", link, true, 64, 0},
        {"nothing there", (folder / "none").string(), false, 64, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        errno = 0;
        const bool read = platform::ReadRegularFile(c.path, bytes, c.most, c.followLinks);
        EXPECT_EQ(read, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(bytes, "twelve bytes");
        } else {
            EXPECT_EQ(errno, c.error);
            EXPECT_TRUE(bytes.empty());
        }
    }
    // The descriptor reads as a plain one: blocking again once the open has been made.
    const int fd = platform::OpenRegularFile(plain);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

// The one FNV-1a: names made with it are kept on disks and servers, so its values are
// those of the published 64-bit FNV-1a, digit for digit.
TEST(Fnv1a, GivesThePublishedValues)
{
    EXPECT_EQ(platform::Fnv1aHex(""), "cbf29ce484222325");
    EXPECT_EQ(platform::Fnv1aHex("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(platform::Fnv1aHex("foobar"), "85944171f73967e8");
    EXPECT_EQ(platform::Fnv1a("bar", platform::Fnv1a("foo")), platform::Fnv1a("foobar"));
}
