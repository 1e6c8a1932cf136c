#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

class BoardFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetBoardSettings();
        setenv("VARSK_LOCAL_APPDATA", (folder / "local").c_str(), 1);
        fs::create_directories(folder / "local");
    }
    void TearDown() override
    {
        unsetenv("VARSK_LOCAL_APPDATA");
        ResetBoardSettings();
    }
    TestFolder folder;
};

TEST_F(BoardFolders, NamedByBaseAndRoomAndCreatedEachCall)
{
    GetBoardSettings().roomId = 9999;
    const std::wstring board = GetBoardFolder();
    EXPECT_EQ(fs::path(board), folder / "local" / "Slatehall" / "9999");
    EXPECT_TRUE(fs::is_directory(board));
    EXPECT_EQ(GetBoardSettings().storageBase, (folder / "local").wstring() + L"/");
    EXPECT_TRUE(fs::is_directory(GetNoteFolder()));
    EXPECT_EQ(fs::path(GetWritingFolder()), fs::path(board) / "WritingTemp");

    // A host base is used as given: without a trailing separator the name runs on.
    GetBoardSettings().storageBase = (folder / "Work").wstring();
    EXPECT_EQ(fs::path(GetBoardFolder()), fs::path((folder / "Work").string() + "Slatehall") / "9999");
    GetBoardSettings().storageBase = (folder / "Work").wstring() + L"\\";
    EXPECT_EQ(fs::path(GetBoardFolder()), folder / "Work" / "Slatehall" / "9999");
}

TEST_F(BoardFolders, DeletionNeverFollowsALinkOut)
{
    GetBoardSettings().roomId = 7;
    const fs::path board = GetBoardFolder();
    const fs::path outside = folder / "keep";
    fs::create_directories(outside);
    TestFolder::Write(outside / "precious.txt", "keep me");
    TestFolder::Write(fs::path(GetNoteFolder()) / "page.jpg", "x");
    fs::create_directory_symlink(outside, board / "link");
    fs::create_symlink(outside / "precious.txt", board / "file-link");

    EXPECT_TRUE(DeleteBoardFolder());
    EXPECT_FALSE(fs::exists(board));
    EXPECT_EQ(TestFolder::Read(outside / "precious.txt"), "keep me");
    EXPECT_TRUE(DeleteBoardFolder());  // already gone

    // The board folder itself replaced by a link: the link goes, not its target.
    fs::create_directories(board.parent_path());
    fs::create_directory_symlink(outside, board);
    EXPECT_TRUE(DeleteBoardFolder());
    EXPECT_FALSE(fs::exists(fs::symlink_status(board)));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
}

}  // namespace
