// The update workflow without a window: a host of its own runs the step timers at once,
// takes the workers' callbacks, records the status texts and answers the boxes; the
// servers are the update test server and a local HTTP server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "freshet/MoveJournal.h"
#include "freshet/StringTable.h"
#include "freshet/UpdateWorkflow.h"
#include "freshet/tests/FreshetFixture.h"
#include "freshet/tests/UpdatePeers.h"
#include "platform/Locale.h"
#include "platform/ui/ModalService.h"
#include "testing/HttpServer.h"

namespace {

struct Asked {
    std::wstring text;
    UINT style;
};

class RecordingHost : public IUpdateWorkflowHost {
public:
    void ShowStatus(UINT id) override { statuses.push_back(id); }
    void SetBarRange(int, int) override {}
    void SetBarValue(int, int) override {}
    void SetStepTimer(int id, int) override
    {
        std::erase(m_steps, id);
        m_steps.push_back(id);
    }
    int Ask(const std::wstring& text, UINT style, const std::wstring&) override
    {
        asked.push_back({text, style});
        return answer;
    }
    bool AskCredentials(HWND, long, const std::wstring&, std::wstring&, std::wstring&, std::function<bool()>) override
    {
        return false;
    }
    void Post(std::function<void()> call) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_posted.push_back(std::move(call));
        }
        m_wake.notify_one();
    }
    HWND Owner() override { return {}; }
    void EndRun() override
    {
        ended = true;
        m_steps.clear();
    }

    // Runs the workflow's steps (each as soon as it is set) and the workers' callbacks
    // in arrival order until the run ends; false when it has not ended in `limit`.
    bool RunToEnd(CUpdateWorkflow& workflow, std::chrono::seconds limit,
                  std::optional<DamagedInstall> gate = std::nullopt)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        workflow.Start(gate);
        while (!ended) {
            std::unique_lock lock(m_mutex);
            if (m_posted.empty() && !m_steps.empty()) {
                lock.unlock();
                const int step = m_steps.front();
                m_steps.pop_front();
                if (beforeStep)
                    beforeStep(step);
                workflow.OnStep(step);
                continue;
            }
            if (!m_wake.wait_until(lock, deadline, [this] { return !m_posted.empty(); }))
                return false;
            auto call = std::move(m_posted.front());
            m_posted.pop_front();
            lock.unlock();
            call();
        }
        return true;
    }

    // Called with each step just before it runs.
    std::function<void(int)> beforeStep;
    std::vector<UINT> statuses;
    std::vector<Asked> asked;
    int answer = IDCANCEL;
    bool ended = false;

private:
    std::deque<int> m_steps;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
};

}  // namespace

class WorkflowRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetThreadUILanguage(0x0409);
        ASSERT_TRUE(web.Running()) << web.Error();
        server.Control("company ACME 10.1.2.3 1.0");
        FreshetInstall::Fill(param, server.LookupPort(), server.UpgradePort(), web.Port());
    }
    void TearDown() override { platform::SetThreadUILanguage(0); }

    FreshetInstall install;
    peers::UpdateServer server{install.folder.Path()};
    HttpServer web;
    CParam param;
};

TEST_F(WorkflowRun, UpToDateProductEndsQuietlyWithoutAWindow)
{
    install.InstallProduct();
    server.Control("patch -");
    RecordingHost host;
    CUpdateWorkflow workflow(&param, UpdateRun::JustUpdate, L"CVarskJustUpdaterDlg", host);
    ASSERT_TRUE(host.RunToEnd(workflow, std::chrono::seconds(30)));
    EXPECT_EQ(host.statuses, (std::vector<UINT>{201, 203, 209}));
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(workflow.FailureCode(), L"");
    EXPECT_EQ(server.Count(2001), 1);
    EXPECT_EQ(server.Count(2002), 1);
    EXPECT_TRUE(install.ProductArgs(300).empty()) << "the quiet finish starts no product";
}

