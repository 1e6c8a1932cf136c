#include "platform/tests/DiskAllowanceFixture.h"

namespace {

// The life of a share: opened, joined by a child, taking and giving back, waiting, going
// on alone, closed.
class DiskAllowanceTest : public DiskAllowanceFixture {};

}  // namespace

// Programs that write on one disk take from one allowance: a share that would pass it is
// refused and takes nothing; a killed program's share comes back to the others; what a
// share that closed normally kept stays counted until the last share closes, whether or
// not another share saw it live, and the next allowance is measured anew.
TEST_F(DiskAllowanceTest, ProgramsOnOneDiskTakeFromOneAllowance)
{
    auto own = Share(1000);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Bound(), 1000u);

    auto first = Program({"take:600", "hold"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*first, 3), (Strings{"bound 1000", "took 600 1", "holding"}));
    auto second = Program({"take:500", "take:400", "left", "hold"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*second, 5), (Strings{"bound 1000", "took 500 0", "took 400 1", "left 0", "holding"}));
    EXPECT_EQ(own->Left(), 0u);
    EXPECT_FALSE(own->Take(1));
    EXPECT_EQ(own->Held(), 0u);

    first->Stop(std::chrono::milliseconds(0));  // killed: it closes nothing itself
    EXPECT_EQ(own->Left(), 600u);

    auto third = Program({"take:300"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*third, 2), (Strings{"bound 1000", "took 300 1"}));
    ASSERT_TRUE(Ends(*third)) << "the program did not end after its steps";
    // The third came and went between two changes of this share: what it kept counts.
    EXPECT_EQ(own->Left(), 300u) << "what a share kept when it closed stays counted";

    second->Stop(std::chrono::milliseconds(0));
    EXPECT_EQ(own->Left(), 700u);
    ASSERT_TRUE(own->Take(700));
    own->GiveBack(200);
    EXPECT_EQ(own->Held(), 500u);
    own->GiveBack(1000);
    EXPECT_EQ(own->Held(), 0u) << "no more than a share holds comes back";
    EXPECT_EQ(own->Left(), 700u);
    own.reset();

    auto next = Share(2000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Bound(), 2000u);
    EXPECT_EQ(next->Left(), 2000u);
}

// Programs of different users (the boards of two people on one machine) take from the
// one allowance of their disk in the ledgers' folder the install step made (root's,
// sticky, writable by every user): the first one makes the ledger for every user, and a
// share of the other is refused past what is left.
TEST_F(DiskAllowanceTest, ProgramsOfTwoUsersTakeFromOneAllowance)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "running programs as other users needs root and setpriv";
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    constexpr int kFirstUser = 65534;
    constexpr int kSecondUser = 65533;
    auto first = Program({"take:3000", "hold"}, kFirstUser);
    EXPECT_EQ(Lines(*first, 3), (Strings{"bound 5000", "took 3000 1", "holding"}));
    auto second = Program({"take:2500", "take:2000", "left", "hold"}, kSecondUser);
    EXPECT_EQ(Lines(*second, 5), (Strings{"bound 5000", "took 2500 0", "took 2000 1", "left 0", "holding"}));
    // Measuring the disk as they do (a measure of its own would not believe their figures
    // past its whole disk's allowance).
    auto own = Share(5000);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Bound(), 5000u);
    EXPECT_EQ(own->Left(), 0u);
    first->Stop(std::chrono::milliseconds(0));
    EXPECT_EQ(own->Left(), 3000u);
    // The second user makes the ledger of another disk in the shared folder, and cannot
    // remove the first one's ledger.
    auto elsewhere = Program({}, kSecondUser, "/proc");
    EXPECT_EQ(Lines(*elsewhere, 1), (Strings{"bound 5000"}));
    std::vector<std::string> remove = AsUser(kSecondUser);
    remove.insert(remove.end(), {"/bin/rm", "-f", LedgerFile().string()});
    ChildProcess remover(remove);
    ASSERT_TRUE(Ends(remover));
    EXPECT_TRUE(fs::exists(LedgerFile())) << "another user removed the ledger";
    struct stat ledger{};
    ASSERT_EQ(::stat(LedgerFile().c_str(), &ledger), 0);
    EXPECT_EQ(ledger.st_uid, static_cast<uid_t>(kFirstUser));
}

