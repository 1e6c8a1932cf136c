// Where the HWP word processor is: the twelve places of the settings store, then
// LibreOffice with its HWP filter, over a private settings store and programs made by
// the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "hwp/install/HwpInstall.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

namespace {

// A private settings store and programs folder; LibreOffice is whatever `office` names.
class Machine {
public:
    explicit Machine(const std::string& office = "/nonexistent/soffice")
    {
        setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1);
        setenv("VARSK_SOFFICE", office.c_str(), 1);
    }
    ~Machine()
    {
        unsetenv("VARSK_COMMON_APPDATA");
        unsetenv("VARSK_SOFFICE");
    }
    void Set(const std::wstring& key, const std::wstring& name, const std::wstring& value)
    {
        ASSERT_TRUE(RegistryKey::WriteString(RegistryHive::LocalMachine, key, name, value));
    }
    fs::path MakeFile(const std::string& relative, bool runnable = false)
    {
        const fs::path file = m_folder / "programs" / relative;
        fs::create_directories(file.parent_path());
        TestFolder::Write(file, "#!/bin/sh\n");
        if (runnable)
            fs::permissions(file, fs::perms::owner_all);
        return file;
    }
    std::wstring Folder() const { return platform::FromUtf8((m_folder / "programs").string()); }
    fs::path Common() const { return m_folder / "common"; }

private:
    TestFolder m_folder;
};

std::wstring Found()
{
    std::wstring program;
    return hwp::FindHwpInstall(program) ? program : L"-";
}

}  // namespace

TEST(HwpInstall, EachPlaceOfTheSettingsStoreFindsTheProgramItNames)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
        std::string file;   // where the program is put, below the programs folder
        std::wstring data;  // the value's data after the programs folder
    } cases[] = {
        {L"SOFTWARE\\HNC\\Shared", L"HNC Path", "Hwp/hwp.exe", L""},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_normal", L"FilePath", "a/hwp.exe", L"/a/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_office", L"FilePath", "b/hwp.exe", L"/b/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_pdf", L"FilePath", "c/hwp.exe", L"/c/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_normal", L"FilePath", "d/hwp.exe", L"/d/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_office", L"FilePath", "e/hwp.exe", L"/e/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_pdf", L"FilePath", "f/hwp.exe", L"/f/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2007", L"FilePath", "g/hwp.exe", L"/g/hwp.exe"},
        {L"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp2004", L"Path", "hwp.exe", L"/"},
        {L"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp80", L"Path", "Hwp80/hwp.exe", L"/"},
        {L"SOFTWARE\\HNC\\Shared", L"Hnc Path80", "Hwp80/hwp.exe", L"/"},
        {L"SOFTWARE\\HNC\\Shared", L"Hnc Path90", "HOffice9/Bin/hwp.exe", L"/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.key) + " " + platform::ToUtf8(c.value));
        Machine machine;
        EXPECT_EQ(Found(), L"-") << "empty store";
        machine.Set(c.key, c.value, machine.Folder() + c.data);
        EXPECT_EQ(Found(), L"-") << "the value points at no file yet";
        const fs::path program = machine.MakeFile(c.file);
        EXPECT_EQ(Found(), platform::FromUtf8(program.string()));
        fs::remove(program);
        EXPECT_FALSE(hwp::IsHwpInstalled()) << "asked anew on every call";
    }

    // Places that name nothing do not stop the search; a missing value names nothing,
    // and one of 128 characters or more does not fit the reader's buffer.
    Machine machine;
    machine.Set(L"SOFTWARE\\HNC\\Shared", L"HNC Path", L"/nowhere");
    machine.Set(L"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp2004", L"Other", L"/");
    const std::string deep(100, 'x');
    machine.MakeFile(deep + "/Hwp80/hwp.exe");
    const std::wstring longData = machine.Folder() + L"/" + platform::FromUtf8(deep) + L"/";
    ASSERT_GT(longData.size(), 127u);
    machine.Set(L"SOFTWARE\\HNC\\Shared", L"Hnc Path80", longData);
    EXPECT_EQ(Found(), L"-");
    const fs::path program = machine.MakeFile("HOffice9/Bin/hwp.exe");
    machine.Set(L"SOFTWARE\\HNC\\Shared", L"Hnc Path90", machine.Folder() + L"/");
    EXPECT_EQ(Found(), platform::FromUtf8(program.string()));
}

// LibreOffice counts only with its HWP filter beside its real program, and the check
// writes nothing.
TEST(HwpInstall, LibreOfficeWithItsHwpFilterIsTheInstalledHwp)
{
    TestFolder office;
    const fs::path program = office / "lib" / "program" / "soffice";
    fs::create_directories(program.parent_path());
    TestFolder::Write(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(office / "bin");
    fs::create_symlink(program, office / "bin" / "soffice");

    Machine machine((office / "bin" / "soffice").string());
    EXPECT_EQ(Found(), L"-") << "no filter";
    TestFolder::Write(program.parent_path() / hwp::kHwpFilterLibrary, "");
    EXPECT_EQ(Found(), platform::FromUtf8((office / "bin" / "soffice").string()));
    EXPECT_FALSE(fs::exists(machine.Common())) << "nothing is written to the settings store";

    // A program that cannot be run is no LibreOffice; the store comes first.
    fs::permissions(program, fs::perms::owner_read);
    EXPECT_EQ(Found(), L"-");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path hwpProgram = machine.MakeFile("Hwp/hwp.exe");
    machine.Set(L"SOFTWARE\\HNC\\Shared", L"HNC Path", machine.Folder());
    EXPECT_EQ(Found(), platform::FromUtf8(hwpProgram.string()));
}

// On this system LibreOffice and its filter are installed (libreoffice-writer-nogui).
TEST(HwpInstall, TheInstalledLibreOfficeIsFoundOnAFreshProfile)
{
    TestFolder profile;
    setenv("VARSK_COMMON_APPDATA", (profile / "common").c_str(), 1);
    unsetenv("VARSK_SOFFICE");
    std::wstring program;
    EXPECT_TRUE(hwp::FindHwpInstall(program));
    EXPECT_EQ(fs::path(platform::ToUtf8(program)).filename(), "soffice");
    EXPECT_FALSE(fs::exists(profile / "common"));
    unsetenv("VARSK_COMMON_APPDATA");
}
