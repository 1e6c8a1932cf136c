#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <thread>
#include <vector>

#include "hwp/sheetwell/tests/RecordingHwpControl.h"
#include "hwp/sheetwell/Sheetwell.h"
#include "hwp/sheetwell/SheetwellControl.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "hwp/install/HwpInstall.h"
#include "kits/docrender/DocRender.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

namespace {

// A private all-users data folder, so the settings store is the test's own, on a
// machine without LibreOffice: HWP is installed only where the store says so.
class Store {
public:
    Store()
    {
        setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1);
        setenv("VARSK_SOFFICE", "/nonexistent/soffice", 1);
    }
    ~Store()
    {
        unsetenv("VARSK_COMMON_APPDATA");
        unsetenv("VARSK_SOFFICE");
    }
    void Set(const std::wstring& key, const std::wstring& name, const std::wstring& value)
    {
        ASSERT_TRUE(RegistryKey::WriteString(RegistryHive::LocalMachine, key, name, value));
    }
    // An existing file at folder/relative.
    std::wstring MakeFile(const std::string& relative)
    {
        const fs::path file = m_folder / "programs" / relative;
        fs::create_directories(file.parent_path());
        TestFolder::Write(file, "MZ");
        return platform::FromUtf8(file.string());
    }
    std::wstring Folder() const { return platform::FromUtf8((m_folder / "programs").string()); }
    // HWP as found by the last probe.
    void InstallHwp()
    {
        MakeFile("HOffice9/Bin/hwp.exe");
        Set(L"SOFTWARE\\HNC\\Shared", L"Hnc Path90", Folder() + L"/");
    }

private:
    TestFolder m_folder;
};

QDialog* TheDialog(QWidget* owner)
{
    const auto dialogs = owner->findChildren<QDialog*>();
    return dialogs.size() == 1 ? dialogs.front() : nullptr;
}

class SheetwellExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheetwell::SetControlFactory([this] { return std::make_unique<RecordingHwpControl>(script); });
    }
    void TearDown() override
    {
        Sheetwell_Delete();
        sheetwell::SetControlFactory({});
    }
    ControlScript script;
    Store store;
    QWidget owner;
};

}  // namespace

// The export answers the HWP tools' one install check (hwp/install, whose tests go
// through each of its places), asked anew on every call.
TEST(SheetwellInstall, TheExportAnswersTheHwpToolsCheck)
{
    Store store;
    EXPECT_EQ(Sheetwell_IsInstalledHWP(), 0) << "empty store";
    store.InstallHwp();
    EXPECT_EQ(Sheetwell_IsInstalledHWP(), 1);
    fs::remove(platform::ToUtf8(store.Folder()) + "/HOffice9/Bin/hwp.exe");
    EXPECT_EQ(Sheetwell_IsInstalledHWP(), 0);
}

// The HWP control here is our LibreOffice one: with LibreOffice and its HWP filter
// installed (as on this system), a fresh profile has HWP, and the check writes nothing
// to the settings store.
TEST(SheetwellInstall, LibreOfficeWithItsHwpFilterAnswersOnAFreshProfile)
{
    TestFolder profile;
    setenv("VARSK_COMMON_APPDATA", (profile / "common").c_str(), 1);
    unsetenv("VARSK_SOFFICE");
    ControlScript script;
    sheetwell::SetControlFactory([&] { return std::make_unique<RecordingHwpControl>(script); });
    EXPECT_EQ(Sheetwell_IsInstalledHWP(), 1);
    QWidget owner;
    EXPECT_EQ(Sheetwell_Create(RECT{0, 0, 100, 100}, &owner), 1);
    Sheetwell_Delete();
    sheetwell::SetControlFactory({});
    EXPECT_FALSE(fs::exists(profile / "common"));
    unsetenv("VARSK_COMMON_APPDATA");
}

