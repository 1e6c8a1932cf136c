// The install's own files: found in the running program's folder whatever the
// environment says, and taken only as root or the install's owner wrote them, where no
// other account may change them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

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
    EXPECT_EQ(platform::InstallFolder(), own);
    EXPECT_EQ(platform::ProgramFolder(), "/tmp/mine");
    ::unsetenv("VARSK_PROGRAM_DIR");
    platform::SetInstallFolderForTests("/opt/install/");
    EXPECT_EQ(platform::InstallFolder(), "/opt/install");
    platform::SetInstallFolderForTests({});
    EXPECT_EQ(platform::InstallFolder(), own);
}

// Each form of the settings file and of the folders above it, as an account runs the
// program. The tests run as root, which may hand files to other accounts.
TEST(InstallFiles, OnlyWhatRootOrTheInstallsOwnerWroteAndAloneMayChangeCounts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to other accounts";
    TestFolder root;
    fs::permissions(root.Path(), kOpenFolder);
    struct Case {
        const char* form;
        std::function<void(const fs::path& above, const fs::path& folder, const fs::path& file)> make;
        uid_t account;
        bool taken;
        const char* why;  // a part of the reason given; empty: none
    };
    const Case kCases[] = {
        {"root's file, a person runs it", {}, kPerson, true, ""},
        {"root's file, root runs it", {}, 0, true, ""},
        {"another account's file", [](auto&, auto&, const fs::path& file) { Own(file, kOtherAccount); }, kPerson,
         false, "belongs to account 65534, neither root nor the install's owner"},
        {"an install account's folder and file, a person runs it",
         [](auto&, const fs::path& folder, const fs::path& file) {
             Own(folder, kOtherAccount);
             Own(file, kOtherAccount);
         },
         kPerson, true, ""},
        {"a person's own copy of the program folder",
         [](auto&, const fs::path& folder, const fs::path& file) {
             Own(folder, kPerson);
             Own(file, kPerson);
         },
         kPerson, false, "belongs to the account running the program"},
        {"a file its group may write",
         [](auto&, auto&, const fs::path& file) { fs::permissions(file, fs::perms::group_write, fs::perm_options::add); },
         kPerson, false, "may be written by other accounts"},
        {"a link to root's file",
         [](const fs::path& above, auto&, const fs::path& file) {
             fs::rename(file, above / "elsewhere.ini");
             fs::create_symlink(above / "elsewhere.ini", file);
         },
         kPerson, false, "is a link"},
        {"a pipe", [](auto&, auto&, const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
         },
         kPerson, false, "is not a plain file"},
        {"an install folder others may write, sticky",
         [](auto&, const fs::path& folder, auto&) { fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit); },
         kPerson, false, "may be written by other accounts"},
        {"a folder above of another account's",
         [](const fs::path& above, auto&, auto&) { Own(above, kOtherAccount); }, kPerson, false,
         "belongs to account 65534"},
        {"a folder above others may write",
         [](const fs::path& above, auto&, auto&) { fs::permissions(above, fs::perms::all); }, kPerson, false,
         "may be written by other accounts"},
        {"not there", [](auto&, auto&, const fs::path& file) { fs::remove(file); }, kPerson, false, ""},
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
        EXPECT_EQ(platform::IsInstallFile(folder.string(), "Inkvale.ini", c.account, why), c.taken) << why;
        if (*c.why)
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
    // The program folder named through a link is not the install's folder.
    const fs::path good = root.Path() / "2" / "program";
    fs::create_directory_symlink(good, root.Path() / "linked");
    std::string why;
    EXPECT_FALSE(platform::IsInstallFile((root.Path() / "linked").string(), "Inkvale.ini", kPerson, why));
    EXPECT_NE(why.find("is a link or no folder"), std::string::npos) << why;
    // The same through the install folder of the process.
    platform::SetInstallFolderForTests(good.string());
    EXPECT_EQ(platform::InstallFile("Inkvale.ini", why), (good / "Inkvale.ini").string()) << why;
    platform::SetInstallFolderForTests({});
}
