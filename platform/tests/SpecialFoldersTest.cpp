#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/SpecialFolders.h"

using platform::Folder;
using platform::SpecialFolder;

TEST(SpecialFolders, EnvironmentOverridesEachFolder)
{
    struct { const char* var; Folder folder; } cases[] = {
        {"VARSK_LOCAL_APPDATA", Folder::LocalAppData}, {"VARSK_DOCUMENTS", Folder::Documents},
        {"VARSK_COMMON_APPDATA", Folder::CommonAppData}, {"VARSK_TEMP", Folder::Temp},
        {"VARSK_PROGRAM_DIR", Folder::Program}, {"VARSK_PROGRAM_FILES", Folder::ProgramFiles},
    };
    for (const auto& c : cases) {
        const char* old = std::getenv(c.var);
        const std::string saved = old ? old : "";
        setenv(c.var, "/tmp/override/", 1);
        EXPECT_EQ(SpecialFolder(c.folder), "/tmp/override") << c.var;
        if (old) setenv(c.var, saved.c_str(), 1); else unsetenv(c.var);
    }
}

TEST(SpecialFolders, ProgramFolderIsTheExecutablesFolder)
{
    unsetenv("VARSK_PROGRAM_DIR");
    EXPECT_FALSE(SpecialFolder(Folder::Program).empty());
    EXPECT_EQ(SpecialFolder(Folder::Program), platform::ProgramFolder());
}