// A child handed the share's descriptor (a renderer writing for a conversion) takes
// into that share; the share lives while any of the two holds it, whichever is killed
// first, and comes back when both are gone.
TEST_F(DiskAllowanceTest, AChildHandedTheShareTakesIntoItAndKeepsItLive)
{
    auto own = Share(1000);
    ASSERT_TRUE(own);
    auto parent = Program({"take:100", "child:take:200,take:800,left,hold", "hold"}, -1, {}, 1000);
    std::vector<std::string> lines = Lines(*parent, 9);
    ASSERT_EQ(lines.size(), 9u);
    const auto child =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("child ", 0) == 0; });
    ASSERT_NE(child, lines.end());
    const pid_t childPid = std::stoi(child->substr(6));
    ASSERT_GT(childPid, 0);
    lines.erase(child);
    // The two programs' lines, each in its own order.
    const Strings parentLines{"bound 1000", "took 100 1", "holding"};
    const Strings childLines{"bound 1000", "took 200 1", "took 800 0", "left 700", "holding"};
    Strings fromParent;
    Strings rest = lines;
    for (const std::string& line : parentLines)
        if (const auto at = std::find(rest.begin(), rest.end(), line); at != rest.end()) {
            fromParent.push_back(line);
            rest.erase(at);
        }
    EXPECT_EQ(fromParent, parentLines);
    EXPECT_EQ(rest, childLines);
    EXPECT_EQ(own->Left(), 700u);

    // The child ends: what it wrote belongs to the share, which its program still holds.
    ASSERT_EQ(::kill(childPid, SIGKILL), 0);
    ASSERT_TRUE(Gone(childPid));
    EXPECT_EQ(own->Left(), 700u);
    parent->Stop(std::chrono::milliseconds(0));
    EXPECT_EQ(own->Left(), 1000u);

    // The program is killed while its child still writes: the share lives on in the
    // child, and comes back when the child is gone too.
    auto orphaning = Program({"pid", "take:100", "child:take:200,hold", "hold"}, -1, {}, 1000);
    lines = Lines(*orphaning, 8);
    ASSERT_EQ(lines.size(), 8u);
    pid_t programPid = -1;
    pid_t orphanPid = -1;
    for (const std::string& line : lines) {
        if (line.rfind("pid ", 0) == 0)
            programPid = std::stoi(line.substr(4));
        if (line.rfind("child ", 0) == 0)
            orphanPid = std::stoi(line.substr(6));
    }
    ASSERT_GT(programPid, 0);
    ASSERT_GT(orphanPid, 0);
    EXPECT_EQ(own->Left(), 700u);
    ASSERT_EQ(::kill(programPid, SIGKILL), 0);
    ASSERT_TRUE(Gone(programPid));
    EXPECT_EQ(own->Left(), 700u) << "the share went while its child still held it";
    ASSERT_EQ(::kill(orphanPid, SIGKILL), 0);
    ASSERT_TRUE(Gone(orphanPid));
    EXPECT_EQ(own->Left(), 1000u);
    orphaning->Stop(std::chrono::milliseconds(0));

    // A descriptor that holds no share is joined to nothing.
    EXPECT_FALSE(DiskAllowance::Join(-1));
    EXPECT_FALSE(DiskAllowance::Join(STDIN_FILENO));
    const int plain = ::open(LedgerFile().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    EXPECT_FALSE(DiskAllowance::Join(plain)) << "the ledger itself without a share's lock";
    ::close(plain);
}

// Every entry of a ledger taken: the next share is refused until one ends.
TEST_F(DiskAllowanceTest, AShareIsRefusedWhenEveryEntryIsTaken)
{
    std::vector<std::unique_ptr<DiskAllowance>> shares;
    for (int i = 0; i < DiskLedger::kMostShares; ++i) {
        shares.push_back(Share(1000));
        ASSERT_TRUE(shares.back()) << i;
    }
    EXPECT_FALSE(Share(1000));
    shares.erase(shares.begin() + 17);
    auto again = Share(1000);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Take(1000));
}