TEST_F(WorkflowRun, FailuresAskString210WithTheirCode)
{
    const int closed = peers::FreePort();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        UpdateRun run;
        std::wstring text;
    } cases[] = {
        {"lookup server down", [&] { param.SetMSPort(static_cast<WORD>(closed)); }, UpdateRun::Update,
         FreshetString(210) + L"\n (2)\nthe classroom lookup server 127.0.0.1:" + std::to_wstring(closed) +
             L" did not answer"},
        {"upgrade server down, not installed", [&] { param.SetUpPort(static_cast<WORD>(closed)); },
         UpdateRun::Update,
         FreshetString(210) + L"\n (5)\nthe update server 127.0.0.1:" + std::to_wstring(closed) + L" did not answer"},
        {"no installer, setup", [&] { server.Control("setup -"); }, UpdateRun::Setup,
         FreshetString(210) + L" (4)\nthe product is not installed (" + (install.InstallDir() / "product").wstring() +
             L" is not there), and the update server 127.0.0.1:" + std::to_wstring(server.UpgradePort()) +
             L" offers no installation of Prod"},
    };
    for (const Case& c : cases) {
        server.Clear();
        server.Control("company ACME 10.1.2.3 1.0");
        FreshetInstall::Fill(param, server.LookupPort(), server.UpgradePort(), web.Port());
        c.arrange();
        RecordingHost host;
        CUpdateWorkflow workflow(&param, c.run, L"CVarskUpdaterDlg", host);
        ASSERT_TRUE(host.RunToEnd(workflow, std::chrono::seconds(30))) << c.what;
        ASSERT_EQ(host.asked.size(), 1u) << c.what;
        EXPECT_EQ(host.asked[0].text, c.text) << c.what;
        EXPECT_EQ(host.asked[0].style & MB_TYPEMASK, MB_OK) << c.what;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << c.what;
    }
}

// A run that waits for the install gate first (it was asked for while an update of the
// install was under way). Over a damaged install a setup run asks: Yes makes it an update
// run, No ends it before any server is asked. An update still under way past the bound
// ends the run with string 223, and nothing is asked of a server.
TEST_F(WorkflowRun, ARunThatWaitsForTheGateFirst)
{
    install.InstallProduct();
    server.Control("patch -");
    const fs::path journal = install.InstallDir() / CMoveJournal::kFileName;
    const auto startsWith = [](const std::wstring& text, UINT id) { return text.rfind(FreshetString(id), 0) == 0; };
    const auto connections = [&] { return std::stoi(server.Control("connections")); };
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "a damaged install, updated" : "a damaged install, not updated");
        TestFolder::Write(journal, std::string(CMoveJournal::kHeader) +
                                       "\nR 7:product 12:product.gone 12:product.temp 5:1.1.1\n");
        const int before = connections();
        RecordingHost host;
        host.answer = answer;
        CUpdateWorkflow workflow(&param, UpdateRun::Setup, L"CVarskSetupDlg", host);
        ASSERT_TRUE(host.RunToEnd(workflow, std::chrono::seconds(30), DamagedInstall::Ask));
        ASSERT_FALSE(host.asked.empty());
        EXPECT_TRUE(startsWith(host.asked[0].text, 221));
        if (answer == IDYES) {
            EXPECT_TRUE(workflow.IsUpdateFamily());
            ASSERT_GE(host.statuses.size(), 2u);
            EXPECT_EQ(host.statuses[0], 202u) << "the setup's first status, while the gate is asked";
            EXPECT_EQ(host.statuses[1], 201u) << "the update's first status";
            EXPECT_EQ(server.Count(2004), 0) << "no setup query";
            EXPECT_GT(connections(), before);
        } else {
            EXPECT_FALSE(workflow.IsUpdateFamily());
            EXPECT_EQ(host.statuses, (std::vector<UINT>{202}));
            EXPECT_EQ(host.asked.size(), 1u);
            EXPECT_EQ(connections(), before);
        }
        EXPECT_TRUE(install.ProductArgs(300).empty()) << "the product started over a damaged install";
        fs::remove(journal);
    }
    {
        SCOPED_TRACE("an update under way past the bound");
        FreshetTiming timing = GetFreshetTiming();
        timing.updateWaitMs = 300;
        SetFreshetTiming(timing);
        CMoveJournal other(install.InstallDir().string());
        ASSERT_EQ(other.TakeLock(0), CMoveJournal::Lock::Held);
        const int before = connections();
        RecordingHost host;
        CUpdateWorkflow workflow(&param, UpdateRun::Update, L"CVarskUpdaterDlg", host);
        ASSERT_TRUE(host.RunToEnd(workflow, std::chrono::seconds(30), DamagedInstall::GoForward));
        EXPECT_EQ(host.statuses, (std::vector<UINT>{201, 230}));
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_TRUE(startsWith(host.asked[0].text, 223));
        EXPECT_EQ(connections(), before);
    }
}

