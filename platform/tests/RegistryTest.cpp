#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

using namespace platform;

TEST(Registry, HivesAreIniFilesInTheirSpecialFoldersWithKeysAsSections)
{
    TestFolder t;
    setenv("VARSK_COMMON_APPDATA", (t / "common").c_str(), 1);
    setenv("VARSK_LOCAL_APPDATA", (t / "local").c_str(), 1);
    EXPECT_EQ(RegistryFile(RegistryHive::LocalMachine), FromUtf8((t / "common/registry/HKEY_LOCAL_MACHINE.ini").string()));
    EXPECT_EQ(RegistryFile(RegistryHive::CurrentUser), FromUtf8((t / "local/registry/HKEY_CURRENT_USER.ini").string()));

    EXPECT_FALSE(RegistryKey::Open(RegistryHive::LocalMachine, L"SOFTWARE\\HNC\\Shared")) << "no store yet";
    ASSERT_TRUE(RegistryKey::WriteString(RegistryHive::LocalMachine, L"SOFTWARE\\HNC\\Shared", L"Hnc Path90", L"/opt/hnc/"));
    const auto key = RegistryKey::Open(RegistryHive::LocalMachine, L"software\\hnc\\SHARED");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString(L"HNC PATH90"), L"/opt/hnc/");
    EXPECT_FALSE(key->ReadString(L"HNC Path"));
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::LocalMachine, L"SOFTWARE\\HNC")) << "a parent is not a key of its own";
    EXPECT_FALSE(RegistryKey::Open(RegistryHive::CurrentUser, L"SOFTWARE\\HNC\\Shared")) << "hives are apart";
    EXPECT_FALSE(RegistryKey::WriteString(RegistryHive::LocalMachine, L"", L"x", L"y"));
    unsetenv("VARSK_COMMON_APPDATA");
    unsetenv("VARSK_LOCAL_APPDATA");
}