// A bound in the ledger lower than what the disk allows (written so by another user while
// a share is open) is not taken: a share that measures the disk raises it.
TEST_F(DiskAllowanceTest, ABoundWrittenLowerThanTheDiskAllowsIsMeasuredAgain)
{
    auto holding = Program({"hold"});
    ASSERT_EQ(Lines(*holding, 2), (Strings{"bound 5000", "holding"}));
    std::optional<DiskLedger> planted = DiskLedger::Parse(TestFolder::Read(LedgerFile()));
    ASSERT_TRUE(planted && planted->open);
    planted->bound = 1;
    TestFolder::Write(LedgerFile(), planted->Text());

    auto share = Share(5000);
    ASSERT_TRUE(share);
    EXPECT_EQ(share->Bound(), 5000u);
    EXPECT_TRUE(share->Take(3000));
    EXPECT_EQ(share->Left(), 2000u);
    // Written low again while the share is open: its next change measures again.
    planted = DiskLedger::Parse(TestFolder::Read(LedgerFile()));
    ASSERT_TRUE(planted);
    planted->bound = 3000;
    TestFolder::Write(LedgerFile(), planted->Text());
    EXPECT_TRUE(share->Take(2000));
    EXPECT_EQ(share->Bound(), 5000u);
}

// Another account rewrites the ledger while shares are live: a bound raised to what 64
// bits hold, kept bytes raised to the bound, an entry of a holder that is gone. A share
// still takes what fits the disk's measure and never more than that measure.
TEST_F(DiskAllowanceTest, ALedgerRewrittenByAnotherAccountRefusesNoHonestShareAndGivesNoMoreThanTheDisk)
{
    auto holding = Program({"take:100", "hold"}, -1, {}, 1000);
    ASSERT_EQ(Lines(*holding, 3), (Strings{"bound 1000", "took 100 1", "holding"}));
    auto share = Share(1000);
    ASSERT_TRUE(share);
    // A share joined by a child that sees the disk (where it writes) measures it as its
    // program does; one that does not see it leaves no more than this user's measuring
    // share last left.
    auto joined = DiskAllowance::Join(share->Descriptor(), Disk().string());
    ASSERT_TRUE(joined);
    auto blind = DiskAllowance::Join(share->Descriptor());
    ASSERT_TRUE(blind);
    const auto rewrite = [&](const std::function<void(DiskLedger&)>& edit) {
        std::optional<DiskLedger> ledger = DiskLedger::Parse(TestFolder::Read(LedgerFile()));
        ASSERT_TRUE(ledger && ledger->open);
        edit(*ledger);
        ASSERT_TRUE(DiskLedger::Parse(ledger->Text())) << "not a ledger: " << ledger->Text();
        TestFolder::Write(LedgerFile(), ledger->Text());
    };
    const struct {
        const char* what;
        std::function<void(DiskLedger&)> edit;
    } rewrites[] = {
        {"a bound raised", [](DiskLedger& ledger) { ledger.bound = UINT64_MAX; }},
        {"kept raised to the bound", [&](DiskLedger& ledger) { ledger.kept = ledger.bound; }},
    };
    for (const auto& rewritten : rewrites) {
        SCOPED_TRACE(rewritten.what);
        ASSERT_NO_FATAL_FAILURE(rewrite(rewritten.edit));
        // The disk's measure, and a sixteenth of it for files the shares do not count.
        constexpr std::uint64_t kMost = 1000 + 1000 / 16;
        EXPECT_FALSE(share->Take(std::uint64_t{1} << 40));
        EXPECT_FALSE(share->Take(kMost + 1)) << "more than the disk allows";
        EXPECT_LE(share->Left(), kMost);
        EXPECT_TRUE(share->Take(100)) << "an honest share refused";
        share->GiveBack(100);
        EXPECT_FALSE(joined->Take(kMost + 1)) << "a joined share took more than the disk allows";
        EXPECT_TRUE(joined->Take(100)) << "an honest joined share refused";
        joined->GiveBack(100);
    }
    // Raised again after its measuring share's last change, the bound or the kept bytes:
    // the joined share takes what fits and no more than the disk allows; one that does
    // not see the disk no more than that change left.
    constexpr std::uint64_t kMost = 1000 + 1000 / 16;
    const struct {
        const char* what;
        std::function<void(DiskLedger&)> edit;
    } after[] = {
        {"a bound raised", [](DiskLedger& ledger) { ledger.bound = UINT64_MAX; }},
        {"kept raised to the bound",
         [](DiskLedger& ledger) {
             ledger.bound = 1000;
             ledger.kept = 1000;
         }},
        {"kept raised past what is left",
         [](DiskLedger& ledger) {
             ledger.bound = 1000;
             ledger.kept = 950;
         }},
    };
    for (const auto& raised : after) {
        SCOPED_TRACE(raised.what);
        ASSERT_NO_FATAL_FAILURE(rewrite(raised.edit));
        EXPECT_TRUE(joined->Take(100)) << "an honest joined share refused";
        EXPECT_FALSE(joined->Take(kMost)) << "a joined share took more than the disk allows";
        EXPECT_LE(joined->Left(), kMost - 100);
        joined->GiveBack(100);
    }
    ASSERT_NO_FATAL_FAILURE(rewrite([](DiskLedger& ledger) { ledger.bound = UINT64_MAX; }));
    EXPECT_FALSE(blind->Take(1000 - 100 + 1)) << "a joined share took more than the disk allows";
    EXPECT_TRUE(blind->Take(1000 - 100)) << "an honest joined share refused";
}