// An archive put in the place of the download once it has its full size (another archive
// of the same size renamed over it between the download's end and its unpack) is not the
// bytes the download received: it is refused, the box says so, nothing of it is installed
// and the product does not start.
TEST_F(WorkflowRun, AnArchiveSwappedAtItsFullSizeIsRefusedAndNothingOfItIsInstalled)
{
    install.InstallProduct();
    fs::create_directories(install.InstallDir() / "bin");
    TestFolder::Write(install.InstallDir() / "bin" / "app.so", "old app");
    server.Control("patch /pkg/update.zip");
    const auto update = [](const std::string& app) {
        return std::vector<ziptest::ZipEntry>{
            {"master_7.xml", FreshetInstall::ListXml("2.0", {{"master_7.xml", "config"}})},
            {"Prod.xml", FreshetInstall::ListXml("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}})},
            {"app.so", app}};
    };
    ziptest::MakeZip(web.Root() / "pkg" / "update.zip", update("new app"));
    const fs::path swapped = install.folder / "swapped.zip";
    ziptest::MakeZip(swapped, update("bad app"));
    ASSERT_EQ(fs::file_size(swapped), fs::file_size(web.Root() / "pkg" / "update.zip"));
    // The second stage that would install what was unpacked.
    CUpdateWorkflow::SetSecondStageProgram((FreshetInstall::BinDir() / "Freshet").wstring());
    const fs::path downloaded = install.DownloadFolder() / "updatefile.zip";
    bool swappedIn = false;
    RecordingHost host;
    host.beforeStep = [&](int step) {
        // Step 103 unpacks the download that has just ended.
        if (step == 103 && !swappedIn && fs::exists(downloaded)) {
            fs::rename(swapped, downloaded);
            swappedIn = true;
        }
    };
    const auto installed = Snapshot(install.InstallDir());
    CUpdateWorkflow workflow(&param, UpdateRun::Update, L"CVarskUpdaterDlg", host);
    ASSERT_TRUE(host.RunToEnd(workflow, std::chrono::seconds(60)));
    CUpdateWorkflow::SetSecondStageProgram({});
    ASSERT_TRUE(swappedIn) << "the download was never there to swap";
    EXPECT_EQ(workflow.FailureCode(), L" (9)");
    ASSERT_EQ(host.asked.size(), 1u);
    const std::string said = platform::ToUtf8(host.asked[0].text);
    EXPECT_NE(said.find("the downloaded archive " + downloaded.string() +
                        " is refused, nothing of it is installed: it is not the archive the update downloaded"),
              std::string::npos)
        << said;
    EXPECT_EQ(Snapshot(install.InstallDir()), installed) << "the install changed";
    EXPECT_TRUE(install.ProductArgs(300).empty()) << "the product started";
}

// The same for a setup's installer: one of the same size renamed over the download before
// it runs does not run, nor does the download; the box says why.
TEST_F(WorkflowRun, AnInstallerSwappedAtItsFullSizeDoesNotRun)
{
    const auto installer = [&](const std::string& mark) {
        return "#!/bin/sh\necho ran > '" + (install.folder / mark).string() + "'\n";
    };
    fs::create_directories(web.Root() / "pkg");
    TestFolder::Write(web.Root() / "pkg" / "setup.exe", installer("honest"));
    server.Control("setup /pkg/setup.exe");
    server.Control("patch -");
    const fs::path swapped = install.folder / "swapped.exe";
    TestFolder::Write(swapped, installer("planted"));
    fs::permissions(swapped, fs::perms(0755));
    const fs::path downloaded = install.DownloadFolder() / "setup.exe";
    bool swappedIn = false;
    RecordingHost host;
    host.beforeStep = [&](int step) {
        if (step == 103 && !swappedIn && fs::exists(downloaded)) {
            fs::rename(swapped, downloaded);
            swappedIn = true;
        }
    };
    CUpdateWorkflow workflow(&param, UpdateRun::Setup, L"CVarskSetupDlg", host);
    ASSERT_TRUE(host.RunToEnd(workflow, std::chrono::seconds(60)));
    ASSERT_TRUE(swappedIn) << "the download was never there to swap";
    EXPECT_FALSE(fs::exists(install.folder / "planted")) << "the planted installer ran";
    EXPECT_FALSE(fs::exists(install.folder / "honest")) << "a file other than the download ran as it";
    ASSERT_EQ(host.asked.size(), 1u);
    const std::string said = platform::ToUtf8(host.asked[0].text);
    EXPECT_NE(said.find("the downloaded program " + downloaded.string() +
                        " is not run: it is not the file the download received"),
              std::string::npos)
        << said;
    EXPECT_TRUE(install.ProductArgs(300).empty()) << "the product started";
}
