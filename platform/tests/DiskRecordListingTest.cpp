#include "platform/tests/DiskAllowanceFixture.h"

#include <set>

#include "platform/DiskRecordListing.h"

namespace {

// The bounded listing of the records in a ledgers' folder.
class DiskRecordListingTest : public DiskAllowanceFixture {};

}  // namespace

// A folder of ledgers filled by another account with names shaped like records (of its
// own and of made-up accounts, each a record that reads as one) neither slows a change
// past the ledger's lock wait nor refuses an honest share: shares that start at once all
// take what fits, and none more than the disk allows. Run beside the other test
// programs, on a busy machine, too.
TEST_F(DiskRecordListingTest, AFolderFloodedWithRecordNamesRefusesNoShare)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another account needs root";
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    const std::string prefix = LedgerFile().string() + ".live-";
    const std::string record =
        "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 0\nmost 1062\nmeasure 1000 0\nshare 0 1\n";
    constexpr int kNames = 60000;
    ASSERT_EQ(AsOtherAccount([&] {
                  char name[4096];
                  for (int i = 0; i < kNames; ++i) {
                      // Half of its own account, half of made-up ones, with random-looking endings.
                      std::snprintf(name, sizeof name, "%s%d.%016x", prefix.c_str(), i % 2 ? kOtherAccount : 1000 + i,
                                    static_cast<unsigned>(i) * 2654435761u);
                      const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
                      if (fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
                          return false;
                      ::close(fd);
                  }
                  return true;
              }),
              std::optional<bool>(true));
    // At the ledger's own lock wait (2 s), four programs that start at once.
    std::vector<std::unique_ptr<ChildProcess>> programs;
    for (int i = 0; i < 4; ++i)
        programs.push_back(Program({"take:200", "hold"}, -1, {}, 1000));
    for (auto& program : programs)
        EXPECT_EQ(Lines(*program, 3), (Strings{"bound 1000", "took 200 1", "holding"})) << "an honest share refused";
    // Records past the listing's bound are not counted: a share then takes no more than
    // the disk allows (its measure, and a sixteenth of it).
    auto share = Share(1000);
    ASSERT_TRUE(share);
    EXPECT_LE(share->Left(), 1000u + 1000u / 16);
    EXPECT_FALSE(share->Take(1000 + 1000 / 16 + 1)) << "more than the disk allows";
    EXPECT_TRUE(share->Take(std::min<std::uint64_t>(share->Left(), 200))) << "an honest share refused";
}

// Each of the listing's bounds holds on its own, and a name counts for the account that
// owns its file: names made by another account in the form of this user's records are
// passed over and push none of this user's out; this user's records are looked at past
// the bound of all accounts.
TEST_F(DiskRecordListingTest, EachBoundHoldsAloneAndANameCountsForTheAccountThatOwnsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other accounts are made by root only";
    const uid_t self = ::geteuid();
    constexpr uid_t kFirst = 60001;
    const std::string prefix = "disk-1.live-";
    const auto hex = [](int i) {
        char text[18];
        std::snprintf(text, sizeof text, ".%016x", 0x10000 + i);
        return std::string(text);
    };
    using Files = std::vector<std::pair<std::string, uid_t>>;  // name after the prefix, owner
    const auto accounts = [&](int count) {  // a record of each of `count` accounts
        Files files;
        for (int i = 0; i < count; ++i)
            files.emplace_back(std::to_string(kFirst + i), kFirst + i);
        return files;
    };
    const auto ofOne = [&](uid_t account, uid_t owner, int count) {  // records named for `account`
        Files files;
        for (int i = 0; i < count; ++i)
            files.emplace_back(std::to_string(account) + hex(i), owner);
        return files;
    };
    const auto with = [](Files files, const Files& more) {
        files.insert(files.end(), more.begin(), more.end());
        return files;
    };
    const Files own{{std::to_string(self), self}};
    const struct {
        const char* what;
        Files files;
        platform::disk_files::RecordListingBounds bounds;
        std::size_t mostOthers;  // names of other accounts looked at, at most
        bool ownSeen;            // this user's record looked at
        bool bounded;
    } cases[] = {
        {"names read", accounts(30), {10, 256, 8}, 9, false, true},
        {"records of all accounts", with(accounts(12), own), {1 << 14, 4, 8}, 4, true, true},
        {"records of one account", ofOne(kFirst, kFirst, 12), {1 << 14, 256, 8}, 8, false, true},
        {"names of this user's made by another account", with(ofOne(self, kFirst, 40), own), {1 << 14, 256, 8}, 0,
         true, false},
        {"all within the bounds", with(accounts(8), own), {1 << 14, 256, 8}, 8, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = m_folder / "listing";
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (const auto& [name, owner] : c.files) {
            const fs::path file = folder / (prefix + name);
            TestFolder::Write(file, "");
            ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
        }
        std::set<std::string> seen;
        std::size_t others = 0;
        bool bounded = false;
        ASSERT_TRUE(platform::disk_files::ForEachRecordName(
            folder.string(), prefix,
            [&](int folderFd, const char* name, uid_t account) {
                struct stat st{};
                EXPECT_EQ(::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW), 0);
                EXPECT_EQ(st.st_uid, account) << name << " is another account's file than the one it names";
                seen.insert(name);
                others += account != self;
            },
            &bounded, c.bounds));
        EXPECT_LE(others, c.mostOthers);
        if (c.mostOthers > 0 && !c.bounded)
            EXPECT_EQ(others, c.mostOthers) << "records within the bounds were not looked at";
        EXPECT_EQ(seen.count(prefix + std::to_string(self)) == 1, c.ownSeen);
        EXPECT_EQ(bounded, c.bounded);
    }
}

// A person's live share counts for the others whatever names another account makes in
// the form of the person's records (thousands, each a record that reads as one, of the
// other account's): a third account's share takes only what the person's share leaves.
TEST_F(DiskRecordListingTest, NamesOfAnotherAccountInTheFormOfAPersonsRecordsPushNoneOfTheirsOut)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "acting as other accounts needs root and setpriv";
    fs::permissions(m_folder.Path(), fs::perms(0755));
    fs::create_directory(Ledgers());
    fs::permissions(Ledgers(), fs::perms(01777));
    auto person = Program({"take:800", "hold"}, -1, {}, 1000);
    ASSERT_EQ(Lines(*person, 3), (Strings{"bound 1000", "took 800 1", "holding"}));
    const std::string prefix = LedgerFile().string() + ".live-" + std::to_string(::geteuid());
    const std::string record =
        "disk-allowance-live 3\nallowance 1\nbound 1000\nkept 0\nmost 1000\nmeasure 1000 0\n";
    constexpr int kNames = 2000;
    ASSERT_EQ(AsOtherAccount([&] {
                  char name[4096];
                  for (int i = 0; i < kNames; ++i) {
                      std::snprintf(name, sizeof name, "%s.%016x", prefix.c_str(), 0x1000 + i);
                      const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
                      if (fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()))
                          return false;
                      ::close(fd);
                  }
                  return true;
              }),
              std::optional<bool>(true));
    constexpr int kThirdAccount = 65533;
    auto third = Program({"take:201", "take:200", "hold"}, kThirdAccount, {}, 1000);
    EXPECT_EQ(Lines(*third, 4), (Strings{"bound 1000", "took 201 0", "took 200 1", "holding"}))
        << "the person's share was not counted";
    auto second = Program({"take:1", "hold"}, -1, {}, 1000);
    EXPECT_EQ(Lines(*second, 3), (Strings{"bound 1000", "took 1 0", "holding"}))
        << "the person's own shares do not count together";
}