// A share opened, or joined by a child that sees the disk, after a share of this user's
// kept bytes counts them from its very first change: it leaves no more than the others,
// and writes no bound that gives the others more.
TEST_F(DiskAllowanceTest, SharesThatComeAfterBytesWereKeptCountThemFromTheirFirstChange)
{
    auto own = Share(1000);
    ASSERT_TRUE(own);
    auto keeping = Program({"take:300"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*keeping, 2), (Strings{"bound 1000", "took 300 1"}));
    ASSERT_TRUE(Ends(*keeping));
    ASSERT_EQ(own->Left(), 700u);
    auto later = Share(1000);
    ASSERT_TRUE(later);
    EXPECT_EQ(own->Left(), 700u) << "a share opened later raised the bound";
    EXPECT_EQ(later->Left(), 700u);
    auto joined = DiskAllowance::Join(later->Descriptor(), Disk().string());
    ASSERT_TRUE(joined);
    EXPECT_EQ(own->Left(), 700u) << "a joined share raised the bound";
    EXPECT_FALSE(joined->Take(701)) << "a joined share took past the kept bytes";
    EXPECT_TRUE(joined->Take(700)) << "an honest joined share refused";
    EXPECT_EQ(own->Left(), 0u);
}

// Shares that start together and do not all fit take turns. One that does not fit while
// others hold bytes waits for them as long as one of those still works; one that does
// not fit while every other holder waits gives way at once (its bytes come back to those
// waiting), so they never all wait for each other; one that could not fit even if every
// other gave back is refused at once. The waiting ones take the bytes that come back.
TEST_F(DiskAllowanceTest, AShareThatDoesNotFitWaitsWhileAnotherWorksAndGivesWayWhenAllWait)
{
    ::setenv("VARSK_ALLOWANCE_WAIT_MS", "60000", 1);
    auto own = Share(1000);
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->Take(600));
    // How many shares wait now, as their entries in the records of live shares say.
    const auto waitingShares = [&] {
        int count = 0;
        for (const auto& file : fs::directory_iterator(Ledgers())) {
            if (file.path().filename().string().find(".live-") == std::string::npos)
                continue;
            const std::string text = TestFolder::Read(file.path());
            for (std::size_t at = text.find(" waiting\n"); at != std::string::npos; at = text.find(" waiting\n", at + 1))
                ++count;
        }
        return count;
    };
    const auto waitFor = [&](int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitingShares() != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return waitingShares() == count;
    };
    // The first waits for this share's 600 (it works); the second takes 300 and then
    // waits too.
    auto first = Program({"take:500", "left", "hold"}, -1, {}, 1000);
    ASSERT_EQ(Lines(*first, 1), (Strings{"bound 1000"}));
    ASSERT_TRUE(waitFor(1)) << "the first program did not wait";
    auto second = Program({"take:300", "take:200", "left", "hold"}, -1, {}, 1000);
    ASSERT_EQ(Lines(*second, 2), (Strings{"bound 1000", "took 300 1"}));
    ASSERT_TRUE(waitFor(2)) << "the second program did not wait while this share works";

    // Every other holder waits now: this share gives way at once, as does one that never
    // could fit.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(own->Take(300));
    EXPECT_FALSE(own->Take(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10)) << "a share waited on waiters";

    // Its bytes come back: both waiting programs take theirs.
    own->GiveBack(600);
    const Strings firstLines = Lines(*first, 3);
    const Strings secondLines = Lines(*second, 3);
    EXPECT_EQ(firstLines[0], "took 500 1");
    EXPECT_EQ(secondLines[0], "took 200 1");
    EXPECT_EQ(own->Left(), 0u);
}

