// The desktop board's work folder under the local data folder: links on the way are
// never followed, and every capture gets a file of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "glasspane/board/BoardFolder.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace glasspane;

namespace {

class BoardFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Local());
        setenv("VARSK_LOCAL_APPDATA", Local().c_str(), 1);
        fs::create_directories(Outside() / "0");
        TestFolder::Write(Outside() / "keep.txt", "not the board's");
        TestFolder::Write(Outside() / "0" / "keep.txt", "not the board's either");
    }
    void TearDown() override { unsetenv("VARSK_LOCAL_APPDATA"); }

    fs::path Local() const { return folder / "local"; }
    fs::path Outside() const { return folder / "outside"; }
    fs::path Work() const { return Local() / "Glasspane" / "0"; }

    TestFolder folder;
};

}  // namespace

TEST_F(BoardFolder, LinksOnTheWayAreRemovedNeverFollowed)
{
    struct Case {
        const char* what;
        fs::path link;  // made a link to the outside folder
    } cases[] = {
        {"the Glasspane folder is a link", Local() / "Glasspane"},
        {"the work folder is a link", Work()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Local() / "Glasspane");
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(Outside(), c.link);

        EXPECT_EQ(GetBoardTempFolder(), L"") << "no work folder through a link";
        EXPECT_EQ(NewDeskCaptureFile(), L"");
        EXPECT_TRUE(DeleteBoardTempFolder());
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.link))) << "the link itself goes";
        EXPECT_EQ(TestFolder::Read(Outside() / "keep.txt"), "not the board's");
        EXPECT_EQ(TestFolder::Read(Outside() / "0" / "keep.txt"), "not the board's either");
        EXPECT_EQ(std::distance(fs::directory_iterator(Outside()), fs::directory_iterator()), 2);
    }

    // A plain work folder is made and removed with what is in it; a link inside it goes
    // without its target.
    const std::wstring work = GetBoardTempFolder();
    ASSERT_EQ(work, Work().wstring());
    TestFolder::Write(Work() / "page.png", "board");
    fs::create_directory_symlink(Outside(), Work() / "inner");
    EXPECT_TRUE(DeleteBoardTempFolder());
    EXPECT_FALSE(fs::exists(Work()));
    EXPECT_EQ(TestFolder::Read(Outside() / "keep.txt"), "not the board's");
}

TEST_F(BoardFolder, EveryCaptureGetsItsOwnFile)
{
    std::set<std::wstring> names;
    for (int i = 0; i < 1000; ++i) {
        const std::wstring file = NewDeskCaptureFile();
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(fs::path(platform::ToUtf8(file)).parent_path(), Work());
        EXPECT_TRUE(fs::is_regular_file(platform::ToUtf8(file)));
        if (i == 0)  // a capture of the person's desktop: this account's alone
            EXPECT_EQ(fs::status(platform::ToUtf8(file)).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        names.insert(file);
    }
    EXPECT_EQ(names.size(), 1000u);
    EXPECT_EQ(fs::status(Work()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(Work()), fs::directory_iterator()), 1000);
}
