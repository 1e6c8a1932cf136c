// A store and a rename on a real FTP server whose account lacks a right, or whose
// server refuses or does not offer a command: each ends as the table of rights says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "kits/ftpclient/FtpClient.h"
#include "kits/ftpclient/tests/FtpStoreFixture.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"

namespace store_test {

// Every command a store sends, refused for the account (550, as a missing right) or not
// on offer at the server (502), and accounts without some of the server's rights: the
// store ends as the table in FtpStoreRights.h says, in words that say what could not be
// guarded or confirmed; a stored file is whole and a second store of the name is
// refused at once; no lock stays, and a part file stays only where the account may not
// remove it. An account that may not look names up (no `l`, or `w` alone) cannot tell a
// free name from a taken one: it stores nothing and says why, leaving nothing behind. No
// step of a store enters a folder: a lock another store left (a folder MKD cannot make)
// is looked up and waited on by an account without `e` as by any other.
TEST(FtpStoreRightsTest, EachRefusedCommandOrMissingRightEndsAsItsRowSays)
{
    const struct {
        std::string perm;    // the account's rights
        std::string refuse;  // commands the server refuses ("RETR=550")
        FtpStore result;
        const char* words;              // in the notes of a stored file, in the error otherwise; "": no note
        std::vector<std::string> left;  // beside the file, what the account could not remove
        bool lockedByAnother = false;   // the name's lock was left by another store, unrenewed
    } rows[] = {
        {"eradfmwMT", "", FtpStore::Failed, "cannot tell whether /essay.rtf is there", {}},  // no l
        {"w", "", FtpStore::Failed, "cannot tell whether /essay.rtf is there", {}},          // w alone: a drop box
        {"elradfmMT", "", FtpStore::Failed, "STOR", {}},                                // no w
        {"elr", "", FtpStore::Failed, "STOR", {}},                                      // read-only
        {"elradfwMT", "", FtpStore::Stored, "no lock could be taken", {}},                 // no m: no folders
        {"elradmwMT", "", FtpStore::Stored, "could not be given its name by a rename", {}},  // no f: no renames
        {"elrafwMT", "", FtpStore::Stored, "no lock was taken", {}},                       // no m, no d
        {"elramwMT", "", FtpStore::Stored, "stays on the server", {"part"}},              // no d, no f: the part stays
        // no r: a drop box; its lock told its own by the holder's file, with RETR's own reply
        {"eladfmwMT", "", FtpStore::Stored, "carries its token: this account may not read files back (RETR answered 550",
         {}},
        {"elradfmwMT", "SIZE=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "SIZE", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MDTM=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MDTM", FtpStore::Stored, "", {}},
        {"elradfmwMT", "LIST=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "LIST", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MLSD=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MLSD", FtpStore::Stored, "", {}},
        {"elradfmwMT", "CWD=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "CWD", FtpStore::Stored, "", {}},
        // a lock another store left unrenewed (a bound of 3 s), looked into without CWD: waited on, taken over
        {"elradfmwMT", "CWD=550", FtpStore::Stored, "", {}, true},
        {"elradfmwMT", "CWD", FtpStore::Stored, "", {}, true},
        {"lradfmwMT", "", FtpStore::Stored, "", {}, true},  // no e
        {"lradfmwMT", "", FtpStore::Stored, "", {}},
        {"elradfmwMT", "RETR=550", FtpStore::Stored, "may not read files back", {}},
        {"elradfmwMT", "RETR", FtpStore::Stored, "may not read files back", {}},
        {"elradfmwMT", "STOR=550", FtpStore::Failed, "STOR", {}},
        {"elradfmwMT", "STOR", FtpStore::Failed, "STOR", {}},
        {"elradfmwMT", "MKD=550", FtpStore::Stored, "no lock could be taken", {}},
        {"elradfmwMT", "MKD", FtpStore::Stored, "no lock could be taken", {}},
        {"elradfmwMT", "DELE=550", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "DELE", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "RMD=550", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "RMD", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "RNFR=550", FtpStore::Stored, "could not be given its name by a rename", {}},
        {"elradfmwMT", "RNFR", FtpStore::Stored, "could not be given its name by a rename", {}},
        {"elradfmwMT", "RNTO=550", FtpStore::Stored, "could not be given its name by a rename", {}},
        {"elradfmwMT", "RNTO", FtpStore::Stored, "could not be given its name by a rename", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.perm + " refusing " + row.refuse + (row.lockedByAnother ? ", the lock held" : ""));
        TestFolder logs;
        FtpServer::Options options;
        options.perm = row.perm;
        options.refuse = row.refuse;
        options.commandLog = logs / "commands.log";
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "essay.rtf", Bytes(6000, 11));
        if (row.lockedByAnother)
            HoldLock(server.Root(), "essay.rtf", 3000);
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        ASSERT_EQ(client.PutFile(W(local / "essay.rtf"), L"/essay.rtf"), row.result) << Error(client);
        std::string notes;
        for (const std::wstring& note : client.StoreNotes())
            notes += platform::ToUtf8(note) + "\n";
        // No step of a store enters a folder: an account without `e` stores as any other.
        EXPECT_EQ(server.CommandsSeen("CWD"), 0) << TestFolder::Read(logs / "commands.log");
        if (row.result != FtpStore::Stored) {
            EXPECT_NE(Error(client).find(row.words), std::string::npos) << Error(client);
            EXPECT_EQ(NamesIn(server.Root()),
                      row.lockedByAnother ? std::vector<std::string>{LockOf("essay.rtf")} : std::vector<std::string>{});
            // Nothing is said to stay that was never made.
            EXPECT_EQ(notes.find("part file"), std::string::npos) << notes;
            EXPECT_EQ(Error(client).find("kept nothing"), std::string::npos) << Error(client);
            continue;
        }
        if (*row.words)
            EXPECT_NE(notes.find(row.words), std::string::npos) << notes;
        else
            EXPECT_EQ(notes, "");
        EXPECT_EQ(notes.find("taken over"), std::string::npos) << notes;
        EXPECT_EQ(notes.find("answered )"), std::string::npos) << "a reply of another request\n" << notes;
        EXPECT_EQ(TestFolder::Read(server.Root() / "essay.rtf"), Bytes(6000, 11));
        std::size_t parts = 0;
        for (const std::string& n : NamesIn(server.Root()))
            parts += kits::IsFtpStoreEntryName(platform::FromUtf8(n)) ? 1 : 0;
        EXPECT_EQ(parts, row.left.size()) << ::testing::PrintToString(NamesIn(server.Root()));
        EXPECT_EQ(NamesIn(server.Root()).size(), 1 + row.left.size());
        // Refused at once: no lock of the first store is waited on.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.PutFile(W(local / "essay.rtf"), L"/essay.rtf"), FtpStore::NameTaken) << Error(client);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// An account that may not list (pyftpdlib's rights less `l`): SIZE, MDTM and the
// listings are refused for its rights, which is no "no such file". A rename onto a taken
// name and a store over it say that the name cannot be looked up; the file under the
// name and the one to rename stay whole, and no part file stays.
TEST(FtpStoreRightsTest, ANameThisAccountCannotLookUpIsNeitherStoredNorRenamedOver)
{
    // Without `l`; and without `r` too, which could not read a lock's mark to tell it its own.
    for (const char* perm : {"eradfmwMT", "eadfmwMT"}) {
        SCOPED_TRACE(perm);
        FtpServer::Options options;
        options.perm = perm;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "new.bin", Bytes(3000, 3));
        TestFolder::Write(server.Root() / "a.bin", "to be renamed");
        TestFolder::Write(server.Root() / "old.bin", "the file that holds the name");
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        EXPECT_EQ(client.RenameRemoteFile(L"/a.bin", L"/old.bin"), FtpStore::Failed);
        EXPECT_NE(Error(client).find("cannot tell whether /old.bin is there, so nothing is stored or renamed under "
                                     "the name: the server did not say (SIZE answered 550"),
                  std::string::npos)
            << Error(client);
        EXPECT_EQ(client.PutFile(W(local / "new.bin"), L"/old.bin"), FtpStore::Failed);
        EXPECT_NE(Error(client).find("cannot tell whether /old.bin is there"), std::string::npos) << Error(client);
        EXPECT_EQ(TestFolder::Read(server.Root() / "old.bin"), "the file that holds the name");
        EXPECT_EQ(TestFolder::Read(server.Root() / "a.bin"), "to be renamed");
        EXPECT_EQ(NamesIn(server.Root()), (std::vector<std::string>{"a.bin", "old.bin"})) << "a lock or a part stayed";
    }
}

// A stamp that cannot be taken says what the server told, never "no such file" on a
// refusal: nothing under the name, something the server names no size for, or that it
// did not tell.
TEST(FtpStoreRightsTest, AStampThatCannotBeTakenSaysWhatTheServerTold)
{
    const std::string forbidden = "=550 Forbidden.";
    for (const bool mlst : {true, false}) {
        SCOPED_TRACE(mlst ? "MLST answers" : "nothing answers");
        FtpServer::Options options;
        options.refuse = "SIZE" + forbidden + ",MDTM" + forbidden + ",LIST" + forbidden + ",MLSD" + forbidden +
                         (mlst ? "" : ",MLST" + forbidden);
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder::Write(server.Root() / "there.bin", "a file");
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        EXPECT_FALSE(client.FileStamp(L"/there.bin"));
        EXPECT_NE(Error(client).find(mlst ? "though it is there" : "cannot tell whether /there.bin is there"),
                  std::string::npos)
            << Error(client);
        EXPECT_FALSE(client.FileStampOfCopy(L"/missing.bin", L""));
        EXPECT_NE(Error(client).find(mlst ? "nothing is under /missing.bin" : "cannot tell whether /missing.bin"),
                  std::string::npos)
            << Error(client);
    }
}

// An account that may neither rename nor remove (pyftpdlib's rights less `d` and `f`):
// its first store leaves the part file it could not rename nor remove, said; once a
// rename was refused, later stores go under their names directly, leaving no other.
TEST(FtpStoreRightsTest, AnAccountRefusedARenameStoresWithoutAPartFileFromThenOn)
{
    FtpServer::Options options;
    options.perm = "elramwMT";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "a.rtf", Bytes(3000, 1));
    TestFolder::Write(local / "b.rtf", Bytes(4000, 2));
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    const auto parts = [&] {
        std::size_t count = 0;
        for (const std::string& n : NamesIn(server.Root()))
            count += kits::IsFtpStoreEntryName(platform::FromUtf8(n)) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(client.PutFile(W(local / "a.rtf"), L"/a.rtf"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(parts(), 1u);
    EXPECT_EQ(client.PutFile(W(local / "b.rtf"), L"/b.rtf"), FtpStore::Stored) << Error(client);
    std::string notes;
    for (const std::wstring& note : client.StoreNotes())
        notes += platform::ToUtf8(note) + "\n";
    EXPECT_NE(notes.find("stored under /b.rtf directly"), std::string::npos) << notes;
    EXPECT_EQ(parts(), 1u) << ::testing::PrintToString(NamesIn(server.Root()));
    EXPECT_TRUE(TestFolder::Read(server.Root() / "b.rtf") == Bytes(4000, 2));
    EXPECT_EQ(client.PutFile(W(local / "b.rtf"), L"/b.rtf"), FtpStore::NameTaken) << Error(client);
}

}  // namespace store_test
