#include "platform/tests/DiskAllowanceFixture.h"

#include <atomic>

namespace {

// The ledger's files and folders: their text, what is at their names, their modes and
// locks.
class DiskLedgerFilesTest : public DiskAllowanceFixture {};

}  // namespace

// The ledger is read as outside input. A text that does not read as a ledger, strictly,
// is no ledger; what reads as one is written back the same.
TEST(DiskLedger, OnlyTheLedgersOwnLinesReadAsOne)
{
    const std::string good = "disk-allowance 3\ndisk 2049\nallowance 77\nbound 1000\nkept 100\n";
    const std::optional<DiskLedger> ledger = DiskLedger::Parse(good);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->open);
    EXPECT_EQ(ledger->disk, 2049u);
    EXPECT_EQ(ledger->allowance, 77u);
    EXPECT_EQ(ledger->bound, 1000u);
    EXPECT_EQ(ledger->kept, 100u);
    EXPECT_EQ(ledger->Text(), good);
    const std::optional<DiskLedger> none = DiskLedger::Parse("");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->open) << "an empty ledger holds no open allowance";
    EXPECT_EQ(none->Text(), "");

    const std::string head = "disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000\nkept 0\n";
    const struct {
        const char* why;
        std::string text;
    } bad[] = {
        {"another version", "disk-allowance 4\ndisk 2049\nallowance 1\nbound 1000\nkept 0\n"},
        {"an earlier version", "disk-allowance 2\ndisk 2049\nallowance 1\nbound 1000\nkept 0\nshare 0 5\n"},
        {"a share's line (shares are in their users' records)", head + "share 0 5\n"},
        {"no line end", "disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000\nkept 0"},
        {"lines out of order", "disk-allowance 3\ndisk 2049\nbound 1000\nallowance 1\nkept 0\n"},
        {"a line missing", "disk-allowance 3\ndisk 2049\nbound 1000\nkept 0\n"},
        {"kept past the bound", "disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000\nkept 1001\n"},
        {"a number past 64 bits",
         "disk-allowance 3\ndisk 18446744073709551616\nallowance 1\nbound 1000\nkept 0\n"},
        {"a sign", "disk-allowance 3\ndisk 2049\nallowance 1\nbound +1000\nkept 0\n"},
        {"a negative number", "disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000\nkept -5\n"},
        {"a leading zero", "disk-allowance 3\ndisk 2049\nallowance 01\nbound 1000\nkept 0\n"},
        {"a blank too many", "disk-allowance 3\ndisk  2049\nallowance 1\nbound 1000\nkept 0\n"},
        {"a blank at the end", "disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000 \nkept 0\n"},
        {"another line", head + "note hello\n"},
        {"an empty line", head + "\n"},
        {"a carriage return", "disk-allowance 3\r\ndisk 2049\r\nallowance 1\r\nbound 1000\r\nkept 0\r\n"},
        {"a nul", std::string("disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000\nkept 0\0\n", 58)},
        {"longer than a ledger", head + std::string(DiskLedger::kMostBytes, '#') + "\n"},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(DiskLedger::Parse(c.text)) << c.why;
}