// Another account may write the ledger and lock its bytes, make files beside it, and make
// a name of this user's first; it cannot write this user's record of live shares. Whatever
// it writes, a live share counts as its own account wrote it, and only where it could have
// been taken: a share that fits what the disk allows is taken, one that does not is
// refused with the measured figures, and the honest holder's figure stands.
TEST_F(DiskAllowanceTest, AnotherAccountNeitherChangesNorMakesUpALiveSharesFigure)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    const std::string prefix = LedgerFile().string() + ".live-";
    const std::string head = "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 0\nmost 1062\nmeasure 1000 0\n";
    // The plain name of this user's record, made first by the other account as its own,
    // with a live entry of the whole allowance.
    HeldByOtherAccount squatter({prefix + std::to_string(::geteuid()), head + "share 0 1000\n", {1}, true});
    ASSERT_EQ(squatter.m_said, 'o');

    auto honest = Program({"take:100", "hold"}, -1, {}, 1000);
    ASSERT_EQ(Lines(*honest, 3), (Strings{"bound 1000", "took 100 1", "holding"}));
    auto share = Share(1000);
    ASSERT_TRUE(share);
    const auto fits = [&](std::uint64_t left) {
        EXPECT_FALSE(share->Take(left + 1)) << "more than is left";
        EXPECT_EQ(share->Bound(), 1000u);
        EXPECT_EQ(share->Left(), left);
        EXPECT_TRUE(share->Take(left)) << "an honest share refused";
        share->GiveBack(left);
        EXPECT_EQ(share->Held(), 0u);
    };
    {
        SCOPED_TRACE("this user's record's name made first by another account");
        fits(900);
    }
    // This user's shares are in a record of its own, which the other account cannot write.
    std::vector<fs::path> own;
    for (const auto& file : fs::directory_iterator(Ledgers())) {
        struct stat st{};
        if (file.path().string().rfind(prefix, 0) == 0 && ::lstat(file.path().c_str(), &st) == 0 &&
            st.st_uid == ::geteuid())
            own.push_back(file.path());
    }
    ASSERT_EQ(own.size(), 1u);
    const std::string record = own.front().string();
    EXPECT_EQ(AsOtherAccount([&] { return ::open(record.c_str(), O_WRONLY) >= 0; }), std::optional<bool>(false));

    // The ledger rewritten, the honest share's figure in it raised, lowered or another
    // share's made up, with the lock of every entry's byte of the ledger held.
    const std::string ledger = TestFolder::Read(LedgerFile());
    for (const std::string lines : {"share 0 1000\n", "share 0 0\n", "share 0 100\nshare 255 900\n"}) {
        SCOPED_TRACE("the ledger with " + lines);
        HeldByOtherAccount planter({LedgerFile(), ledger + lines, EntryBytes(0, DiskLedger::kMostShares)});
        ASSERT_EQ(planter.m_said, 'o');
        fits(900);
    }

    // The other account's own record, with entries it holds live.
    const struct {
        const char* what;
        std::string entries;
        mode_t mode;
        bool live;
        std::uint64_t left;
    } records[] = {
        {"a share that fits counts", "share 0 500\n", 0644, true, 400},
        {"a share past the whole disk's allowance", "share 0 5000\n", 0644, true, 900},
        {"shares past it together", "share 0 600\nshare 1 600\n", 0644, true, 900},
        {"a share that cannot fit beside the live ones", "share 0 1000\n", 0644, true, 900},
        {"a record any account may write", "share 0 500\n", 0666, true, 900},
        {"a record whose shares ended (of an account gone)", "share 0 900\n", 0644, false, 900},
        {"a record with a second name", "share 0 400\n", 0644, true, 900},
    };
    for (const auto& c : records) {
        SCOPED_TRACE(c.what);
        const fs::path path = prefix + std::to_string(kOtherAccount);
        {
            HeldByOtherAccount other({path, head + c.entries, c.live ? EntryBytes(0, 2) : std::vector<off_t>{}, true, c.mode});
            ASSERT_EQ(other.m_said, 'o');
            const std::string name = path.string(), second = name + ".fedcba9876543210";
            if (std::string(c.what) == "a record with a second name")
                ASSERT_EQ(AsOtherAccount([&] { return ::link(name.c_str(), second.c_str()) == 0; }),
                          std::optional<bool>(true));
            fits(c.left);
            fs::remove(second);
        }
        fs::remove(path);
    }
    // Names of records that are no records of their account's own (a folder, a pipe, a
    // link to a record, a second name of a record, a name not of the form) are passed
    // over, a pipe without waiting for a writer; the live share of a third account counts
    // once.
    constexpr int kThirdAccount = 65533;
    auto third = Program({"take:100", "hold"}, kThirdAccount, {}, 1000);
    ASSERT_EQ(Lines(*third, 3), (Strings{"bound 1000", "took 100 1", "holding"}));
    const std::string other = prefix + std::to_string(kOtherAccount);
    const std::string thirds = prefix + std::to_string(kThirdAccount);
    const std::string hex = ".0123456789abcdef";
    const std::string folder = other, pipe = other + hex, link = prefix + std::to_string(::geteuid()) + hex,
                      thirdLink = thirds + hex, named = other + ".1";
    ASSERT_EQ(AsOtherAccount([&] {
                  return ::mkdir(folder.c_str(), 0755) == 0 && ::mkfifo(pipe.c_str(), 0644) == 0 &&
                         ::symlink(record.c_str(), link.c_str()) == 0 &&
                         ::symlink(thirds.c_str(), thirdLink.c_str()) == 0 &&
                         ::symlink(record.c_str(), named.c_str()) == 0;
              }),
              std::optional<bool>(true));
    {
        SCOPED_TRACE("names that are no records");
        fits(800);
        EXPECT_TRUE(Share(1000));
    }
    third->Stop(std::chrono::milliseconds(0));
    // The honest holder's figure stands, and comes back when it ends.
    honest->Stop(std::chrono::milliseconds(0));
    fits(1000);
}

