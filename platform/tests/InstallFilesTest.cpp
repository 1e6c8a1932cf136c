// The install's own files: found in the running program's folder whatever the
// environment says, and taken only as root or the install's owner wrote them, where no
// other account may change them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/InstallFiles.h"
#include "platform/SpecialFolders.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kPerson = 40123;  // an account no file here belongs to
const fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

void Own(const fs::path& path, uid_t account) { ASSERT_EQ(::lchown(path.c_str(), account, account), 0) << path; }

}  // namespace

TEST(InstallFiles, TheInstallFolderIsTheRunningProgramsWhateverTheEnvironmentSays)
{
    std::error_code error;
    const std::string own = fs::read_symlink("/proc/self/exe", error).parent_path().string();
    ASSERT_FALSE(error);
    ::setenv("VARSK_PROGRAM_DIR", "/tmp/mine", 1);
    EXPECT_EQ(platform::TrustedInstallFolder(), own);
    EXPECT_EQ(platform::MovableProgramFolder(), "/tmp/mine");
    ::unsetenv("VARSK_PROGRAM_DIR");
    platform::SetInstallFolderForTests("/opt/install/");
    EXPECT_EQ(platform::TrustedInstallFolder(), "/opt/install");
    platform::SetInstallFolderForTests({});
    EXPECT_EQ(platform::TrustedInstallFolder(), own);
}

// Each form of the settings file and of the folders above it. Only what root wrote, where
// only root can change it, counts: a program folder of any other account (a copy another
// account placed in /tmp, an install account's folder, the person's own build) is that
// account's. The tests run as root, which may hand files to other accounts.
TEST(InstallFiles, OnlyWhatRootWroteAndAloneMayChangeCounts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to other accounts";
    TestFolder root;
    fs::permissions(root.Path(), kOpenFolder);
    struct Case {
        const char* form;
        std::function<void(const fs::path& above, const fs::path& folder, const fs::path& file)> make;
        bool taken;
        const char* why;  // a part of the reason given; empty: none
    };
    const auto ownAll = [](uid_t account) {
        return [account](const fs::path& above, const fs::path& folder, const fs::path& file) {
            for (const fs::path& path : {above, folder, file})
                Own(path, account);
        };
    };
    const Case kCases[] = {
        {"root's file in root's folders", {}, true, ""},
        {"another account's file", [](auto&, auto&, const fs::path& file) { Own(file, kOtherAccount); }, false,
         "belongs to account 65534, not to root"},
        {"another account's copy of the program folder, its file too", ownAll(kOtherAccount), false,
         "belongs to account 65534, not to root"},
        {"root's file in another account's program folder",
         [](auto&, const fs::path& folder, auto&) { Own(folder, kOtherAccount); }, false,
         "belongs to account 65534, not root"},
        {"a person's own copy of the program folder", ownAll(kPerson), false, "belongs to account 40123, not to root"},
        {"a file its group may write",
         [](auto&, auto&, const fs::path& file) { fs::permissions(file, fs::perms::group_write, fs::perm_options::add); },
         false, "may be written by other accounts"},
        {"a link to root's file",
         [](const fs::path& above, auto&, const fs::path& file) {
             fs::rename(file, above / "elsewhere.ini");
             fs::create_symlink(above / "elsewhere.ini", file);
         },
         false, "is a link"},
        {"a pipe", [](auto&, auto&, const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
         },
         false, "is not a plain file"},
        {"an install folder others may write, sticky",
         [](auto&, const fs::path& folder, auto&) { fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit); },
         false, "may be written by other accounts"},
        {"a folder above of another account's",
         [](const fs::path& above, auto&, auto&) { Own(above, kOtherAccount); }, false, "belongs to account 65534"},
        {"a folder above others may write",
         [](const fs::path& above, auto&, auto&) { fs::permissions(above, fs::perms::all); }, false,
         "may be written by other accounts"},
        {"a folder above root's group may write",
         [](const fs::path& above, auto&, auto&) { fs::permissions(above, fs::perms::group_write, fs::perm_options::add); },
         false, "may be written by other accounts"},
        {"a folder above every account may write, sticky (as /tmp)",
         [](const fs::path& above, auto&, auto&) { fs::permissions(above, fs::perms::all | fs::perms::sticky_bit); },
         true, ""},
        {"not there", [](auto&, auto&, const fs::path& file) { fs::remove(file); }, false, ""},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.form);
        const fs::path above = root.Path() / std::to_string(++n);
        const fs::path folder = above / "program";
        const fs::path file = folder / "Inkvale.ini";
        fs::create_directories(folder);
        fs::permissions(above, kOpenFolder);
        fs::permissions(folder, kOpenFolder);
        std::ofstream(file) << "[SERVER]\nWebLoginUrl=https://www.hanbit.example/login\n";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
        if (c.make)
            c.make(above, folder, file);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        std::string why;
        EXPECT_EQ(platform::IsInstallFile(folder.string(), "Inkvale.ini", why), c.taken) << why;
        if (*c.why)
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
    // The program folder named through a link is not the install's folder.
    const fs::path good = root.Path() / "1" / "program";
    fs::create_directory_symlink(good, root.Path() / "linked");
    std::string why;
    EXPECT_FALSE(platform::IsInstallFile((root.Path() / "linked").string(), "Inkvale.ini", why));
    EXPECT_NE(why.find("is a link or no folder"), std::string::npos) << why;
    // The same through the install folder of the process.
    platform::SetInstallFolderForTests(good.string());
    EXPECT_EQ(platform::InstallFile("Inkvale.ini", why), (good / "Inkvale.ini").string()) << why;
    platform::SetInstallFolderForTests({});
}