// A record of live shares is read as outside input as the ledger is: what does not read
// as one, strictly, counts nothing; what reads as one is written back the same.
TEST(DiskLiveRecord, OnlyTheRecordsOwnLinesReadAsOne)
{
    const std::string head =
        "disk-allowance-live 3\nallowance 77\nbound 1000\nkept 100\nmost 1062\nmeasure 2147483648 2\n";
    const std::string good = head + "share 0 300\nshare 7 600 waiting\n";
    const std::optional<platform::DiskLiveRecord> record = platform::DiskLiveRecord::Parse(good);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->allowance, 77u);
    EXPECT_EQ(record->bound, 1000u);
    EXPECT_EQ(record->kept, 100u);
    EXPECT_EQ(record->most, 1062u);
    EXPECT_EQ(record->measure.most, 2147483648u);
    EXPECT_EQ(record->measure.part, 2u);
    ASSERT_EQ(record->entries.size(), 2u);
    EXPECT_EQ(record->entries.at(0).bytes, 300u);
    EXPECT_FALSE(record->entries.at(0).waiting);
    EXPECT_EQ(record->entries.at(7).bytes, 600u);
    EXPECT_TRUE(record->entries.at(7).waiting);
    EXPECT_EQ(record->Text(), good);
    EXPECT_TRUE(platform::DiskLiveRecord::Parse(head));

    const struct {
        const char* why;
        std::string text;
    } bad[] = {
        {"empty", ""},
        {"another version", "disk-allowance-live 4\nallowance 1\nbound 1000\nkept 100\nmost 1062\nmeasure 1000 0\n"},
        {"an earlier version (no allowance)",
         "disk-allowance-live 2\nbound 1000\nkept 100\nmost 1062\nmeasure 1000 0\n"},
        {"no allowance", "disk-allowance-live 3\nbound 1000\nkept 100\nmost 1062\nmeasure 1000 0\n"},
        {"an allowance that is no number",
         "disk-allowance-live 3\nallowance x\nbound 1000\nkept 100\nmost 1062\nmeasure 1000 0\n"},
        {"an earlier version (no measure)", "disk-allowance-live 1\nbound 1000\nkept 100\nmost 1062\n"},
        {"a ledger", "disk-allowance 3\ndisk 2049\nallowance 1\nbound 1000\nkept 0\n"},
        {"a line missing", "disk-allowance-live 3\nallowance 1\nbound 1000\nmost 1062\nmeasure 1000 0\n"},
        {"no measure", "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 100\nmost 1062\n"},
        {"a measure of one figure",
         "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 100\nmost 1062\nmeasure 1000\n"},
        {"a measure of three figures",
         "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 100\nmost 1062\nmeasure 1000 0 1\n"},
        {"a measure that is no number",
         "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 100\nmost 1062\nmeasure x 0\n"},
        {"kept past the bound",
         "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 1001\nmost 1062\nmeasure 1000 0\n"},
        {"no line end", head + "share 0 1"},
        {"an entry twice", head + "share 3 5\nshare 3 5\n"},
        {"entries out of order", head + "share 4 5\nshare 3 5\n"},
        {"an entry past the last", head + "share 256 5\n"},
        {"a number past 64 bits", head + "share 0 18446744073709551616\n"},
        {"a leading zero", head + "share 0 05\n"},
        {"a sign", head + "share 0 -5\n"},
        {"a blank too many", head + "share 0  5\n"},
        {"another mark", head + "share 0 5 done\n"},
        {"the mark alone", head + "share 0 waiting\n"},
        {"another line", head + "note hello\n"},
        {"a carriage return", head + "share 0 5\r\n"},
        {"longer than a record", head + std::string(DiskLedger::kMostBytes, '#') + "\n"},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(platform::DiskLiveRecord::Parse(c.text)) << c.why;
}

// A file at the ledger's name that is not a plain file of one name (a link, another
// file's second name, a folder, a pipe) is never used, nor written through: the share is
// refused. A damaged ledger is not trusted: it is started afresh under the lock.
TEST_F(DiskLedgerFilesTest, ALedgerThatIsNotAPlainFileOrDoesNotReadAsOneIsNotTrusted)
{
    ASSERT_TRUE(Share(1000));  // makes the ledgers' folder
    fs::remove(LedgerFile());
    const fs::path target = m_folder / "other" / "file";
    const std::string content = "disk-allowance 1\n";  // the start of a ledger: not a ledger
    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;  // what the refusal says is wrong with it
    } cases[] = {
        {"a link to a file", [&] { fs::create_symlink(target, LedgerFile()); }, "is a symbolic link"},
        {"a link to nowhere", [&] { fs::create_symlink(m_folder / "other" / "missing", LedgerFile()); },
         "is a symbolic link"},
        {"a second name of a file", [&] { fs::create_hard_link(target, LedgerFile()); }, "another name too"},
        {"a folder", [&] { fs::create_directory(LedgerFile()); }, "is a folder"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(LedgerFile().c_str(), 0666), 0); }, "is a pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder::Write(target, content);
        c.make();
        platform::LedgerTrouble why;
        EXPECT_FALSE(Share(1000, {}, &why));
        EXPECT_EQ(why.path, LedgerFile().string());
        EXPECT_NE(why.reason.find(c.said), std::string::npos) << why.reason;
        EXPECT_EQ(TestFolder::Read(target), content);
        EXPECT_FALSE(fs::exists(m_folder / "other" / "missing"));
        fs::remove(LedgerFile());
    }

    // Damaged with no share open: the next share opens the allowance afresh.
    TestFolder::Write(LedgerFile(), "disk-allowance 1\ngarbage\n");
    {
        auto share = Share(1000);
        ASSERT_TRUE(share);
        EXPECT_EQ(share->Bound(), 1000u);
        EXPECT_EQ(share->Left(), 1000u);
        EXPECT_TRUE(DiskLedger::Parse(TestFolder::Read(LedgerFile())));
    }
    // Damaged while a share is open, into a ledger that would allow more (of another disk,
    // or holding past its bound): the share goes on with the allowance it had.
    const struct {
        const char* why;
        std::string text;
    } damaged[] = {
        {"another disk", "disk-allowance 2\ndisk 1\nallowance 1\nbound 1000000\nkept 0\n"},
        {"cut short", "disk-allowance 2\ndisk"},
        {"held past its bound", "disk-allowance 2\ndisk 1\nallowance 1\nbound 1000000\nkept 2000000\n"},
        {"no allowance open", ""},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.why);
        auto share = Share(1000);
        ASSERT_TRUE(share);
        ASSERT_TRUE(share->Take(400));
        auto other = Share(1000);
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->Take(100));
        TestFolder::Write(LedgerFile(), c.text);
        // The shares' figures are in their records, not in the ledger: they stand.
        EXPECT_FALSE(share->Take(501)) << "the damaged ledger's bound was taken, or the shares' figures lost";
        EXPECT_TRUE(share->Take(500));
        EXPECT_EQ(share->Bound(), 1000u);
        EXPECT_EQ(share->Left(), 0u);
        EXPECT_EQ(other->Held(), 100u);
        EXPECT_EQ(share->Held(), 900u);
        EXPECT_TRUE(DiskLedger::Parse(TestFolder::Read(LedgerFile())));
    }
}