// Another account may open this user's record for reading and take read locks of its
// bytes: a share that ended still gives its bytes back, and a new share still opens (in a
// record of its own when every free byte of this user's is kept so).
TEST_F(DiskAllowanceTest, ReadLocksOfAnotherAccountKeepNoEndedShareLiveAndNoNewShareOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    auto share = Share(1000);
    ASSERT_TRUE(share);
    auto ended = Program({"take:900", "hold"}, -1, {}, 1000);
    ASSERT_EQ(Lines(*ended, 3), (Strings{"bound 1000", "took 900 1", "holding"}));
    ended->Stop(std::chrono::milliseconds(0));
    const fs::path record = LedgerFile().string() + ".live-" + std::to_string(::geteuid());
    ASSERT_NE(TestFolder::Read(record).find(" 900\n"), std::string::npos) << "the ended share's entry is gone";
    HeldByOtherAccount reader({record, {}, EntryBytes(0, DiskLedger::kMostShares), false, 0, true});
    ASSERT_EQ(reader.m_said, 'p') << "the live share's byte was kept from this user";
    EXPECT_EQ(share->Left(), 1000u) << "an ended share counted";
    EXPECT_TRUE(share->Take(1000));
    share->GiveBack(1000);

    auto next = Share(1000);
    ASSERT_TRUE(next) << "a new share kept out";
    EXPECT_TRUE(next->Take(600));
    EXPECT_EQ(share->Left(), 400u);
}

