#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FileOps.h"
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

namespace {

fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

}  // namespace

// The room folder is this account's alone. Where the host's base (the computer's common
// folder) holds it as another account's folder or as a link, the account's own data
// folder serves, so neither board reads nor stops the other.
TEST_F(BoardFolders, RoomFolderIsThisAccountsAloneWhereverTheBaseIs)
{
    GetBoardSettings().roomId = 5;
    const fs::path common = folder / "common";
    GetBoardSettings().storageBase = common.wstring() + L"/";
    const fs::path hostRoom = common / "Slatehall" / "5";
    const fs::path ownRoom = folder / "local" / "Slatehall" / "5";
    fs::create_directories(hostRoom);
    fs::permissions(hostRoom, fs::perms::all);
    EXPECT_EQ(fs::path(GetBoardFolder()), hostRoom);
    EXPECT_EQ(Mode(hostRoom), fs::perms::owner_all) << "the room folder is narrowed to this account";
    TestFolder::Write(fs::path(GetNoteFolder()) / "page.jpg", "page");
    if (platform::MakeNewEntriesPrivate((folder / "local").string()))  // access lists kept here
        EXPECT_EQ(Mode(hostRoom / "NoteTemp" / "page.jpg"), fs::perms::owner_read | fs::perms::owner_write)
            << "a file written in the room folder is readable beyond this account";
    EXPECT_TRUE(DeleteBoardFolder());
    EXPECT_FALSE(fs::exists(hostRoom));

    const fs::path lure = folder / "lure";
    fs::create_directories(lure);
    fs::create_directory_symlink(lure, hostRoom);
    EXPECT_EQ(fs::path(GetBoardFolder()), ownRoom) << "a link planted in the common folder is not followed";
    EXPECT_EQ(Mode(ownRoom), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(lure));
    fs::remove(hostRoom);

    if (geteuid() == 0) {
        fs::create_directories(hostRoom);
        ASSERT_EQ(chown(hostRoom.c_str(), 65534, 65534), 0);
        EXPECT_EQ(fs::path(GetBoardFolder()), ownRoom) << "another account's room folder is not shared";
        EXPECT_EQ(fs::path(GetWritingFolder()), ownRoom / "WritingTemp");
        EXPECT_TRUE(DeleteBoardFolder());
        EXPECT_FALSE(fs::exists(ownRoom));
        EXPECT_TRUE(fs::exists(hostRoom)) << "another account's folder is not this board's to remove";
    }
}

// The first use of a run clears the room folders an earlier run of this account left,
// but none that a live run holds, and nothing else kept beside them.
TEST_F(BoardFolders, FirstUseClearsWhatAnEarlierRunLeftButNotALiveRunsFolder)
{
    const fs::path rooms = folder / "local" / "Slatehall";
    for (const char* room : {"3", "4", "Unsent"}) {
        fs::create_directories(rooms / room / "WritingTemp");
        TestFolder::Write(rooms / room / "WritingTemp" / "kim_7_1_000.jpg", "ink");
    }
    const fs::path outside = folder / "keep";
    fs::create_directories(outside);
    TestFolder::Write(outside / "precious.txt", "keep me");
    fs::create_directory_symlink(outside, rooms / "6");
    // Another run of this account works in room 4 now.
    const int live = ::open((rooms / "4").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_SH), 0);

    // A run whose host named the common folder left a room there; the next run's host
    // names this account's data folder: both go.
    const fs::path common = folder / "common" / "Slatehall";
    fs::create_directories(common / "2");
    TestFolder::Write(common / "2" / "lesson.pdf", "left");
    GetBoardSettings().storageBase = (folder / "common").wstring() + L"/";
    GetBoardSettings().roomId = 9;
    EXPECT_EQ(fs::path(GetBoardFolder()), common / "9");
    EXPECT_FALSE(fs::exists(common / "2")) << "the common folder's leftover stays";
    EXPECT_FALSE(fs::exists(rooms / "3")) << "the leftover in this account's data folder stays";
    EXPECT_TRUE(DeleteBoardFolder());
    GetBoardSettings().storageBase.clear();
    EXPECT_EQ(fs::path(GetBoardFolder()), rooms / "9");
    EXPECT_FALSE(fs::exists(rooms / "3")) << "a killed run's room folder stays";
    EXPECT_TRUE(fs::exists(rooms / "4" / "WritingTemp" / "kim_7_1_000.jpg")) << "a live run's folder went";
    EXPECT_TRUE(fs::exists(rooms / "Unsent" / "WritingTemp" / "kim_7_1_000.jpg"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(rooms / "6")));
    EXPECT_EQ(TestFolder::Read(outside / "precious.txt"), "keep me");
    ::close(live);

    // This run's own folder is held: a second board of this account does not clear it.
    TestFolder::Write(rooms / "9" / "lesson.pdf", "pdf");
    const int probe = ::open((rooms / "9").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "this run does not hold its room folder";
    ::close(probe);
    EXPECT_TRUE(DeleteBoardFolder());
    EXPECT_FALSE(fs::exists(rooms / "9"));
}