// A ledgers' folder that another user could empty or fill (one of another user's, one that
// others may write in without the sticky bit, a link) is not used: the share is refused,
// and the refusal names the folder and what is wrong with it.
TEST_F(DiskLedgerFilesTest, AFolderOfLedgersThatAnotherUserControlsIsRefusedAloud)
{
    const fs::path real = m_folder / "other" / "ledgers";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"in a folder every user may write without the sticky bit",
         [&] {
             fs::create_directory(Ledgers());
             fs::permissions(Ledgers().parent_path(), fs::perms(0777));
         },
         "may be written by other accounts and is not sticky"},
        {"a link to a folder",
         [&] {
             fs::create_directory(real);
             fs::create_directory_symlink(real, Ledgers());
         },
         "is a link"},
        {"another user's",
         [&] {
             fs::create_directory(Ledgers());
             fs::permissions(Ledgers(), fs::perms(01777));
             ASSERT_EQ(::chown(Ledgers().c_str(), 65534, 65534), 0);
         },
         "belongs to account 65534"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && ::geteuid() != 0)
            continue;  // only root gives a folder away
        c.make();
        platform::LedgerTrouble why;
        EXPECT_FALSE(Share(1000, {}, &why));
        EXPECT_EQ(why.path, Ledgers().string());
        EXPECT_NE(why.reason.find(c.said), std::string::npos) << why.reason;
        EXPECT_TRUE(fs::is_empty(fs::is_symlink(Ledgers()) ? real : Ledgers())) << "a ledger was made in it";
        fs::remove(Ledgers());
        fs::remove_all(real);
        fs::permissions(Ledgers().parent_path(), fs::perms(0755));
    }
    // The folder as the install step makes it is used.
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    EXPECT_TRUE(Share(1000));
}