TEST_F(SheetwellExports, WithoutHwpNoDialogIsMadeAndEveryExportAnswersEmpty)
{
    EXPECT_EQ(Sheetwell_Create(RECT{0, 0, 100, 100}, &owner), 0);
    EXPECT_EQ(TheDialog(&owner), nullptr);
    EXPECT_EQ(Sheetwell_Open(L"/docs/a.hwp", 1), 0);
    EXPECT_EQ(Sheetwell_Save(), 0);
    EXPECT_EQ(Sheetwell_Close(), 0);
    EXPECT_EQ(Sheetwell_IsOpened(), 0);
    EXPECT_EQ(Sheetwell_GetFilePath(), nullptr);
    EXPECT_EQ(Sheetwell_GetDocType(), -1);
    EXPECT_EQ(Sheetwell_ToImage(L"/x.jpg"), 0);
    Sheetwell_ShowWindow(1);
    Sheetwell_MoveWindow(RECT{1, 2, 3, 4});
    Sheetwell_AddToolBar(0);
    Sheetwell_Delete();
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(SheetwellExports, TheDialogFollowsOpenSaveCloseAndDeleteWithTheDispatchCallsInOrder)
{
    store.InstallHwp();
    ASSERT_EQ(Sheetwell_Create(RECT{5, 5, 50, 50}, &owner), 1);
    EXPECT_EQ(Sheetwell_Create(RECT{5, 5, 50, 50}, &owner), 0) << "one dialog at a time";
    QDialog* dialog = TheDialog(&owner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible()) << "created hidden";
    EXPECT_EQ(dialog->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    ASSERT_NE(script.window, nullptr);
    EXPECT_EQ(script.window->objectName(), "HWP");
    EXPECT_TRUE(script.window->isVisibleTo(dialog));
    ASSERT_NE(script.check, nullptr);
    EXPECT_EQ(script.check(L"/any/file.hwp", 1, 0, 0), 1) << "no path is refused";

    Sheetwell_ShowWindow(1);
    EXPECT_FALSE(dialog->isVisible()) << "nothing to show before a document is open";

    // A refused open keeps path and type, shows nothing, and leaves nothing to save or close.
    script.open = false;
    EXPECT_EQ(Sheetwell_Open(L"/docs/broken.hwp", 1), 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Sheetwell_IsOpened(), 0);
    EXPECT_EQ(Sheetwell_GetDocType(), 1);
    EXPECT_STREQ(Sheetwell_GetFilePath(), L"/docs/broken.hwp");
    EXPECT_EQ(Sheetwell_Save(), 0);
    EXPECT_EQ(Sheetwell_Close(), 0);

    script.open = true;
    EXPECT_EQ(Sheetwell_Open(L"/docs/essay.hwp", 0), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Sheetwell_IsOpened(), 1);
    EXPECT_EQ(Sheetwell_GetDocType(), 0);
    EXPECT_STREQ(Sheetwell_GetFilePath(), L"/docs/essay.hwp");

    Sheetwell_MoveWindow(RECT{10, 20, 310, 220});
    EXPECT_EQ(dialog->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(script.window->geometry(), QRect(0, 0, 300, 200)) << "the control covers the client area";
    Sheetwell_ShowWindow(0);
    EXPECT_FALSE(dialog->isVisible());
    Sheetwell_ShowWindow(5);
    EXPECT_TRUE(dialog->isVisible());

    for (int kind : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        Sheetwell_AddToolBar(kind);
    EXPECT_EQ(Sheetwell_Save(), 1);
    script.save = false;
    EXPECT_EQ(Sheetwell_Save(), 0) << "the control's answer";
    EXPECT_EQ(Sheetwell_ToImage(L"/out.jpg"), 1);

    EXPECT_EQ(Sheetwell_Close(), 1);
    EXPECT_EQ(Sheetwell_IsOpened(), 0);
    EXPECT_EQ(Sheetwell_Close(), 0);
    EXPECT_EQ(Sheetwell_Save(), 0);
    Sheetwell_ShowWindow(1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Sheetwell_GetDocType(), 0) << "the type stays with the dialog";

    const std::vector<std::wstring> expected{
        L"76 FilePathCheckProc",
        L"37 1",
        L"26 /docs/broken.hwp [] []",
        L"26 /docs/essay.hwp [] []",
        L"36 -1 TOOLBAR_MENU",
        L"36 -1 TOOLBAR_STANDARD",
        L"36 -1 TOOLBAR_FORMAT",
        L"36 -1 TOOLBAR_IMAGE",
        L"36 -1 TOOLBAR_DRAW",
        L"36 -1 TOOLBAR_TABLE",
        L"36 -1 TOOLBAR_NUMBERBULLET",
        L"36 -1 TOOLBAR_HEADER_FOOTER",
        L"36 -1 TOOLBAR_MASTERPAGE",
        L"36 -1 TOOLBAR_NOTE",
        L"30 1",
        L"30 1",
        L"16 3",
    };
    EXPECT_EQ(script.calls, expected);

    Sheetwell_Delete();
    EXPECT_EQ(TheDialog(&owner), nullptr);
    EXPECT_EQ(Sheetwell_GetDocType(), -1);
    EXPECT_EQ(Sheetwell_GetFilePath(), nullptr);
    EXPECT_EQ(Sheetwell_ToImage(L"/out.jpg"), 0);
    EXPECT_EQ(Sheetwell_Create(RECT{}, &owner), 1) << "a new dialog after delete";
}

TEST_F(SheetwellExports, AControlThatCannotBeCreatedOrAnOwnerThatGoesLeavesNothingToCrashOn)
{
    store.InstallHwp();
    script.create = false;
    ASSERT_EQ(Sheetwell_Create(RECT{}, &owner), 1) << "the dialog exists without a control";
    EXPECT_EQ(Sheetwell_Open(L"/docs/a.hwp", 1), 0);
    EXPECT_EQ(Sheetwell_GetDocType(), 1);
    Sheetwell_AddToolBar(3);
    EXPECT_TRUE(script.calls.empty());
    Sheetwell_Delete();

    script.create = true;
    auto* host = new QWidget;
    ASSERT_EQ(Sheetwell_Create(RECT{}, host), 1);
    ASSERT_EQ(Sheetwell_Open(L"/docs/a.hwp", 1), 1);
    delete host;  // takes the dialog it owns with it
    EXPECT_EQ(Sheetwell_IsOpened(), 0);
    EXPECT_EQ(Sheetwell_GetDocType(), -1);
    Sheetwell_ShowWindow(1);
    Sheetwell_Delete();
    EXPECT_EQ(Sheetwell_Create(RECT{}, &owner), 1);
}

TEST_F(SheetwellExports, TheLibreOfficeControlOpensSavesAndClosesWhatLibreOfficeReads)
{
    sheetwell::SetControlFactory({});
    unsetenv("VARSK_SOFFICE");  // the installed LibreOffice, which is also the installed HWP
    TestFolder t;
    const fs::path essay = t / "essay.fodt";
    TestFolder::Write(essay, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>An essay</text:p></office:text></office:body></office:document>
)");
    TestFolder::Write(t / "broken.hwp", std::string("HWP Document File V3.00 \x1a\x01\x02 broken\0\0", 36));
    const auto before = fs::file_size(essay);
    fs::create_directories(t / "temp");
    setenv("VARSK_TEMP", (t / "temp").c_str(), 1);

    ASSERT_EQ(Sheetwell_Create(RECT{}, &owner), 1);
    Sheetwell_AddToolBar(1);
    const std::wstring path = platform::FromUtf8(essay.string());
    ASSERT_EQ(Sheetwell_Open(path.c_str(), 0), 1);
    // LibreOffice reads the document with the profile's settings that follow no link of
    // it and run none of its macros.
    std::string settings;
    for (const auto& entry : fs::directory_iterator(t / "temp"))
        if (entry.path().filename().string().rfind("sheetwell-", 0) == 0)
            settings += TestFolder::Read(entry.path() / "profile" / "user" / "registrymodifications.xcu");
    for (const char* set : {R"(oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true<)",
                            R"(oor:name="DisableMacrosExecution" oor:op="fuse"><value>true<)",
                            R"(oor:name="MacroSecurityLevel" oor:op="fuse"><value>3<)"})
        EXPECT_NE(settings.find(set), std::string::npos) << set;
    EXPECT_EQ(Sheetwell_Save(), 1);
    const std::string saved = TestFolder::Read(essay);
    EXPECT_GT(saved.size(), before) << "LibreOffice wrote the document back in full";
    EXPECT_NE(saved.find("An essay"), std::string::npos);
    EXPECT_NE(saved.find("office:styles"), std::string::npos);
    EXPECT_EQ(Sheetwell_Close(), 1);

    const std::wstring broken = platform::FromUtf8((t / "broken.hwp").string());
    EXPECT_EQ(Sheetwell_Open(broken.c_str(), 1), 0);
    EXPECT_EQ(Sheetwell_Open(L"/no/such/file.hwp", 1), 0);
    EXPECT_EQ(Sheetwell_Open(L"/tmp/with\ttab.hwp", 1), 0);
    Sheetwell_Delete();
    unsetenv("VARSK_TEMP");
}
// LibreOffice runs in a box that holds no display's socket: it shows a person at a
// display nothing, with a user-interface plug-in or without ("nogui"), so it is no HWP
// program there and the writing board takes its paper. Without a display the control
// works headless.
TEST_F(SheetwellExports, AtADisplayOnlyALibreOfficeWithWindowsMakesTheControl)
{
    sheetwell::SetControlFactory({});
    TestFolder office;
    const fs::path soffice = office / "soffice";
    TestFolder::Write(soffice, "#!/bin/sh\n");
    fs::permissions(soffice, fs::perms::owner_all);
    TestFolder::Write(office / hwp::kHwpFilterLibrary, "");  // its HWP import filter
    setenv("VARSK_SOFFICE", soffice.c_str(), 1);
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    const struct {
        const char* display;
        bool plugin;
        int created;
    } cases[] = {{":9", false, 0}, {":9", true, 0}, {nullptr, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "no display") + (c.plugin ? ", plug-in" : ""));
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        fs::remove(office / "libvclplug_genlo.so");
        if (c.plugin)
            TestFolder::Write(office / "libvclplug_genlo.so", "");
        EXPECT_EQ(Sheetwell_IsInstalledHWP(), c.created);
        EXPECT_EQ(Sheetwell_Create(RECT{}, &owner), c.created);
        Sheetwell_Delete();
    }
    if (savedDisplay.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    unsetenv("VARSK_SOFFICE");
}

// Not a test of its own: the program a test below starts and kills. With
// SHEETWELL_HOLD naming a document it opens it with the LibreOffice control, says
// "open" and waits to be killed.
TEST(SheetwellOfficeHolder, OpensTheDocumentAndWaits)
{
    const char* document = std::getenv("SHEETWELL_HOLD");
    if (!document)
        GTEST_SKIP() << "started by TheHwpToolsOfficeEndsWithItsCallerKilled only";
    sheetwell::SetControlFactory({});
    QWidget owner;
    ASSERT_EQ(Sheetwell_Create(RECT{}, &owner), 1);
    const std::wstring path = platform::FromUtf8(document);
    ASSERT_EQ(Sheetwell_Open(path.c_str(), 0), 1);
    std::printf("open\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The processes whose command lines name something in `folder` (LibreOffice and its
// helper name their run's folder, the box names it too).
std::vector<int> ProcessesNaming(const fs::path& folder)
{
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string line;
        char chunk[4096];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
            line.append(chunk, static_cast<std::size_t>(got));
        ::close(fd);
        if (line.find(folder.string()) != std::string::npos)
            found.push_back(std::atoi(name.c_str()));
    }
    return found;
}

// The HWP tool's LibreOffice, its helper and its box end with the process that drives
// them when that process is killed (SIGKILL: nothing of it runs to end them), within
// a few seconds; the folder they left (the document's copy) goes at the next start of an
// office of the account.
TEST(SheetwellOffice, TheHwpToolsOfficeEndsWithItsCallerKilled)
{
    TestFolder t;
    const fs::path essay = t / "essay.fodt";
    TestFolder::Write(essay, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>An essay</text:p></office:text></office:body></office:document>
)");
    const fs::path temp = t / "temp";
    fs::create_directories(temp);
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SHEETWELL_HOLD", QString::fromStdString(essay.string()));
    environment.insert("VARSK_TEMP", QString::fromStdString(temp.string()));
    environment.remove("VARSK_SOFFICE");
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SheetwellOfficeHolder.*"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    QByteArray said;
    while (!said.contains("open\n") && holder.waitForReadyRead(120000))
        said += holder.readAllStandardOutput();
    ASSERT_TRUE(said.contains("open\n")) << said.toStdString();
    ASSERT_GE(ProcessesNaming(temp).size(), 3u) << "the box, its helper and LibreOffice run";
    ASSERT_EQ(::kill(static_cast<pid_t>(holder.processId()), SIGKILL), 0);
    holder.waitForFinished(10000);
    for (int i = 0; i < 250 && !ProcessesNaming(temp).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<int> left = ProcessesNaming(temp);
    EXPECT_TRUE(left.empty()) << "the office outlived its killed caller";
    for (const int pid : left)
        ::kill(pid, SIGKILL);
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp))
        ++folders;
    EXPECT_EQ(folders, 1u) << "the killed office's folder";
    setenv("VARSK_TEMP", temp.c_str(), 1);
    docrender::ClearLeftOfficeRuns();
    unsetenv("VARSK_TEMP");
    EXPECT_TRUE(fs::is_empty(temp)) << "what the killed office left stays";
}
