#include "platform/tests/DiskAllowanceFixture.h"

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
    const std::string record = "disk-allowance-live 2\nbound 1000\nkept 0\nmost 1062\nmeasure 1000 0\nshare 0 1\n";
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
