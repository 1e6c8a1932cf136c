#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "platform/NamedMutex.h"
#include "testing/TestFolder.h"

using platform::NamedMutex;

TEST(NamedMutex, ExistsWhileHeldAndGoesWithItsHolder)
{
    TestFolder folder;
    setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
    EXPECT_FALSE(platform::NamedMutexExists("_velquor_zepha_no_1"));
    {
        NamedMutex held;
        bool existed = true;
        ASSERT_TRUE(held.Create("_velquor_zepha_no_1", existed));
        EXPECT_FALSE(existed);
        EXPECT_TRUE(held.Owned());
        // A second creator (another open of the lock) finds it, owns nothing.
        NamedMutex second;
        ASSERT_TRUE(second.Create("_velquor_zepha_no_1", existed));
        EXPECT_TRUE(existed);
        EXPECT_FALSE(second.Owned());
        EXPECT_TRUE(platform::NamedMutexExists("_velquor_zepha_no_1"));
        EXPECT_FALSE(platform::NamedMutexExists("_other_lock"));
    }
    EXPECT_FALSE(platform::NamedMutexExists("_velquor_zepha_no_1"));

    // The folder is private to the user; names are one plain file name.
    struct stat st {};
    ASSERT_EQ(stat((folder / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    NamedMutex bad;
    bool existed = false;
    EXPECT_FALSE(bad.Create("../escape", existed));
    EXPECT_FALSE(bad.Create("", existed));
    unsetenv("VARSK_RUNTIME_DIR");
}