// A person in a user namespace of their own is uid 0 there, and so are their files. Their
// own settings file bound over the install's, or a whole tree of theirs made the root of
// their namespace (where every folder is "uid 0's"), is not the install's.
TEST(InstallFiles, InAPersonsOwnUserNamespaceNothingIsTheInstalls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another account";
    TestFolder root;
    fs::permissions(root.Path(), kOpenFolder);
    const fs::path install = root / "install";
    fs::create_directories(install);
    fs::permissions(install, kOpenFolder);
    std::ofstream(install / "Inkvale.ini") << "[SERVER]\nWebLoginUrl=https://www.hanbit.example/login\n";
    fs::permissions(install / "Inkvale.ini", fs::perms(0644));
    std::string why;
    ASSERT_TRUE(platform::IsInstallFile(install.string(), "Inkvale.ini", why)) << why;
    // The person's own tree: a program folder with their settings, and a place for /proc.
    const fs::path own = root / "own";
    for (const fs::path& folder : {own / "program", own / "proc"})
        fs::create_directories(folder);
    std::ofstream(own / "program" / "Inkvale.ini") << "[SERVER]\nWebLoginUrl=https://mine.example/login\n";
    for (const fs::path& path : {own, own / "program", own / "proc", own / "program" / "Inkvale.ini"})
        Own(path, kPerson);
    fs::permissions(own / "program" / "Inkvale.ini", fs::perms(0644));

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // 'x': no namespace could be made; then one letter for each run: 't' taken, 'n' not.
        std::string answers = "x";
        const std::string ownIni = (own / "program" / "Inkvale.ini").string();
        const std::string installIni = (install / "Inkvale.ini").string();
        if (BecomeAccountInOwnUserNamespace(kPerson) &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(ownIni.c_str(), installIni.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount("/proc", (own / "proc").c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0) {
            answers.clear();
            std::string ignored;
            answers += platform::IsInstallFile(install.string(), "Inkvale.ini", ignored) ? 't' : 'n';
            if (::chroot(own.c_str()) == 0 && ::chdir("/") == 0)
                answers += platform::IsInstallFile("/program", "Inkvale.ini", ignored) ? 't' : 'n';
        }
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], answers.data(), answers.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    char answers[4] = {};
    const ssize_t got = ::read(pipe[0], answers, sizeof answers);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 2) << "no user namespace of the person's own could be made (" << std::string(answers, got > 0 ? got : 0) << ")";
    EXPECT_EQ(answers[0], 'n') << "the person's own file bound over the install's was taken";
    EXPECT_EQ(answers[1], 'n') << "the person's own tree, uid 0's in their namespace, was taken";
}