// A ledger whose lock another program holds and does not let go (stopped, or holding it
// on purpose): opening a share and changing an open one are refused within the lock's
// wait (2 s), saying that the ledger is held and where, and work again once it is free.
TEST_F(DiskLedgerFilesTest, ALedgerHeldLockedIsRefusedAloudWithinTheLockWait)
{
    auto open = Share(1000);
    ASSERT_TRUE(open);
    const int holder = ::open(LedgerFile().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_TRUE(SetLedgerLock(holder, true));

    const auto started = std::chrono::steady_clock::now();
    platform::LedgerTrouble why;
    EXPECT_FALSE(Share(1000, {}, &why));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(why.path, LedgerFile().string());
    EXPECT_NE(why.reason.find("held locked by another program"), std::string::npos) << why.reason;
    EXPECT_GE(waited, std::chrono::milliseconds(1900)) << "a holder that lets go soon is not waited for";
    EXPECT_LT(waited, std::chrono::seconds(8)) << "the lock was waited for as long as before";

    EXPECT_FALSE(open->Take(10));
    EXPECT_EQ(open->Trouble().path, LedgerFile().string());
    EXPECT_NE(open->Trouble().reason.find("held locked"), std::string::npos) << open->Trouble().reason;

    ::close(holder);
    EXPECT_TRUE(open->Take(10));
    EXPECT_FALSE(open->Trouble().Any());
    EXPECT_TRUE(Share(1000));
}

// What this user's shares kept counts from the record of this user's own beside the
// ledger, not from the ledger's figure: written lower in the ledger it still counts, and
// a record at its name that another account made first is not used (those bytes then
// count as the disk's measure shows them, the same figure here).
TEST_F(DiskLedgerFilesTest, KeptBytesCountFromTheUsersOwnRecordOnly)
{
    auto own = Share(1000);
    ASSERT_TRUE(own);
    auto keeping = Program({"take:300"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*keeping, 2), (Strings{"bound 1000", "took 300 1"}));
    ASSERT_TRUE(Ends(*keeping));
    EXPECT_EQ(own->Left(), 700u);
    const fs::path record = LedgerFile().string() + ".kept-" + std::to_string(::geteuid());
    struct stat st{};
    ASSERT_EQ(::stat(record.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "the others cannot count it";

    std::optional<DiskLedger> ledger = DiskLedger::Parse(TestFolder::Read(LedgerFile()));
    ASSERT_TRUE(ledger && ledger->open);
    ledger->kept = 0;
    TestFolder::Write(LedgerFile(), ledger->Text());
    EXPECT_FALSE(own->Take(701)) << "the kept bytes were lost with the ledger's figure";
    EXPECT_EQ(own->Left(), 700u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes a file of another user's";
    const std::string figures = TestFolder::Read(record);
    ASSERT_TRUE(fs::remove(record));
    TestFolder::Write(record, figures);
    ASSERT_EQ(::chown(record.c_str(), 65534, 65534), 0);
    EXPECT_EQ(own->Left(), 1000u) << "another account's record counted";
    EXPECT_TRUE(own->Take(1000));
}

// A ledgers' folder of the person's own that an older program made open to every account
// (1777, a 0666 ledger whose lock another account took while it could, a 0644 record) is
// made theirs alone (0700, files 0600) when a share opens there: the lock another account
// holds keeps no share out, and that account can open nothing in it again.
TEST_F(DiskLedgerFilesTest, AnOwnLedgersFolderOpenToOthersIsMadeThePersonsAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    ::setenv("VARSK_ALLOWANCE_LOCK_MS", "300", 1);
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directories(Own());
    fs::permissions(Own().parent_path(), fs::perms(0755));
    fs::permissions(Own(), fs::perms(01777));
    const fs::path ledger = Own() / LedgerFile().filename();
    const fs::path record = ledger.string() + ".live-" + std::to_string(::geteuid());
    TestFolder::Write(ledger, "");
    fs::permissions(ledger, fs::perms(0666));
    TestFolder::Write(record, "");
    fs::permissions(record, fs::perms(0644));
    HeldByOtherAccount locker({ledger, {}, {0}});
    ASSERT_EQ(locker.m_said, 'o');

    platform::LedgerTrouble why;
    auto share = DiskAllowance::Open(Own().string(), Disk().string(), platform::DiskMeasure{1000, 0}, &why,
                                     Own().string());
    ASSERT_TRUE(share) << "a share kept out by another account's lock: " << why.path << " " << why.reason;
    EXPECT_TRUE(share->Take(1000));
    EXPECT_EQ(NotPrivate(Own(), ::geteuid()), std::vector<std::string>{});
    const std::string owned = ledger.string();
    EXPECT_EQ(AsOtherAccount([&] { return ::open(owned.c_str(), O_RDONLY) >= 0; }), std::optional<bool>(false));
}

// The ledger's lock is waited for on the ledger's own clock: while its holders change it
// (as programs at work on a busy machine do, each slowly), a share waits past the lock's
// wait and opens once the lock is free; a holder that keeps changing it for ever keeps
// no share waiting past the whole bound, said as such.
TEST_F(DiskLedgerFilesTest, ALedgerChangedByItsHoldersIsWaitedForAndNotForEver)
{
    ::setenv("VARSK_ALLOWANCE_LOCK_MS", "300", 1);
    auto open = Share(1000);  // the ledger of an open allowance
    ASSERT_TRUE(open);
    const auto holdWhileChanging = [&](std::chrono::milliseconds length, std::atomic<bool>& stop) {
        const int holder = ::open(LedgerFile().c_str(), O_RDWR | O_CLOEXEC);
        if (holder < 0 || !SetLedgerLock(holder, true))
            return;
        const std::string text = TestFolder::Read(LedgerFile());
        const auto until = std::chrono::steady_clock::now() + length;
        while (!stop && std::chrono::steady_clock::now() < until) {
            if (::pwrite(holder, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        ::close(holder);
    };
    {
        SCOPED_TRACE("changed for four lock waits, then let go");
        std::atomic<bool> stop{false};
        std::thread holder(holdWhileChanging, std::chrono::milliseconds(1200), std::ref(stop));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::LedgerTrouble why;
        EXPECT_TRUE(Share(1000, {}, &why)) << why.path << " " << why.reason;
        stop = true;
        holder.join();
    }
    {
        SCOPED_TRACE("changed for ever");
        std::atomic<bool> stop{false};
        std::thread holder(holdWhileChanging, std::chrono::seconds(60), std::ref(stop));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::LedgerTrouble why;
        EXPECT_FALSE(Share(1000, {}, &why));
        EXPECT_NE(why.reason.find("kept locked by changes of other programs"), std::string::npos) << why.reason;
        stop = true;
        holder.join();
    }
}