// Another account may make the shared ledger first, or, as the owner of the one it made
// when it converted first, narrow its mode, give it a second name, put a pipe, a link or a
// folder in its place, or hold its lock. None of that refuses a person's share (as it does
// a share with no folder of its own to go to): it counts alone in a ledger of the
// person's own, which is theirs alone (0700, files 0600) and which another account can
// neither read nor lock, and it takes no more than the disk allows. Both accounts are
// not root, as on a school's computer.
TEST_F(DiskAllowanceTest, ASharedLedgerAnotherAccountSpoiltRefusesNoShareThatCountsAloneInItsOwn)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "acting as other accounts needs root and setpriv";
    constexpr int kPerson = 65533;
    ::setenv("VARSK_ALLOWANCE_LOCK_MS", "300", 1);
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    fs::create_directory(Own().parent_path());
    ASSERT_EQ(::chown(Own().parent_path().c_str(), kPerson, kPerson), 0);
    const std::string own = "own=" + Own().string();
    const std::string ledger = LedgerFile().string();
    const std::string theirs = (Ledgers() / "theirs").string();
    // The ledger as the other account's first conversion made it: for every user.
    const auto made = [&] {
        return ::open(ledger.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0 && ::chmod(ledger.c_str(), 0666) == 0;
    };
    const struct {
        const char* what;
        std::function<bool()> spoil;  // as the other account
    } forms[] = {
        {"its mode narrowed to 0600", [&] { return made() && ::chmod(ledger.c_str(), 0600) == 0; }},
        {"its mode narrowed to 0644", [&] { return made() && ::chmod(ledger.c_str(), 0644) == 0; }},
        {"a second name given to it", [&] { return made() && ::link(ledger.c_str(), theirs.c_str()) == 0; }},
        {"a pipe in its place",
         [&] { return made() && ::unlink(ledger.c_str()) == 0 && ::mkfifo(ledger.c_str(), 0666) == 0; }},
        {"a link in its place",
         [&] {
             return made() && ::rename(ledger.c_str(), theirs.c_str()) == 0 &&
                    ::symlink(theirs.c_str(), ledger.c_str()) == 0;
         }},
        {"a folder in its place",
         [&] { return made() && ::unlink(ledger.c_str()) == 0 && ::mkdir(ledger.c_str(), 0777) == 0; }},
        {"made first, 0600, before anyone converted",
         [&] { return ::open(ledger.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600) >= 0; }},
        {"made first as a folder", [&] { return ::mkdir(ledger.c_str(), 0700) == 0; }},
        {"its lock held", [] { return true; }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        std::error_code error;
        fs::remove_all(ledger, error);
        fs::remove_all(theirs, error);
        ASSERT_EQ(AsOtherAccount(form.spoil), std::optional<bool>(true));
        std::unique_ptr<HeldByOtherAccount> locker;
        if (std::string(form.what) == "its lock held") {
            locker = std::make_unique<HeldByOtherAccount>(HeldByOtherAccount::Plan{LedgerFile(), {}, {0}, true, 0666});
            ASSERT_EQ(locker->m_said, 'o');
        }
        auto refused = Program({"left"}, kPerson, {}, 1000);
        EXPECT_EQ(Lines(*refused, 1), Strings{"none"}) << "the form keeps no share from the shared ledger";
        auto share = Program({own, "take:100", "take:901", "take:900", "hold"}, kPerson, {}, 1000);
        EXPECT_EQ(Lines(*share, 5), (Strings{"bound 1000", "took 100 1", "took 901 0", "took 900 1", "holding"}))
            << "an honest share refused, or one took more than the disk allows";
        auto second = Program({own, "left"}, kPerson, {}, 1000);
        EXPECT_EQ(Lines(*second, 2), (Strings{"bound 1000", "left 0"}))
            << "the person's shares do not count together in their own ledger";
        share->Stop(std::chrono::milliseconds(0));
        EXPECT_EQ(NotPrivate(Own(), kPerson), std::vector<std::string>{});
        const std::string owned = (Own() / LedgerFile().filename()).string();
        ASSERT_TRUE(fs::exists(owned));
        EXPECT_EQ(AsOtherAccount([&] { return ::open(owned.c_str(), O_RDONLY) >= 0 || ::open(owned.c_str(), O_RDWR) >= 0; }),
                  std::optional<bool>(false))
            << "another account reads or locks the person's own ledger";
    }
}

// A share open in the shared ledger whose lock another account then holds and never lets
// go: after the lock's wait (said in the log) it goes on alone in the person's own ledger,
// holding what it held, takes what fits there and no more than the disk allows.
TEST_F(DiskAllowanceTest, ALiveShareWhoseSharedLedgerAnotherAccountLocksGoesOnAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    ::setenv("VARSK_ALLOWANCE_LOCK_MS", "300", 1);
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    auto share = OwnShare(1000);
    ASSERT_TRUE(share);
    ASSERT_TRUE(share->Take(300));
    ASSERT_TRUE(fs::exists(LedgerFile())) << "the share did not open in the shared ledger";
    HeldByOtherAccount locker({LedgerFile(), {}, {0}});
    ASSERT_EQ(locker.m_said, 'o');
    EXPECT_TRUE(share->Take(600)) << "a live share refused for another account's lock";
    EXPECT_FALSE(share->Trouble().Any()) << share->Trouble().path << " " << share->Trouble().reason;
    EXPECT_EQ(share->Held(), 900u);
    EXPECT_FALSE(share->Take(101)) << "more than the disk allows";
    EXPECT_TRUE(share->Take(100));
    EXPECT_TRUE(fs::exists(Own() / LedgerFile().filename()));
    EXPECT_EQ(NotPrivate(Own(), ::geteuid()), std::vector<std::string>{});
}

// A bound another account raises gives no room: not to the share whose last change it
// follows, not within a sixteenth of the measure, and not to a child that joins the share
// after it (the parent's bytes counted once), whether it sees the disk or not. The share
// still takes all that is honestly left.
TEST_F(DiskAllowanceTest, ABoundRaisedByAnotherAccountGivesNoShareNorItsChildRoom)
{
    auto share = Share(1000);
    ASSERT_TRUE(share);
    const auto raise = [&](std::uint64_t bound) {
        std::optional<DiskLedger> ledger = DiskLedger::Parse(TestFolder::Read(LedgerFile()));
        ASSERT_TRUE(ledger && ledger->open);
        ledger->bound = bound;
        TestFolder::Write(LedgerFile(), ledger->Text());
    };
    ASSERT_NO_FATAL_FAILURE(raise(1050));
    EXPECT_FALSE(share->Take(1001)) << "a bound raised within a sixteenth gave room";
    ASSERT_TRUE(share->Take(1000)) << "an honest share refused";
    ASSERT_NO_FATAL_FAILURE(raise(UINT64_MAX));
    EXPECT_FALSE(share->Take(1)) << "a bound raised after the share's last change gave it room";
    EXPECT_EQ(share->Left(), 0u);
    auto joined = DiskAllowance::Join(share->Descriptor(), Disk().string());
    ASSERT_TRUE(joined);
    ASSERT_NO_FATAL_FAILURE(raise(UINT64_MAX));
    EXPECT_FALSE(joined->Take(1)) << "a child that sees the disk took room past its parent's";
    auto blind = DiskAllowance::Join(share->Descriptor());
    ASSERT_TRUE(blind);
    ASSERT_NO_FATAL_FAILURE(raise(UINT64_MAX));
    EXPECT_FALSE(blind->Take(1)) << "a child that does not see the disk took room past its parent's";
    share->GiveBack(600);
    EXPECT_TRUE(joined->Take(600)) << "an honest child refused";
    EXPECT_EQ(share->Left(), 0u);
}

// A child handed a share counts the allowance its parent opened in, as its user's record
// says, whatever number another account writes into the ledger between the parent's
// opening and the child's joining: what this user's shares kept of it still counts.
TEST_F(DiskAllowanceTest, AChildCountsItsParentsAllowanceWhateverTheLedgerNamesLater)
{
    auto share = Share(1000);
    ASSERT_TRUE(share);
    auto keeping = Program({"take:300"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*keeping, 2), (Strings{"bound 1000", "took 300 1"}));
    ASSERT_TRUE(Ends(*keeping));
    ASSERT_EQ(share->Left(), 700u);
    std::optional<DiskLedger> ledger = DiskLedger::Parse(TestFolder::Read(LedgerFile()));
    ASSERT_TRUE(ledger && ledger->open);
    ledger->allowance += 1;
    ledger->kept = 0;
    TestFolder::Write(LedgerFile(), ledger->Text());
    auto joined = DiskAllowance::Join(share->Descriptor(), Disk().string());
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->Take(701)) << "the child counted another allowance: the kept bytes were lost";
    EXPECT_TRUE(joined->Take(700)) << "an honest child refused";
}

// What another account's shares kept counts whole, from that account's own record of kept
// bytes, however the disk's measure shows it (not at all, with a measure of fixed bytes):
// shares that come after it take only what is left.
TEST_F(DiskAllowanceTest, KeptBytesOfAnotherAccountCountWholeFromItsOwnRecord)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "running programs as other users needs root and setpriv";
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    auto own = Share(1000);
    ASSERT_TRUE(own);
    auto other = Program({"take:300"}, kOtherAccount, {}, 1000);
    EXPECT_EQ(Lines(*other, 2), (Strings{"bound 1000", "took 300 1"}));
    ASSERT_TRUE(Ends(*other));
    EXPECT_FALSE(own->Take(701)) << "another account's kept bytes were not counted";
    EXPECT_TRUE(own->Take(700)) << "an honest share refused";
}
