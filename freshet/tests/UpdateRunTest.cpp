// Whole update runs of the Freshet program, as a web page starts them, against the
// update test server and a local web server that hands out the archive. An archive
// that cannot be installed as its lists say must end in the failure box without its
// lists' versions recorded, so that the next run tries again; an archive that can puts
// every file its lists name in place.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>

#include "freshet/Base64.h"
#include "freshet/InstallNotice.h"
#include "freshet/MoveJournal.h"
#include "freshet/StringTable.h"
#include "platform/Format.h"
#include "freshet/tests/FreshetFixture.h"
#include "freshet/tests/ScreenReader.h"
#include "freshet/tests/UpdatePeers.h"
#include "freshet/tests/ZipFixture.h"
#include "freshet/XmlFileList.h"
#include "platform/ProgramLaunch.h"
#include "testing/HttpServer.h"
#include "testing/OtherAccount.h"
#include "testing/PollUntil.h"
#include "testing/XvfbServer.h"
// Last: Xlib's macros (None, Bool, Status).
#include "testing/XTestInput.h"

namespace {

using ziptest::MakeZip;

std::string Ms(std::int64_t seconds) { return std::to_string(seconds * 1000 + 123); }

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The second stage alone, as the first stage starts it, on the update `entries` unpacked
// beside `archive` where the first stage puts it, cut short once app.so is replaced.
void RunSecondStageCutAfterApp(const fs::path& archive, const std::vector<ziptest::ZipEntry>& entries,
                               const fs::path& installDir, const fs::path& log)
{
    MakeZip(archive, entries);
    fs::create_directories(archive.parent_path() / "updatefile");
    for (const ziptest::ZipEntry& e : entries)
        TestFolder::Write(archive.parent_path() / "updatefile" / e.name, e.data);
    ::setenv("VARSK_FRESHET_STOP_AFTER_STEP", "5", 1);
    RunFreshet({"/CopyFile", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP", installDir.string()},
               log);
    ::unsetenv("VARSK_FRESHET_STOP_AFTER_STEP");
}


}  // namespace

class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(web.Running()) << web.Error();
        server.Control("company ACME 10.1.2.3 1.0");
        server.Control("patch /pkg/update.zip");
        InstallOldVersion();
        TestFolder::Write(install.ProgramDir() / "freshet_hosts.txt", "127.0.0.1\n");
    }

    // The product at versions 1.0 and 4.0 with its old bin/app.so.
    void InstallOldVersion()
    {
        install.InstallProduct("1.0", "4.0");
        fs::create_directories(install.InstallDir() / "bin");
        TestFolder::Write(install.InstallDir() / "bin" / "app.so", "old app");
    }

    // The update request of a web page for the installed product.
    std::string UpdateUri(int runType = 0, int lookupPort = 0, const std::string& code = "ACME",
                          const std::string& group = "Varsk") const
    {
        const std::int64_t now = NowSeconds();
        const std::string payload =
            "LID=18&PID=Prod&PTP=7&CAP=Demo&GRP=" + group + "&FNM=product&DIP=127.0.0.1&MSP=" +
            std::to_string(lookupPort ? lookupPort : server.LookupPort()) + "&UIP=127.0.0.1&UPP=" +
            std::to_string(server.UpgradePort()) +
            "&WSP=" + std::to_string(web.Port()) + "&DID=" + code + "&UID=Kim&ALS=Kim Min&VER=1.0.2.9&LAT=" + Ms(now) +
            "&SAT=" + Ms(now) + "&RTP=" + std::to_string(runType);
        return "lumoraplus://run?" + Base64Coder::EncodeText(payload);
    }

    // Runs the program with the update request; its log.
    std::string RunUpdate()
    {
        fs::remove(install.ArgsFile());
        const fs::path log = install.folder / "freshet.log";
        EXPECT_EQ(RunFreshet({UpdateUri()}, log, 120000), 0);
        return TestFolder::Read(log);
    }

    // Runs the program with `args` (and `env` added) at a private X server; each box of
    // `boxes` in turn is read as a screen reader reads it (its label's whole text, in
    // `read`), `shown` is called while it stands, and it is answered as a person answers
    // it: a click on its button of that caption. The log.
    struct Box {
        std::string text;
        std::string button;
        std::function<void()> shown = {};
    };
    std::string AnswerBoxes(const std::vector<std::string>& args, const std::vector<Box>& boxes,
                            std::vector<std::string>& read, const std::vector<std::string>& env = {})
    {
        read.clear();
        XvfbServer xvfb(1024, 768);
        EXPECT_TRUE(xvfb.Running());
        XTestInput person(xvfb.Display());
        EXPECT_TRUE(person.Connected());
        ScreenReader reader(install.folder / ("reader-" + std::to_string(++m_readers)));
        ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const auto& [name, value] : reader.Env())
            ::setenv(name.c_str(), value.c_str(), 1);
        const fs::path log = install.folder / "freshet.log";
        auto launched = std::async(std::launch::async, [&] { return RunFreshet(args, log, 120000, env); });
        for (const Box& box : boxes) {
            // A box's text starts with its string; the whole of it is what the person reads.
            const std::optional<ScreenReader::Item> label =
                reader.WaitFor("label", box.text.substr(0, box.text.find('\n')), std::chrono::seconds(60));
            if (!label) {
                ADD_FAILURE() << "not shown: " << box.text << "\n" << TestFolder::Read(log);
                break;
            }
            read.push_back(label->name);
            if (box.shown)
                box.shown();
            const std::optional<ScreenReader::Item> button =
                reader.WaitFor("push button", box.button, std::chrono::seconds(10));
            if (!button) {
                ADD_FAILURE() << "no button " << box.button << "\n" << TestFolder::Read(log);
                break;
            }
            person.Click(button->x + button->width / 2, button->y + button->height / 2);
            EXPECT_TRUE(PollUntil([&] { return !reader.WaitFor("label", label->name, std::chrono::milliseconds(0)); },
                                  std::chrono::seconds(30)))
                << "the click did not close: " << box.text;
        }
        EXPECT_EQ(launched.get(), 0);
        for (const auto& [name, value] : reader.Env())
            ::unsetenv(name.c_str());
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return TestFolder::Read(log);
    }

    static std::string List(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files)
    {
        return FreshetInstall::ListXml(version, files);
    }

    // The update the finish-forward tests go forward with: 5.0, with bin/app.so and
    // plugins/lib.so.
    static std::vector<ziptest::ZipEntry> ForwardEntries()
    {
        return {{"master_7.xml", List("2.0", {{"master_7.xml", "config"}})},
                {"Prod.xml", List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}, {"lib.so", "plugins"}})},
                {"app.so", "new app"},
                {"lib.so", "new lib"}};
    }
    // The install damaged under the recorded archive of ForwardEntries (made once, as
    // forward.zip).
    void DamageUnderTheForwardArchive()
    {
        const fs::path made = install.folder / "forward.zip";
        if (!fs::exists(made))
            MakeZip(made, ForwardEntries());
        DamageUnderARecordedArchive(made, DownloadedArchive(), ForwardEntries());
    }
    // Box 221 of a start over the install damaged at bin/app.so that could not finish it
    // forward from its download, `told` saying why.
    std::string NotFinishedForward(const std::string& told) const
    {
        return platform::ToUtf8(FreshetString(221)) + "\nthe install " + install.InstallDir().string() +
               " is damaged: an update was cut short and its old files cannot all come back (bin/app.so); the next "
               "update goes forward over it\n" +
               platform::ToUtf8(FreshetString(224)) + "\nIt cannot be finished from its download: " + told +
               (told.ends_with('.') ? "" : ".");
    }
    // Where the first stage downloads the update's archive.
    fs::path DownloadedArchive() const { return DownloadFolder(install.InstallDir()) / "updatefile.zip"; }
    // The download folder of the install in `installDir`: its own.
    fs::path DownloadFolder(const fs::path& installDir) const { return install.DownloadFolder(installDir); }

    void DamageUnderARecordedArchive(const fs::path& made, const fs::path& archive,
                                     const std::vector<ziptest::ZipEntry>& entries)
    {
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        ::DamageUnderARecordedArchive(install, made, archive, entries);
    }

    FreshetInstall install;
    peers::UpdateServer server{install.folder.Path()};
    HttpServer web;
    int m_readers = 0;
};

// The updater downloads, unpacks and starts programs only from folders of this account's
// alone. Started with no HOME, with HOME naming another account's folder, or over a
// download folder another account made first (the folder's key is known from the install
// path), it does not start: it says why and ends with an error; nothing is downloaded,
// installed or run, and nothing is made in the other account's folders.
TEST_F(UpdateRun, WithoutAFolderOfItsOwnTheUpdaterSaysWhyAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder another account's";
    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", List("2.0", {{"master_7.xml", "config"}})},
             {"Prod.xml", List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}})},
             {"app.so", "new app"}});
    const TmpLocalOfAnotherAccount planted;
    const fs::path othersHome = install.folder / "others-home";
    fs::create_directories(othersHome / ".local" / "share");
    fs::create_directories(othersHome / "Documents");
    for (const fs::path& folder : {othersHome, othersHome / ".local", othersHome / ".local" / "share",
                                   othersHome / "Documents"})
        ASSERT_EQ(::chown(folder.c_str(), kOtherAccount, kOtherAccount), 0);
    const fs::path ownHome = install.folder / "own-home";
    fs::create_directories(ownHome);
    // The key folder of the install's download folder, made first by the other account.
    const fs::path madeFirst = DownloadFolder(install.InstallDir());
    const std::vector<std::string> noOwnFolders = {"VARSK_LOCAL_APPDATA", "XDG_DATA_HOME", "VARSK_DOCUMENTS"};
    struct Case {
        const char* what;
        std::vector<std::string> env;
        bool plantFolder;
        std::vector<std::string> said;
    } cases[] = {
        {"no HOME", {"HOME"}, false,
         {platform::ToUtf8(FreshetString(231, kLogLanguage)), "HOME is not set"}},
        {"HOME of another account", {"HOME=" + othersHome.string()}, false,
         {platform::ToUtf8(FreshetString(231, kLogLanguage)),
          "The folder " + (othersHome / ".local" / "share").string() + " is in a place another account can change"}},
        {"a download folder another account made first", {"HOME=" + ownHome.string()}, true,
         {platform::ToUtf8(FreshetString(232, kLogLanguage)),
          "the download folder " + madeFirst.string() + " is not this account's alone: " + madeFirst.string() +
              " belongs to account " + std::to_string(kOtherAccount) + ", neither root nor account " +
              std::to_string(::geteuid())}},
    };
    const auto installed = Snapshot(install.InstallDir());
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install.folder / "common" / "Prod");
        if (c.plantFolder) {
            fs::create_directories(madeFirst);
            ASSERT_EQ(::chown(madeFirst.c_str(), kOtherAccount, kOtherAccount), 0);
            fs::permissions(madeFirst, fs::perms(0777));
        }
        server.Clear();
        server.Control("company ACME 10.1.2.3 1.0");
        server.Control("patch /pkg/update.zip");
        fs::remove(install.ArgsFile());
        std::vector<std::string> env = noOwnFolders;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const fs::path log = install.folder / "freshet.log";
        EXPECT_EQ(RunFreshet({UpdateUri()}, log, 60000, env), 1);
        const std::string said = TestFolder::Read(log);
        for (const std::string& words : c.said)
            EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
        EXPECT_EQ(Snapshot(install.InstallDir()), installed) << "the install changed";
        EXPECT_TRUE(install.ProductArgs(300).empty()) << "the product ran";
        EXPECT_EQ(server.Count(2001), 0) << "the update server was asked";
        EXPECT_TRUE(planted.Empty()) << "something was made in /tmp/.local";
        if (c.plantFolder)
            EXPECT_TRUE(fs::is_empty(madeFirst)) << "something was put into the folder another account made";
    }
    // With a HOME of its own and no folder made first, the update goes through; its
    // download folder is this account's alone.
    fs::remove_all(install.folder / "common" / "Prod");
    server.Clear();
    server.Control("company ACME 10.1.2.3 1.0");
    server.Control("patch /pkg/update.zip");
    std::vector<std::string> env = noOwnFolders;
    env.push_back("HOME=" + ownHome.string());
    EXPECT_EQ(RunFreshet({UpdateUri()}, install.folder / "freshet.log", 120000, env), 0);
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app")
        << TestFolder::Read(install.folder / "freshet.log");
    EXPECT_FALSE(install.ProductArgs().empty()) << TestFolder::Read(install.folder / "freshet.log");
    struct stat folder {};
    ASSERT_EQ(::lstat(madeFirst.c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

// The release before this one downloaded every install's update into one folder of the
// product, "<product>/upgrade": an update it cut short there is finished forward from that
// archive (the one its journal records), the product starts, and what is provably that
// install's goes from the folder (the archive, the folder it was unpacked into, the folder
// the finish unpacked into); what else lies there stays, and so does an unpack folder
// that holds a file the archive does not.
TEST_F(UpdateRun, AnUpdateTheEarlierReleaseCutShortInItsSharedFolderIsFinishedAndCleared)
{
    const fs::path made = install.folder / "forward.zip";
    MakeZip(made, ForwardEntries());
    const fs::path shared = install.folder / "common" / "Prod" / "upgrade";
    const fs::path archive = shared / "updatefile.zip";
    for (const bool foreignFile : {false, true}) {
        SCOPED_TRACE(foreignFile ? "a file the archive does not hold in its unpack folder" : "as the cut left it");
        DamageUnderARecordedArchive(made, archive, ForwardEntries());
        ASSERT_FALSE(fs::exists(DownloadedArchive()));
        // Another install's download and a person's folder beside it.
        TestFolder::Write(shared / "other.zip", "another install's archive");
        fs::create_directories(shared / "notes");
        TestFolder::Write(shared / "notes" / "a.txt", "a person's file");
        // The unpack folder of a finish forward of another install of the product, cut.
        const fs::path otherInstall = install.folder / "other-install";
        fs::create_directories(otherInstall);
        struct stat other {};
        ASSERT_EQ(::stat(otherInstall.c_str(), &other), 0);
        const std::string otherMark = "freshet finish forward\n" + std::to_string(other.st_dev) + " " +
                                      std::to_string(other.st_ino) + "\nupdatefile.zip\n";
        fs::create_directories(shared / "updatefile.forward-Oth3r1");
        TestFolder::Write(shared / "updatefile.forward-Oth3r1" / ".freshet-forward", otherMark);
        TestFolder::Write(shared / "updatefile.forward-Oth3r1" / "lib.so", "another install's lib");
        if (foreignFile)
            TestFolder::Write(shared / "updatefile" / "extra.txt", "not the archive's");
        fs::remove(install.ArgsFile());
        EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
        const std::string text = TestFolder::Read(install.folder / "start.log");
        EXPECT_NE(text.find("is finished forward"), std::string::npos) << text;
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app") << text;
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "plugins" / "lib.so"), "new lib");
        EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
        EXPECT_FALSE(fs::exists(install.InstallDir() / CMoveJournal::kFileName));
        EXPECT_FALSE(install.ProductArgs().empty()) << text;
        // This install's own download folder, made by this release, stays.
        std::map<std::string, std::string> left = {{"other.zip", "file:another install's archive"},
                                                   {"notes", "dir"},
                                                   {"notes/a.txt", "file:a person's file"},
                                                   {DownloadedArchive().parent_path().filename().string(), "dir"},
                                                   {"updatefile.forward-Oth3r1", "dir"},
                                                   {"updatefile.forward-Oth3r1/.freshet-forward", "file:" + otherMark},
                                                   {"updatefile.forward-Oth3r1/lib.so", "file:another install's lib"}};
        if (foreignFile) {
            left["updatefile"] = "dir";
            left["updatefile/extra.txt"] = "file:not the archive's";
            // The cut second stage had moved app.so into the install.
            for (const ziptest::ZipEntry& e : ForwardEntries()) {
                if (e.name != "app.so")
                    left["updatefile/" + e.name] = "file:" + e.data;
            }
        }
        EXPECT_EQ(Snapshot(shared), left) << text;
        // Every later start starts it.
        fs::remove(install.ArgsFile());
        EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
        EXPECT_FALSE(install.ProductArgs().empty()) << TestFolder::Read(install.folder / "start.log");
        EXPECT_EQ(Snapshot(shared), left);
    }
}

// A finish forward from the shared folder cut (a power cut) after its update stood and
// before it cleared up leaves its archive, the folder the earlier release unpacked it into
// and its own unpack folder there: the next start clears them, and only them.
TEST_F(UpdateRun, AFinishForwardInTheSharedFolderCutAfterItStoodIsClearedByTheNextStart)
{
    const fs::path made = install.folder / "forward.zip";
    MakeZip(made, ForwardEntries());
    const fs::path shared = install.folder / "common" / "Prod" / "upgrade";
    const fs::path archive = shared / "updatefile.zip";
    const fs::path journal = install.InstallDir() / CMoveJournal::kFileName;
    // The finish forward is cut at each of its steps in turn until one cut falls after its
    // commit record, with the archive still there.
    bool cutAfterItStood = false;
    for (int step = 1; step <= 60 && !cutAfterItStood; ++step) {
        DamageUnderARecordedArchive(made, archive, ForwardEntries());
        RunFreshet({"/CopyFile", "/FWD", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                    install.InstallDir().string()},
                   install.folder / "forward.log", 60000, {"VARSK_FRESHET_STOP_AFTER_STEP=" + std::to_string(step)});
        const std::string text = fs::exists(journal) ? TestFolder::Read(journal) : std::string();
        cutAfterItStood = text.find("\nC\n") != std::string::npos && fs::exists(archive);
    }
    ASSERT_TRUE(cutAfterItStood) << TestFolder::Read(install.folder / "forward.log");
    bool forwardFolder = false;
    for (const auto& entry : fs::directory_iterator(shared))
        forwardFolder = forwardFolder || entry.path().filename().string().find(".forward-") != std::string::npos;
    ASSERT_TRUE(forwardFolder) << "the cut finish forward left no unpack folder";
    ASSERT_TRUE(fs::exists(shared / "updatefile"));
    TestFolder::Write(shared / "other.zip", "another install's archive");
    fs::remove(install.ArgsFile());
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    const std::string text = TestFolder::Read(install.folder / "start.log");
    EXPECT_FALSE(install.ProductArgs().empty()) << text;
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app") << text;
    EXPECT_EQ(Snapshot(shared), (std::map<std::string, std::string>{
                                    {"other.zip", "file:another install's archive"},
                                    {DownloadedArchive().parent_path().filename().string(), "dir"}}))
        << text;
}

// A finish forward in the shared folder cut (a power cut) before its update stood, and the
// product then installed again at the same path: the next start clears the folder that
// finish unpacked into (its mark names this install's path); the archive and the folder
// the earlier release unpacked it into, which no journal records any more, stay.
TEST_F(UpdateRun, AFinishForwardInTheSharedFolderCutBeforeAReinstallIsClearedByTheNextStart)
{
    const fs::path made = install.folder / "forward.zip";
    MakeZip(made, ForwardEntries());
    const fs::path shared = install.folder / "common" / "Prod" / "upgrade";
    const fs::path archive = shared / "updatefile.zip";
    const auto forwardFolders = [&] {
        std::vector<std::string> found;
        if (!fs::exists(shared))
            return found;
        for (const auto& entry : fs::directory_iterator(shared)) {
            if (entry.path().filename().string().find(".forward-") != std::string::npos)
                found.push_back(entry.path().filename().string());
        }
        return found;
    };
    // The finish forward is cut at each of its steps in turn until a cut leaves its unpack
    // folder.
    for (int step = 1; step <= 60 && forwardFolders().empty(); ++step) {
        DamageUnderARecordedArchive(made, archive, ForwardEntries());
        RunFreshet({"/CopyFile", "/FWD", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                    install.InstallDir().string()},
                   install.folder / "forward.log", 60000, {"VARSK_FRESHET_STOP_AFTER_STEP=" + std::to_string(step)});
    }
    ASSERT_EQ(forwardFolders().size(), 1u) << TestFolder::Read(install.folder / "forward.log");
    // Installed again: a new install folder at the same path, no journal.
    fs::remove_all(install.InstallDir());
    InstallOldVersion();
    const auto before = Snapshot(shared);
    fs::remove(install.ArgsFile());
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    const std::string text = TestFolder::Read(install.folder / "start.log");
    EXPECT_FALSE(install.ProductArgs().empty()) << text;
    EXPECT_TRUE(forwardFolders().empty()) << text;
    auto left = before;
    std::erase_if(left, [](const auto& item) { return item.first.find(".forward-") != std::string::npos; });
    left[DownloadedArchive().parent_path().filename().string()] = "dir";
    EXPECT_EQ(Snapshot(shared), left) << text;
}

// An update the release before this one cut short in the shared folder whose old files
// all come back is taken back by the next start; its archive there, recorded by its
// journal, is spent (this release downloads into the install's own folder), and goes with
// the folder it was unpacked into.
TEST_F(UpdateRun, AnUpdateTakenBackFromTheSharedFolderLeavesNothingThere)
{
    const fs::path shared = install.folder / "common" / "Prod" / "upgrade";
    const fs::path archive = shared / "updatefile.zip";
    const std::vector<ziptest::ZipEntry> entries = ForwardEntries();
    const auto installed = Snapshot(install.InstallDir());
    MakeZip(archive, entries);
    fs::create_directories(shared / "updatefile");
    for (const ziptest::ZipEntry& e : entries)
        TestFolder::Write(shared / "updatefile" / e.name, e.data);
    std::uint64_t size = 0;
    std::string sha256;
    const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(DigestOf(fd, size, sha256));
    ::close(fd);
    TestFolder::Write(shared / "other.zip", "another install's archive");
    // Its second stage, as the first stage started it, killed once app.so is replaced.
    EXPECT_EQ(RunFreshet({"/CopyFile", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                          install.InstallDir().string(), "/ASZ", std::to_string(size), "/ASH", sha256, "/AXR", "0"},
                         install.folder / "second-stage.log", 60000, {"VARSK_FRESHET_STOP_AFTER_STEP=5"}),
              -1);
    ASSERT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app")
        << TestFolder::Read(install.folder / "second-stage.log");
    fs::remove(install.ArgsFile());
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    const std::string text = TestFolder::Read(install.folder / "start.log");
    EXPECT_NE(text.find("it is taken back"), std::string::npos) << text;
    EXPECT_EQ(Snapshot(install.InstallDir()), installed) << text;
    EXPECT_FALSE(install.ProductArgs().empty()) << text;
    EXPECT_EQ(Snapshot(shared), (std::map<std::string, std::string>{
                                    {"other.zip", "file:another install's archive"},
                                    {DownloadedArchive().parent_path().filename().string(), "dir"}}))
        << text;
}

TEST_F(UpdateRun, ArchiveThatCannotBeInstalledAsItsListsSayIsAFailedUpdate)
{
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const std::string product = List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}});
    const auto productNaming = [](std::pair<std::string, std::string> extra) {
        return List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}, extra});
    };
    const std::string unversioned = "<files_info><file><name>Prod.xml</name><ipath>config</ipath></file>"
                                    "<file><name>app.so</name><ipath>bin</ipath></file></files_info>";
    struct Case {
        const char* what;
        std::vector<ziptest::ZipEntry> entries;
        const char* logged;  // the unpacker's reason
    } cases[] = {
        {"no lists at all", {{"app.so", "new app"}}, "the archive lacks the list master_7.xml"},
        {"the product list missing", {{"master_7.xml", master}, {"app.so", "new app"}},
         "the archive lacks the list Prod.xml"},
        {"lists without a version",
         {{"master_7.xml", "<files_info><file><name>master_7.xml</name><ipath>config</ipath></file></files_info>"},
          {"Prod.xml", unversioned},
          {"app.so", "new app"}},
         "is unreadable or has no version"},
        {"a listed file missing", {{"master_7.xml", master}, {"Prod.xml", product}},
         "the archive lacks the listed file app.so"},
        // The list checked must be the list installed: the first names lib.so, the
        // second (which would be unpacked over it) does not.
        {"the product list twice",
         {{"master_7.xml", master},
          {"Prod.xml", productNaming({"lib.so", "bin"})},
          {"app.so", "new app"},
          {"lib.so", "new lib"},
          {"Prod.xml", List("6.6", {{"Prod.xml", "config"}, {"app.so", "bin"}})}},
         "the archive holds the list Prod.xml twice"},
        {"a listed file twice",
         {{"master_7.xml", master}, {"Prod.xml", product}, {"app.so", "new app"}, {"app.so", "other app"}},
         "the archive holds the listed file app.so of Prod.xml twice"},
        {"an entry that names a folder",
         {{"master_7.xml", master},
          {"Prod.xml", productNaming({"plugins", "bin"})},
          {"app.so", "new app"},
          {"plugins/p.so", "p"}},
         "the entry plugins of Prod.xml names a folder, not a file"},
        {"two names for one place",
         {{"master_7.xml", master},
          {"Prod.xml", productNaming({"bin/app.so", ""})},
          {"app.so", "new app"},
          {"bin/app.so", "other app"}},
         "the entries app.so of Prod.xml and bin/app.so of Prod.xml lead to the same place bin/app.so"},
        // The lists are installed where the installed version is read, by their whole names.
        {"a product list that does not list itself",
         {{"master_7.xml", master}, {"Prod.xml", List("5.0", {{"app.so", "bin"}})}, {"app.so", "new app"}},
         "no list names the list Prod.xml as a file for the folder config"},
        {"a product list that lists itself in another case",
         {{"master_7.xml", master},
          {"Prod.xml", List("5.0", {{"PROD.XML", "config"}, {"app.so", "bin"}})},
          {"PROD.XML", "the list under another name"},
          {"app.so", "new app"}},
         "no list names the list Prod.xml as a file for the folder config"},
    };
    const auto installed = Snapshot(install.InstallDir());
    // The failure box of code 9, answered by nobody (no display): its text is logged.
    const std::string failureBox = "without an answerer: " + platform::ToUtf8(FreshetString(210)) + "\n (9)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeZip(web.Root() / "pkg" / "update.zip", c.entries);
        const std::string log = RunUpdate();
        EXPECT_NE(log.find(failureBox), std::string::npos) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("/CopyFile"), std::string::npos) << "nothing may be moved into place";
        EXPECT_EQ(Snapshot(install.InstallDir()), installed);
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "a failed update does not start the product";
    }

    // The next run with a whole archive installs it and starts the product.
    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", master}, {"Prod.xml", product}, {"app.so", "new app"}});
    const std::string log = RunUpdate();
    EXPECT_EQ(log.find("without an answerer"), std::string::npos) << log;
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "master_7.xml").string()), L"2.0");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
    EXPECT_FALSE(install.ProductArgs().empty()) << log;
}

// Names the earlier second stage passed over while it recorded the new versions: a file
// that begins like the master list's name, names that differ only in case, one file for
// two folders. Each archive installs every file its lists name.
TEST_F(UpdateRun, EveryFileTheListsNameIsInstalled)
{
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    struct Case {
        const char* what;
        std::vector<ziptest::ZipEntry> entries;
        std::map<std::string, std::string> installed;  // below the install folder: content
    } cases[] = {
        {"a file named like the master list",
         {{"master_7.xml", List("2.0", {{"master_7.xml", "config"}, {"master_7_res.dat", "res"}})},
          {"Prod.xml", List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}})},
          {"master_7_res.dat", "resources"},
          {"app.so", "new app"}},
         {{"res/master_7_res.dat", "resources"}, {"bin/app.so", "new app"}}},
        {"names that differ only in case",
         {{"master_7.xml", master},
          {"Prod.xml", List("5.0", {{"Prod.xml", "config"}, {"Qt.so", "bin"}, {"qt.so", "bin"}})},
          {"Qt.so", "upper"},
          {"qt.so", "lower"}},
         {{"bin/Qt.so", "upper"}, {"bin/qt.so", "lower"}, {"bin/app.so", "old app"}}},
        {"one file for two folders",
         {{"master_7.xml", master},
          {"Prod.xml", List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}, {"app.so", "plugins"}})},
          {"app.so", "new app"}},
         {{"bin/app.so", "new app"}, {"plugins/app.so", "new app"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        MakeZip(web.Root() / "pkg" / "update.zip", c.entries);
        const std::string log = RunUpdate();
        EXPECT_EQ(log.find("without an answerer"), std::string::npos) << log;
        for (const auto& [file, content] : c.installed)
            EXPECT_EQ(TestFolder::Read(install.InstallDir() / file), content) << file;
        EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "master_7.xml").string()), L"2.0");
        EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
        EXPECT_FALSE(install.ProductArgs().empty()) << log;
    }
}

// A listed file that does not stand at its place once the files have moved (here a
// program of the list removes it) takes the update back: the install is as it was, the
// update fails with text 210 and the archive stays, and the next run with a whole
// archive installs.
TEST_F(UpdateRun, ListedFileNotInPlaceAfterTheMoveFailsTheUpdate)
{
    const fs::path archive = DownloadedArchive();
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const std::string product = "<files_info ver=\"5.0\"><file><name>Prod.xml</name><ipath>config</ipath></file>"
                                "<file><name>app.so</name><ipath>bin</ipath></file>"
                                "<file type=\"1\"><name>tidy.sh</name><ipath></ipath></file></files_info>";
    const std::string tidy = "#!/bin/sh\nrm -f '" + (install.InstallDir() / "bin" / "app.so").string() + "'\n";
    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", master}, {"Prod.xml", product}, {"app.so", "new app"},
             ziptest::File("tidy.sh", tidy, 0755)});
    const auto installed = Snapshot(install.InstallDir());
    std::string log = RunUpdate();
    EXPECT_NE(log.find("without an answerer: " + platform::ToUtf8(FreshetString(210)) + "\n (7-1)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("app.so of Prod.xml is no longer the file the update put in place"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(install.InstallDir()), installed) << "the old file is back; the lists are the old ones";
    EXPECT_TRUE(fs::exists(archive)) << "kept for the next try";
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "a failed update does not start the product";

    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", master}, {"Prod.xml", List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}})},
             {"app.so", "new app"}});
    log = RunUpdate();
    EXPECT_EQ(log.find("without an answerer"), std::string::npos) << log;
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(install.ProductArgs().empty()) << log;
}

namespace {

// The dark pixels of text in a grabbed area, as the rows that hold some: the number of
// text lines (runs of such rows).
int TextLines(const XTestInput::Shot& shot)
{
    int lines = 0;
    bool inLine = false;
    for (int row = 0; row < shot.height; ++row) {
        bool dark = false;
        for (int col = 0; col < shot.width && !dark; ++col) {
            const std::uint32_t p = shot.pixels[static_cast<std::size_t>(row) * shot.width + col];
            dark = ((p >> 16) & 0xFF) < 120 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) < 120;
        }
        lines += dark && !inLine;
        inLine = dark;
    }
    return lines;
}

std::size_t RedPixels(const XTestInput::Shot& shot)
{
    std::size_t n = 0;
    for (const std::uint32_t p : shot.pixels)
        n += p == 0xFF0000u;
    return n;
}

// Covers the window at `place` with a red window of another program at `display` and
// uncovers it. While covered, what `status` grabs turns wholly red; uncovered, true once
// it is `shown` again (the last grab in `again`), false when it is not within 30 seconds.
bool CoverAndUncover(const std::string& display, const XTestInput::WindowPlace& place,
                     const std::function<XTestInput::Shot()>& status, const XTestInput::Shot& shown,
                     XTestInput::Shot& again)
{
    Display* otherProgram = XOpenDisplay(display.c_str());
    if (otherProgram == nullptr) {
        ADD_FAILURE() << "another program cannot open " << display;
        return false;
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF0000;
    const Window cover = XCreateWindow(otherProgram, DefaultRootWindow(otherProgram), place.x, place.y,
                                       static_cast<unsigned>(place.width), static_cast<unsigned>(place.height), 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                       &attributes);
    XMapRaised(otherProgram, cover);
    XSync(otherProgram, False);
    EXPECT_TRUE(PollUntil([&] { return RedPixels(status()) == shown.pixels.size(); }, std::chrono::seconds(30)));
    XUnmapWindow(otherProgram, cover);
    XSync(otherProgram, False);
    const bool painted = PollUntil([&] {
        again = status();
        return again.pixels == shown.pixels;
    }, std::chrono::seconds(30));
    XDestroyWindow(otherProgram, cover);
    XCloseDisplay(otherProgram);
    return painted;
}

}  // namespace

// A start that finds another update of the install under way waits for it beside its
// window, on both roads that show one: an update run whose product start finds it (the
// update began while the run looked the company server up), and a launch that only
// starts the product. At a real X server the dialog shows what it waits for and keeps
// painting: covered by another window and uncovered, it draws itself again. Its Cancel
// button, clicked, ends the run at once: nothing starts, and the other update goes on
// untouched.
TEST_F(UpdateRun, ADialogWaitingForAnotherUpdatePaintsAndCancels)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    // The lookup's answer may be held as long as the test needs.
    install.LetTheLookupWaitAMinute();
    const fs::path archive = install.folder / "other" / "update.zip";
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const int runType : {0, 2}) {
        SCOPED_TRACE(runType == 0 ? "the product start of an update run" : "a launch that only starts the product");
        InstallOldVersion();
        WriteLibUpdate(archive);
        fs::remove(install.ArgsFile());
        server.Clear();
        server.Control("company ACME 10.1.2.3 1.0");
        server.Control("patch -");  // up to date: the run goes straight to the product's start
        const fs::path log = install.folder / "freshet.log";
        fs::remove(log);
        std::optional<CopyFileRun> other;
        const auto startOther = [&] {
            other.emplace(archive, install.InstallDir(), install.folder / "other.log",
                          std::vector<std::string>{"VARSK_FRESHET_PAUSE_AFTER_STEP=3"});
            return other->Stopped();
        };
        if (runType == 0)
            server.Rule(620, "hold");  // the other update begins while the run looks up
        else
            ASSERT_TRUE(startOther()) << TestFolder::Read(install.folder / "other.log");
        auto launched = std::async(std::launch::async, [&] { return RunFreshet({UpdateUri(runType)}, log, 120000); });
        const auto dialog = person.WaitForWindow("Demo", std::chrono::seconds(60));
        ASSERT_TRUE(dialog.has_value()) << TestFolder::Read(log);
        // The status area: 20 pixels in from the sides, from 45 to 80 down.
        const auto status = [&] { return person.Grab(dialog->x + 20, dialog->y + 45, dialog->width - 40, 35); };
        XTestInput::Shot before;
        if (runType == 0) {
            ASSERT_TRUE(PollUntil([&] { return server.Count(620) == 1; }, std::chrono::seconds(60)))
                << TestFolder::Read(log);
            before = status();
            ASSERT_TRUE(startOther()) << TestFolder::Read(install.folder / "other.log");
            server.Control("release 620");
        }
        ASSERT_TRUE(PollUntil([&] { return TestFolder::Read(log).find("is under way; waiting") != std::string::npos; },
                              std::chrono::seconds(60)))
            << TestFolder::Read(log);
        // The waiting text: another text than the lookup's, over two lines.
        XTestInput::Shot waiting;
        const bool shown = PollUntil([&] {
            waiting = status();
            return waiting.pixels != before.pixels && TextLines(waiting) >= 2;
        }, std::chrono::seconds(30));
        if (!shown)
            waiting.SavePpm((install.folder / "waiting.ppm").string());
        EXPECT_TRUE(shown) << "the dialog does not show the wait (waiting.ppm)";

        // Covered by a window of another program and uncovered, it paints itself again.
        XTestInput::Shot again;
        const bool painted = CoverAndUncover(xvfb.Display(), *dialog, status, waiting, again);
        if (!painted)
            again.SavePpm((install.folder / "again.ppm").string());
        EXPECT_TRUE(painted) << "the dialog did not paint itself again (again.ppm)";

        // The Cancel button: 115 pixels in from the right edge and 40 up from the bottom.
        person.Click(dialog->x + dialog->width - 115 + 47, dialog->y + dialog->height - 40 + 13);
        ASSERT_EQ(launched.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the cancel did not end the run";
        EXPECT_EQ(launched.get(), 0);
        const std::string text = TestFolder::Read(log);
        EXPECT_NE(text.find("the wait for the update under way was cancelled; nothing is started"), std::string::npos)
            << text;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started";
        other->Continue();
        EXPECT_EQ(other->Exit(), 0) << TestFolder::Read(install.folder / "other.log");
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "lib.so"), "new lib");
        // Nothing is left waiting for a window.
        EXPECT_TRUE(PollUntil([&] { return person.Windows("Demo").empty(); }, std::chrono::seconds(30)));
    }
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// An update cut short as by kill -9 leaves the journal of its moves in the install
// folder. When the second stage dies under the first, the first finishes the update
// before it checks the versions: the run fails with the install wholly the old one, and
// the next run installs. When both died (a power cut), the next start of the program
// finishes it before it starts anything from the install folder.
TEST_F(UpdateRun, AnUpdateCutShortIsFinishedBeforeTheInstallIsUsed)
{
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const std::string product = List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}, {"lib.so", "plugins"}});
    const std::vector<ziptest::ZipEntry> entries = {
        {"master_7.xml", master}, {"Prod.xml", product}, {"app.so", "new app"}, {"lib.so", "new lib"}};
    MakeZip(web.Root() / "pkg" / "update.zip", entries);
    const auto installed = Snapshot(install.InstallDir());
    // The second stage ends after its fifth step: the journal, app.so's record, app.so kept
    // aside, the new file's identity, and app.so replaced.
    ::setenv("VARSK_FRESHET_STOP_AFTER_STEP", "5", 1);
    std::string log = RunUpdate();
    ::unsetenv("VARSK_FRESHET_STOP_AFTER_STEP");
    EXPECT_NE(log.find("was cut short after 1 recorded changes; it is taken back"), std::string::npos) << log;
    EXPECT_NE(log.find("without an answerer: " + platform::ToUtf8(FreshetString(210)) + "\n (7-1)"), std::string::npos)
        << log;
    EXPECT_EQ(Snapshot(install.InstallDir()), installed);
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "a failed update does not start the product";

    // Both stages gone: the second stage alone, cut short the same way, on an update
    // unpacked where the first stage puts it.
    const fs::path archive = DownloadedArchive();
    RunSecondStageCutAfterApp(archive, entries, install.InstallDir(), install.folder / "second-stage.log");
    ASSERT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app")
        << "cut in the middle: " << TestFolder::Read(install.folder / "second-stage.log");
    ASSERT_NE(Snapshot(install.InstallDir()), installed);
    // A start that only starts the product.
    fs::remove(install.ArgsFile());
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    EXPECT_FALSE(install.ProductArgs().empty()) << TestFolder::Read(install.folder / "start.log");
    EXPECT_EQ(Snapshot(install.InstallDir()), installed);

    log = RunUpdate();
    EXPECT_EQ(log.find("without an answerer"), std::string::npos) << log;
    auto updated = installed;
    updated["bin/app.so"] = "file:new app";
    updated["plugins"] = "dir";
    updated["plugins/lib.so"] = "file:new lib";
    updated["config/master_7.xml"] = "file:" + master;
    updated["config/Prod.xml"] = "file:" + product;
    EXPECT_EQ(Snapshot(install.InstallDir()), updated);
    EXPECT_FALSE(install.ProductArgs().empty()) << log;
}

// A damaged install (an update cut short whose old files cannot all come back, or a
// journal of the earlier format) is repaired from the launch that reports it: the
// update's launch says so in its box and goes forward over it; the whole update is in,
// the journal gone and the product started.
TEST_F(UpdateRun, ADamagedInstallIsFinishedByTheUpdateItsLaunchStarts)
{
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const std::string product = List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}});
    const fs::path journal = install.InstallDir() / CMoveJournal::kFileName;
    const auto field = [](const std::string& text) { return " " + std::to_string(text.size()) + ":" + text; };
    const auto identity = [&](const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
        return field(std::to_string(info.st_dev) + "." + std::to_string(info.st_ino) + "." +
                     std::to_string(info.st_size));
    };
    const std::string replaced = "R" + field("bin/app.so") + field("bin/app.so.freshet-old9-0") +
                                 field("bin/app.so.freshet-new9-0");
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::map<std::string, std::string> left;  // files the repair leaves beside the update's
    } cases[] = {
        {"an update whose backup was removed", [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
             TestFolder::Write(journal, std::string(CMoveJournal::kHeader) + "\n" + replaced + field("1.1.1") + "\n");
         }, {}},
        {"a file the update did not make where the old one would come back", [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "app.so.freshet-old9-0", "old app");
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "someone else's app");
             TestFolder::Write(journal, std::string(CMoveJournal::kHeader) + "\n" + replaced +
                                            identity(install.InstallDir() / "bin" / "app.so.freshet-old9-0") + "\n");
         }, {}},
        // The earlier version's backup, known by its name alone, goes with the commit of
        // the update that went forward over it; a file of that name with another name
        // too is someone's and stays.
        {"a journal of the earlier format", [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "app.so.freshet-old9-0", "old app");
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
             TestFolder::Write(journal, std::string(CMoveJournal::kEarlierHeader) + "\n" + replaced + "\n");
         }, {}},
        {"a journal of the earlier format whose backup has another name", [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "app.so.freshet-old9-0", "old app");
             fs::create_hard_link(install.InstallDir() / "bin" / "app.so.freshet-old9-0",
                                  install.InstallDir() / "kept.so");
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
             TestFolder::Write(journal, std::string(CMoveJournal::kEarlierHeader) + "\n" + replaced + "\n");
         }, {{"bin/app.so.freshet-old9-0", "file:old app"}}},
        // Only a name this program gives a backup is taken for one.
        {"a journal of the earlier format naming another file as the backup", [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "other.so", "someone's");
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
             TestFolder::Write(journal, std::string(CMoveJournal::kEarlierHeader) + "\nR" + field("bin/app.so") +
                                            field("bin/other.so") + field("bin/app.so.freshet-new9-0") + "\n");
         }, {{"bin/other.so", "file:someone's"}}},
    };
    MakeZip(web.Root() / "pkg" / "update.zip", {{"master_7.xml", master}, {"Prod.xml", product}, {"app.so", "new app"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        c.plant();
        auto expected = Snapshot(install.InstallDir());
        const std::string log = RunUpdate();
        EXPECT_NE(log.find("answered 1 without an answerer: " + platform::ToUtf8(FreshetString(220)) +
                           "\nthe install " + install.InstallDir().string() + " is damaged"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("(bin/app.so); the next update goes forward over it"), std::string::npos) << log;
        EXPECT_EQ(log.find("without an answerer: " + platform::ToUtf8(FreshetString(210))), std::string::npos) << log;
        for (auto item = expected.begin(); item != expected.end();)
            item = item->first.rfind("bin/app.so", 0) == 0 || item->first == CMoveJournal::kFileName ? expected.erase(item)
                                                                                                    : std::next(item);
        expected["bin/app.so"] = "file:new app";
        expected["config/master_7.xml"] = "file:" + master;
        expected["config/Prod.xml"] = "file:" + product;
        expected.insert(c.left.begin(), c.left.end());
        EXPECT_EQ(Snapshot(install.InstallDir()), expected);
        EXPECT_FALSE(install.ProductArgs().empty()) << log;
    }

    // With no update for it (the server says the install is up to date) the run cannot
    // finish it: the product does not start, and the box, read from the window, says why,
    // which file stays damaged, that the product does not start until an update carries
    // it, and whom to ask.
    server.Control("patch -");
    fs::remove_all(install.InstallDir());
    InstallOldVersion();
    cases[0].plant();
    const auto damaged = Snapshot(install.InstallDir());
    fs::remove(install.ArgsFile());
    const std::string told = "the install " + install.InstallDir().string() +
                             " is damaged: an update was cut short and its old files cannot all come back "
                             "(bin/app.so); the next update goes forward over it\n" +
                             platform::ToUtf8(FreshetString(224)) +
                             "\nIt cannot be finished from its download: the journal of the update that was cut short "
                             "names no archive.";
    std::vector<std::string> read;
    const std::string log = AnswerBoxes({UpdateUri()},
                                        {{platform::ToUtf8(FreshetString(220)) + "\n" + told, "OK"},
                                         {platform::ToUtf8(FreshetString(222)) + "\n" + told, "OK"}},
                                        read);
    EXPECT_EQ(read, (std::vector<std::string>{platform::ToUtf8(FreshetString(220)) + "\n" + told,
                                              platform::ToUtf8(FreshetString(222)) + "\n" + told}))
        << log;
    EXPECT_EQ(Snapshot(install.InstallDir()), damaged);
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started over the damaged install";
}

// Over a damaged install a launch that only starts the product asks the person whether to
// update now. At a real X server the person answers Yes (Return on the box: its first
// button, Yes, is the default): the update runs and goes forward over the damage, then
// the product starts.
TEST_F(UpdateRun, APersonAskedOverADamagedInstallUpdatesItAndTheProductStarts)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const std::string product = List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}});
    MakeZip(web.Root() / "pkg" / "update.zip", {{"master_7.xml", master}, {"Prod.xml", product}, {"app.so", "new app"}});
    TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
    TestFolder::Write(install.InstallDir() / CMoveJournal::kFileName,
                      std::string(CMoveJournal::kHeader) +
                          "\nR 10:bin/app.so 25:bin/app.so.freshet-old9-0 25:bin/app.so.freshet-new9-0 5:1.1.1\n");
    fs::remove(install.ArgsFile());

    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const fs::path log = install.folder / "freshet.log";
    auto launched = std::async(std::launch::async, [&] { return RunFreshet({UpdateUri(2)}, log, 120000); });
    const auto box = person.WaitForWindow("Demo", std::chrono::seconds(60));
    ASSERT_TRUE(box.has_value()) << TestFolder::Read(log);
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started over the damaged install";
    ASSERT_TRUE(PollUntil([&] { return person.HasFocus(box->id); }, std::chrono::seconds(30)))
        << "the box did not take the keyboard";
    person.Key(XK_Return);
    EXPECT_EQ(launched.get(), 0);
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string text = TestFolder::Read(log);
    EXPECT_NE(text.find("(bin/app.so); the next update goes forward over it; it is updated now"),
              std::string::npos)
        << text;
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
    EXPECT_FALSE(fs::exists(install.InstallDir() / CMoveJournal::kFileName));
    EXPECT_FALSE(install.ProductArgs().empty()) << text;
}

// Every box that stops a start or an update over the install says what stays as it is
// and what the person can do, and the log says the same in English: an install left
// damaged (which files; no start until an update carries them; the school's
// administrator), with an update that does not carry them or with none offered; a
// journal with a second name (at every start); a take-back that cannot be made now (the
// next start tries again); an install folder the update may not write (the reason beside
// "(7-1)"). The update runs at a private X server; each box is read as a screen reader
// reads it, and the person clicks its OK button.
TEST_F(UpdateRun, EveryBoxThatStopsOverTheInstallSaysWhatThePersonCanDo)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    ScreenReader reader(install.folder / "reader");
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const fs::path journal = install.InstallDir() / CMoveJournal::kFileName;
    const std::string damagedJournal =
        std::string(CMoveJournal::kHeader) +
        "\nR 10:bin/app.so 25:bin/app.so.freshet-old9-0 25:bin/app.so.freshet-new9-0 5:1.1.1\n";
    const auto text = [](UINT id) { return platform::ToUtf8(FreshetString(id)); };
    const auto english = [](UINT id) { return platform::ToUtf8(FreshetString(id, LANGID{0x09})); };
    const std::string path = install.InstallDir().string();
    const std::string journalPath = path + "/" + CMoveJournal::kFileName;
    const std::string damaged = "the install " + path + " is damaged: an update was cut short and its old files cannot "
                                "all come back (bin/app.so); the next update goes forward over it";
    const auto formatted = [](UINT id, const std::string& value, LANGID language) {
        return platform::ToUtf8(platform::FormatW(FreshetString(id, language).c_str(), platform::FromUtf8(value).c_str()));
    };
    const std::vector<std::pair<std::string, std::string>> carrying = {{"Prod.xml", "config"}, {"app.so", "bin"}};
    // The second stage's reason, before what stays.
    const std::string notCarried = "the damaged file bin/app.so is not in this update: No such file or directory";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // the offered update's product list; none: no update
        std::function<bool()> plant;                             // false: cannot be tried here
        std::vector<std::string> boxes;                          // each box's text, in turn
        std::vector<std::string> logged;                         // lines of the log
        int starts = 1;
    } cases[] = {
        {"a damaged install whose update does not carry the damaged file",
         {{"Prod.xml", "config"}, {"lib.so", "plugins"}},
         [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
             TestFolder::Write(journal, damagedJournal);
             return true;
         },
         {text(220) + "\n" + damaged + "\n" + text(224),
          text(210) + "\n (7-1)\n" + notCarried + "\n" + damaged + "\n" + text(224)},
         {"GateInstall : " + english(224), "startPatchStep : " + notCarried + "; " + damaged + "; " + english(224)}},
        {"a damaged install with no update offered", {},
         [&] {
             TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
             TestFolder::Write(journal, damagedJournal);
             return true;
         },
         {text(220) + "\n" + damaged + "\n" + text(224), text(222) + "\n" + damaged + "\n" + text(224)},
         {"GateInstall : " + english(224)}},
        {"a journal with a second name, at every start", carrying,
         [&] {
             TestFolder::Write(install.folder / "elsewhere.journal", damagedJournal);
             fs::create_hard_link(install.folder / "elsewhere.journal", journal);
             return true;
         },
         {text(210) + "\n" + journalPath + " has another name (a hard link), not a journal of this program, left alone\n" +
          formatted(225, journalPath, platform::GetThreadUILanguage())},
         {"GateInstall : " + formatted(225, journalPath, LANGID{0x09})},
         2},
        {"a take-back that cannot be made now", carrying,
         [&] {
             // The update's temporary lies behind a link where the install had a folder.
             fs::create_directories(install.folder / "outside");
             fs::create_directory_symlink(install.folder / "outside", install.InstallDir() / "lnk");
             TestFolder::Write(journal, std::string(CMoveJournal::kHeader) + "\nA 9:bin/zz.so 9:lnk/zz.so\n");
             return true;
         },
         {text(210) + "\nan update of " + path + " that was cut short could not be finished (lnk/zz.so cannot be reached: "
          "a link or a file stands where a folder on its way was); its journal stays, and the next start tries again\n" +
          text(226)},
         {"GateInstall : " + english(226)}},
        {"an install folder the update may not write", carrying,
         [&] { return SetImmutable(install.InstallDir(), true); },
         {text(210) + "\n (7-1)\n" + formatted(227, path, platform::GetThreadUILanguage())},
         {"startPatchStep : " + formatted(227, path, LANGID{0x09})}},
    };
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const auto& [name, value] : reader.Env())
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<std::string> untried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetImmutable(install.InstallDir(), false);
        fs::remove_all(install.InstallDir());
        fs::remove_all(install.folder / "outside");
        fs::remove(install.folder / "elsewhere.journal");
        InstallOldVersion();
        server.Control(c.files.empty() ? "patch -" : "patch /pkg/update.zip");
        std::vector<ziptest::ZipEntry> entries = {{"master_7.xml", master}, {"Prod.xml", List("5.0", c.files)}};
        for (const auto& [name, folder] : c.files) {
            if (name != "Prod.xml")
                entries.push_back({name, "new " + name});
        }
        MakeZip(web.Root() / "pkg" / "update.zip", entries);
        if (!c.plant()) {
            untried.push_back(c.what);
            continue;
        }
        const auto before = Snapshot(install.InstallDir());
        for (int start = 0; start < c.starts; ++start) {
            fs::remove(install.ArgsFile());
            const fs::path log = install.folder / "freshet.log";
            auto launched = std::async(std::launch::async, [&] { return RunFreshet({UpdateUri()}, log, 120000); });
            for (const std::string& box : c.boxes) {
                const std::optional<ScreenReader::Item> label =
                    reader.WaitFor("label", box, std::chrono::seconds(60));
                EXPECT_TRUE(label.has_value()) << "not shown: " << box << "\n" << TestFolder::Read(log);
                // The person presses the box's OK.
                const std::optional<ScreenReader::Item> ok = reader.WaitFor("push button", "OK", std::chrono::seconds(10));
                ASSERT_TRUE(ok.has_value()) << TestFolder::Read(log);
                person.Click(ok->x + ok->width / 2, ok->y + ok->height / 2);
                // The box goes before the next one is looked for.
                EXPECT_TRUE(PollUntil([&] { return !reader.WaitFor("label", box, std::chrono::milliseconds(0)); },
                                      std::chrono::seconds(30)))
                    << "the click did not close: " << box;
            }
            EXPECT_EQ(launched.get(), 0);
            const std::string text = TestFolder::Read(log);
            for (const std::string& line : c.logged)
                EXPECT_NE(text.find(line), std::string::npos) << "not logged: " << line << "\n" << text;
            EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started over the install";
            EXPECT_EQ(Snapshot(install.InstallDir()), before);
        }
        SetImmutable(install.InstallDir(), false);
    }
    for (const auto& [name, value] : reader.Env())
        ::unsetenv(name.c_str());
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    server.Control("patch /pkg/update.zip");
    if (!untried.empty())
        GTEST_SKIP() << "the file system of the test folder refuses the immutable flag: " << untried.front()
                     << " not tried";
}

// An update run goes forward over a damaged install (an update of the earlier version cut
// short) and its second stage is killed there: the install stays damaged, the archive in
// the download folder and the journal records it (its size and SHA-256, and that its
// programs may run: it came from an allowed host). The next start finishes the update
// forward from that very archive, with those modes, asking nothing: the install is whole
// at the new version and its product, a program of the archive, starts. An archive gone,
// cut short, replaced by an older one of the same size, or recorded by name alone (an
// earlier version's journal), is never used: the start asks whether to update now, its
// box read from the window saying why, and changes and starts nothing.
TEST_F(UpdateRun, AnInstallFinishedForwardRunsFromTheArchiveItsUpdateRecorded)
{
    const fs::path archive = DownloadedArchive();
    const fs::path journal = install.InstallDir() / CMoveJournal::kFileName;
    const std::string product = "#!/bin/sh\nexec " + (FreshetInstall::BinDir() / "freshet_product_standin").string() +
                                " \"$@\"\n";
    // Stored, so that an update of other texts of the same lengths makes an archive of the
    // same size.
    const auto update = [&](const std::string& version, const std::string& app) {
        const std::string master = List("2.0", {{"master_7.xml", "config"}});
        const std::string listed =
            List(version, {{"Prod.xml", "config"}, {"product", ""}, {"app.so", "bin"}, {"lib.so", "plugins"}});
        return std::vector<ziptest::ZipEntry>{ziptest::File("master_7.xml", master, 0644, true),
                                              ziptest::File("Prod.xml", listed, 0644, true),
                                              ziptest::File("product", product, 0755, true),
                                              ziptest::File("app.so", app, 0644, true),
                                              ziptest::File("lib.so", "new lib", 0644, true)};
    };
    MakeZip(web.Root() / "pkg" / "update.zip", update("5.0", "new app"));
    const fs::path older = install.folder / "older.zip";
    MakeZip(older, update("4.9", "mid app"));
    ASSERT_EQ(fs::file_size(older), fs::file_size(web.Root() / "pkg" / "update.zip"));
    const auto sealed = [](const fs::path& file) {
        std::uint64_t size = 0;
        std::string sha256;
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_TRUE(DigestOf(fd, size, sha256));
        ::close(fd);
        return std::to_string(size) + " bytes of SHA-256 " + sha256;
    };
    std::optional<Immutable> locked;
    std::optional<ReadOnlyMount> readOnly;
    struct Case {
        const char* what;
        std::function<void()> spoil;  // what befalls the archive or the journal after the cut
        std::string told;             // empty: finished forward
        bool untouched = true;        // not finished: the install as the cut left it
    } cases[] = {
        {"the archive is where the update left it", [] {}, ""},
        {"the archive is gone", [&] { fs::remove(archive); },
         "its archive " + archive.string() + " is not there any more (No such file or directory)"},
        {"the archive is cut short", [&] { fs::resize_file(archive, fs::file_size(archive) - 100); },
         "its archive " + archive.string() + " is not the one the update downloaded: it holds " +
             std::to_string(fs::file_size(web.Root() / "pkg" / "update.zip") - 100) + " bytes, the update downloaded " +
             std::to_string(fs::file_size(web.Root() / "pkg" / "update.zip"))},
        // Told as the second stage found it.
        {"an older archive of the same size is put in its place", [&] {
             fs::copy_file(older, install.folder / "older-copy.zip", fs::copy_options::overwrite_existing);
             fs::rename(install.folder / "older-copy.zip", archive);
         },
         "its archive " + archive.string() + " is refused: it is not the archive the update downloaded: " +
             sealed(older) + ", where the update recorded " + sealed(web.Root() / "pkg" / "update.zip")},
        {"the journal names the archive alone, as an earlier version wrote it", [&] {
             std::string text = TestFolder::Read(journal);
             const std::string named = "\nZ 14:updatefile.zip";
             const std::size_t z = text.find(named + " ");
             ASSERT_NE(z, std::string::npos) << text;
             text.erase(z + named.size(), text.find('\n', z + 1) - (z + named.size()));
             TestFolder::Write(journal, text);
         },
         "its journal, written by an earlier version of this program, does not record what its archive " +
             archive.string() + " held, so that archive is not used"},
        // Told as the box of an update refused the same way says it, not by an exit code.
        {"the install folder may not be written", [&] { locked.emplace(install.InstallDir()); },
         platform::ToUtf8(platform::FormatW(FreshetString(227).c_str(), install.InstallDir().wstring().c_str()))},
        // No right an administrator could give: the file system's own reason. The files
        // outside bin/ went forward before it was met.
        {"bin/ is on a read-only file system", [&] { readOnly.emplace(install.InstallDir() / "bin"); },
         "bin/app.so cannot be kept as a backup: a link is refused (Read-only file system), a rename too "
         "(Read-only file system)",
         false},
    };
    std::vector<std::string> untried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        locked.reset();
        readOnly.reset();
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        fs::remove_all(archive.parent_path());
        // The install damaged by an update of the earlier version cut short.
        TestFolder::Write(install.InstallDir() / "bin" / "app.so", "half app");
        TestFolder::Write(journal, std::string(CMoveJournal::kEarlierHeader) +
                                       "\nR 10:bin/app.so 25:bin/app.so.freshet-old9-0 25:bin/app.so.freshet-new9-0\n");
        // The update goes forward over it; its second stage is killed once the product is
        // replaced.
        ::setenv("VARSK_FRESHET_STOP_AFTER_STEP", "5", 1);
        std::string log = RunUpdate();
        ::unsetenv("VARSK_FRESHET_STOP_AFTER_STEP");
        ASSERT_TRUE(fs::exists(archive)) << log;
        ASSERT_NE(TestFolder::Read(journal).find("\nW\nZ 14:updatefile.zip "), std::string::npos) << log;
        ASSERT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "half app") << log;
        c.spoil();
        if ((locked && !locked->IsSet()) || (readOnly && !readOnly->IsSet())) {
            untried.push_back(c.what);
            continue;
        }
        const auto damaged = Snapshot(install.InstallDir());

        fs::remove(install.ArgsFile());
        if (!c.told.empty()) {
            const std::string asked = NotFinishedForward(c.told);
            std::vector<std::string> read;
            const std::string text = AnswerBoxes({UpdateUri(2)}, {{asked, "No"}}, read);
            EXPECT_EQ(read, std::vector<std::string>{asked}) << text;
            EXPECT_NE(text.find("is not finished forward: " + c.told), std::string::npos) << text;
            if (c.untouched)
                EXPECT_EQ(Snapshot(install.InstallDir()), damaged);
            EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started over the damaged install";
            continue;
        }
        // Finished forward from the archive, asking nothing; the product of the archive runs.
        EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
        const std::string text = TestFolder::Read(install.folder / "start.log");
        EXPECT_NE(text.find("is finished forward"), std::string::npos) << text;
        EXPECT_EQ(text.find("without an answerer"), std::string::npos) << text;
        EXPECT_TRUE(TestFolder::Read(install.InstallDir() / "product") == product) << "the product is the archive's";
        EXPECT_EQ(fs::status(install.InstallDir() / "product").permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec);
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "plugins" / "lib.so"), "new lib");
        EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_FALSE(install.ProductArgs().empty()) << text;
        EXPECT_FALSE(fs::exists(archive)) << "an installed update's archive stays";
        // Every later start starts it.
        fs::remove(install.ArgsFile());
        EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
        EXPECT_FALSE(install.ProductArgs().empty()) << TestFolder::Read(install.folder / "start.log");
    }
    locked.reset();
    readOnly.reset();
    if (!untried.empty())
        GTEST_SKIP() << "the file system of the test folder refuses the immutable flag or a read-only mount: "
                     << untried.front() << " not tried";
}

// A start that cannot start the product says so on every road that starts it: the launch
// that only starts, the update dialog's start once the product is up to date, and the
// "/Loader" start. Its box, read from the window, says why (the lookup server that did
// not answer; the program file and what is wrong with it), and the log says the same.
TEST_F(UpdateRun, AStartThatCannotStartTheProductSaysWhyOnEveryRoad)
{
    // A port of 127.0.0.1 that is bound and never listens: a lookup server that does not
    // answer.
    const peers::SilentPort closed;
    ASSERT_NE(closed.Port(), 0);
    const int closedPort = closed.Port();
    server.Control("patch -");
    // The "/Loader" start runs from the installation: the product lies beside the program.
    const fs::path loaderProduct = install.ProgramDir() / "Varsk" / "product";
    const auto writeLoaderConfig = [&](int lookupPort) {
        fs::create_directories(install.ProgramDir() / "config");
        TestFolder::Write(install.ProgramDir() / "config" / "yolclient.yol",
                          "[PRODUCT]\nLID=18\nPID=Prod\nPTP=7\nCAP=Demo\nGRP=Varsk\nFNM=product\nDIP=127.0.0.1\nMSP=" +
                              std::to_string(lookupPort) + "\nDID=ACME\nUID=Kim\nALS=Kim Min\nRTP=2\n");
    };
    const auto damage = [](const fs::path& product, const std::string& how) {
        fs::remove(product);
        if (how == "not executable") {
            TestFolder::Write(product, "#!/bin/sh\n");
            fs::permissions(product, fs::perms(0644));
        } else if (how == "a link") {
            fs::copy_file(FreshetInstall::BinDir() / "freshet_product_standin", product.parent_path() / "real");
            fs::create_symlink("real", product);
        }
    };
    const auto fileWhy = [](const fs::path& product, const std::string& how) {
        const std::string file = product.string() + ": the program product ";
        if (how == "missing")
            return file + "does not open: No such file or directory";
        if (how == "not executable")
            return file + "is not executable (mode 0644)";
        return file + "is a link, not the program file itself";
    };
    const std::string lookupWhy = "the classroom lookup server 127.0.0.1:" + std::to_string(closedPort) + " did not answer";
    struct Case {
        std::string road;
        std::string how;
    };
    std::vector<Case> cases;
    for (const char* road : {"launch", "dialog", "loader"}) {
        for (const char* how : {"lookup server down", "missing", "not executable", "a link"}) {
            // The dialog's start after an update looks nothing up, and a missing product
            // makes its run install it.
            if (std::string(road) != "dialog" || (std::string(how) != "lookup server down" && std::string(how) != "missing"))
                cases.push_back({road, how});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road + ": " + c.how);
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        fs::remove_all(install.ProgramDir() / "Varsk");
        fs::create_directories(install.ProgramDir() / "Varsk");
        fs::copy_file(install.InstallDir() / "product", loaderProduct);
        const bool lookupDown = c.how == "lookup server down";
        const fs::path product = c.road == "loader" ? loaderProduct : install.InstallDir() / "product";
        if (!lookupDown)
            damage(product, c.how);
        std::vector<std::string> args;
        if (c.road == "loader") {
            writeLoaderConfig(lookupDown ? closedPort : server.LookupPort());
            args = {"/Loader"};
        } else {
            args = {UpdateUri(c.road == "launch" ? 2 : 0, lookupDown ? closedPort : 0)};
        }
        const std::string why = lookupDown ? lookupWhy : fileWhy(product, c.how);
        const std::string box = platform::ToUtf8(FreshetString(215)) + "\n" + why;
        fs::remove(install.ArgsFile());
        std::vector<std::string> read;
        const std::string text = AnswerBoxes(args, {{box, "OK"}}, read);
        EXPECT_EQ(read, std::vector<std::string>{box}) << text;
        EXPECT_NE(text.find(": the product does not start: " + why), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << text;
    }
    fs::remove(install.ProgramDir() / "config" / "yolclient.yol");
    server.Control("patch /pkg/update.zip");
}


// Another program (another update) takes the install's lock the moment the run's own
// second stage has ended: the dialog waits for it beside its window, which shows the
// wait (text 230), paints itself again when covered and uncovered, and whose Cancel
// ends the run at once.
TEST_F(UpdateRun, AfterItsSecondStageTheDialogWaitsForAnotherUpdateBesideItsWindow)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", List("2.0", {{"master_7.xml", "config"}})}, {"Prod.xml", LibUpdateProductList()},
             {"lib.so", "new lib"}});
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const fs::path log = install.folder / "freshet.log";
    auto launched = std::async(std::launch::async, [&] {
        return RunFreshet({UpdateUri()}, log, 120000, {"VARSK_FRESHET_PAUSE_AT_EXIT=1"});
    });
    const auto dialog = person.WaitForWindow("Demo", std::chrono::seconds(60));
    ASSERT_TRUE(dialog.has_value()) << TestFolder::Read(log);
    pid_t stage = 0;
    ASSERT_TRUE(PollUntil([&] { return (stage = StoppedSecondStage(install.InstallDir())) != 0; },
                          std::chrono::seconds(60)))
        << TestFolder::Read(log);
    // The other program holds the lock from before the second stage ends.
    const int other = ::open(install.InstallDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    const auto status = [&] { return person.Grab(dialog->x + 20, dialog->y + 45, dialog->width - 40, 35); };
    const XTestInput::Shot before = status();
    ::kill(stage, SIGCONT);
    ASSERT_TRUE(PollUntil([&] { return TestFolder::Read(log).find("waits for the update under way") != std::string::npos; },
                          std::chrono::seconds(60)))
        << TestFolder::Read(log);
    XTestInput::Shot waiting;
    EXPECT_TRUE(PollUntil([&] {
        waiting = status();
        return waiting.pixels != before.pixels && TextLines(waiting) >= 2;
    }, std::chrono::seconds(30)))
        << "the dialog does not show the wait";

    // Covered by a window of another program and uncovered, it paints itself again.
    XTestInput::Shot again;
    EXPECT_TRUE(CoverAndUncover(xvfb.Display(), *dialog, status, waiting, again))
        << "the dialog did not paint itself again";

    // The Cancel button: 115 pixels in from the right edge and 40 up from the bottom.
    person.Click(dialog->x + dialog->width - 115 + 47, dialog->y + dialog->height - 40 + 13);
    ASSERT_EQ(launched.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the cancel did not end the run";
    EXPECT_EQ(launched.get(), 0);
    EXPECT_NE(TestFolder::Read(log).find("the wait for the update under way was cancelled"), std::string::npos)
        << TestFolder::Read(log);
    ::close(other);
    EXPECT_TRUE(PollUntil([&] { return person.Windows("Demo").empty(); }, std::chrono::seconds(30)));
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Two starts at once over an install an update left damaged, whose archive its journal
// records: one finishes it forward, the other waits for that and finds it whole; both
// start the product and neither tells of a failure. Again and again, so that every
// order of the two shows.
TEST_F(UpdateRun, TwoStartsAtOnceFinishTheInstallForwardOnce)
{
    const fs::path archive = DownloadedArchive();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DamageUnderTheForwardArchive();
        if (HasFatalFailure())
            return;
        // Each start's product writes its own record.
        const auto start = [&](const std::string& name) {
            fs::remove(install.folder / (name + ".args"));
            return std::async(std::launch::async, [&, name] {
                return RunFreshet({UpdateUri(2)}, install.folder / (name + ".log"), 120000,
                                  {"FRESHET_STANDIN_OUT=" + (install.folder / (name + ".args")).string()});
            });
        };
        auto first = start("first");
        auto second = start("second");
        EXPECT_EQ(first.get(), 0);
        EXPECT_EQ(second.get(), 0);
        for (const std::string name : {"first", "second"}) {
            const std::string text = TestFolder::Read(install.folder / (name + ".log"));
            EXPECT_EQ(text.find("without an answerer"), std::string::npos) << name << "\n" << text;
            EXPECT_EQ(text.find("is not finished forward"), std::string::npos) << name << "\n" << text;
            EXPECT_TRUE(PollUntil([&] { return fs::exists(install.folder / (name + ".args")); }, std::chrono::seconds(30)))
                << name << ": the product did not start\n" << text;
        }
        EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
        EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
        EXPECT_FALSE(fs::exists(install.InstallDir() / CMoveJournal::kFileName));
        if (HasFailure())
            break;
    }
}

// Finishing an install forward goes on beside the window of the start that only starts
// the product: while its second stage works (here stopped once it has taken the install
// for the update), the start's window shows the wait, paints itself again when covered,
// and its Cancel ends the start at once; the finish goes on and the next start runs the
// product.
TEST_F(UpdateRun, FinishingForwardGoesOnBesideTheStartsWindow)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    const fs::path archive = DownloadedArchive();
    DamageUnderTheForwardArchive();
    ASSERT_FALSE(HasFatalFailure());
    fs::remove(install.ArgsFile());
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const fs::path log = install.folder / "freshet.log";
    auto launched = std::async(std::launch::async, [&] {
        return RunFreshet({UpdateUri(2)}, log, 120000, {"VARSK_FRESHET_PAUSE_AFTER_STEP=1"});
    });
    pid_t stage = 0;
    ASSERT_TRUE(PollUntil([&] { return (stage = StoppedSecondStage(install.InstallDir())) != 0; },
                          std::chrono::seconds(60)))
        << TestFolder::Read(log);
    const auto dialog = person.WaitForWindow("Demo", std::chrono::seconds(60));
    ASSERT_TRUE(dialog.has_value()) << "no window while the install is finished forward\n" << TestFolder::Read(log);
    const auto status = [&] { return person.Grab(dialog->x + 20, dialog->y + 45, dialog->width - 40, 35); };
    XTestInput::Shot waiting;
    EXPECT_TRUE(PollUntil([&] {
        waiting = status();
        return TextLines(waiting) >= 2;
    }, std::chrono::seconds(30)))
        << "the window does not show the wait";
    XTestInput::Shot again;
    EXPECT_TRUE(CoverAndUncover(xvfb.Display(), *dialog, status, waiting, again))
        << "the window did not paint itself again";
    // The Cancel button: 115 pixels in from the right edge and 40 up from the bottom.
    person.Click(dialog->x + dialog->width - 115 + 47, dialog->y + dialog->height - 40 + 13);
    ASSERT_EQ(launched.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the cancel did not end the start";
    EXPECT_EQ(launched.get(), 0);
    EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started before the install was whole";
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The finish goes on to its end; the next start runs the product.
    ::kill(stage, SIGCONT);
    EXPECT_TRUE(PollUntil([&] { return !fs::exists(install.InstallDir() / CMoveJournal::kFileName); },
                          std::chrono::seconds(60)));
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    EXPECT_FALSE(install.ProductArgs().empty()) << TestFolder::Read(install.folder / "start.log");
}

namespace {

// The folders of the download folder `folder` that a finish forward unpacks into.
std::vector<std::string> ForwardFolders(const fs::path& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().find(".forward-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    }
    return found;
}

}  // namespace

// A finish forward cut short leaves the folder it unpacked into, and, cut once its update
// stood, the spent archive. Three starts over a damaged install each have theirs killed at
// another step (once its journal has taken the update over, once a file is in place, right
// after the commit record); each start that comes next clears, under the install's lock,
// what the cut one left. One more, cut once its journal is gone, leaves no archive either
// (it goes before the journal). Then a start finds one whole install, no unpack folder and
// no archive in the download folder, and runs the product.
TEST_F(UpdateRun, ACutFinishForwardLeavesNoCopyBehind)
{
    const fs::path archive = DownloadedArchive();
    DamageUnderTheForwardArchive();
    ASSERT_FALSE(HasFatalFailure());
    const fs::path journal = install.InstallDir() / CMoveJournal::kFileName;
    // The steps of this finish forward (MoveJournal.h): 1 the journal that takes the update
    // over, 4 bin/app.so put in place, 19 the commit record, 23 the journal removed.
    struct Cut {
        int step;
        std::vector<std::string> logged;  // by the start that cut it, once it looked again
    } cuts[] = {
        {1, {"damaged", "a cut finish forward left is removed"}},
        {4, {"damaged", "a cut finish forward left is removed"}},
        {19,
         {"it is kept", "a cut finish forward left is removed",
          "the installed update's archive " + archive.string() + " is removed"}},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("cut after step " + std::to_string(cut.step));
        const fs::path log = install.folder / ("cut-" + std::to_string(cut.step) + ".log");
        EXPECT_EQ(RunFreshet({UpdateUri(2)}, log, 120000, {"VARSK_FRESHET_STOP_AFTER_STEP=" + std::to_string(cut.step)}),
                  0);
        const std::string text = TestFolder::Read(log);
        ASSERT_NE(text.find("FinishForwardFromArchive : the damaged"), std::string::npos) << text;
        for (const std::string& line : cut.logged)
            EXPECT_NE(text.find(line), std::string::npos) << "not logged: " << line << "\n" << text;
    }
    // The last cut came after the update stood: its start found it kept and cleared the
    // spent archive.
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(ForwardFolders(archive.parent_path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(archive)) << "the installed update's archive stays";
    // Cut once its journal is gone (step 23): the archive went before the journal, so that
    // no archive is left that no record names.
    DamageUnderTheForwardArchive();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "cut-last.log", 120000,
                         {"VARSK_FRESHET_STOP_AFTER_STEP=23"}),
              0);
    EXPECT_NE(TestFolder::Read(install.folder / "cut-last.log").find("ended from outside"), std::string::npos)
        << TestFolder::Read(install.folder / "cut-last.log");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(archive)) << "an archive no record names stays";
    fs::remove(install.ArgsFile());
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    const std::string text = TestFolder::Read(install.folder / "start.log");
    EXPECT_EQ(text.find("without an answerer"), std::string::npos) << text;
    EXPECT_FALSE(install.ProductArgs().empty()) << text;
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "plugins" / "lib.so"), "new lib");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.0");
    EXPECT_EQ(ForwardFolders(archive.parent_path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(archive));
}

// Each install's start clears only what a finish forward of that install left in its
// own download folder, under that install's lock. A second install of the product
// (another group) starts while the first one's finish forward stands paused with its
// unpack folder: that folder stays, and the finish goes on to its end; so does a start of
// an install that is not there.
// A person's folders of the same form
// (update.forward-backup, photos.forward-2024ab) stay, and so does a link named like an
// unpack folder that leads to a folder holding a copy of the paused run's mark: nothing
// behind it goes. An update cut once it stood leaves its archive, spent; a new download
// of the same size in its place is another archive, and stays.
TEST_F(UpdateRun, AStartClearsOnlyWhatItsOwnInstallsFinishForwardLeft)
{
    const fs::path archive = DownloadedArchive();
    const fs::path downloads = archive.parent_path();
    const fs::path other = install.folder / "pf" / "Other" / "Prod";
    fs::create_directories(other.parent_path());
    fs::copy(install.InstallDir(), other, fs::copy_options::recursive);
    DamageUnderTheForwardArchive();
    ASSERT_FALSE(HasFatalFailure());
    fs::remove(install.ArgsFile());
    const fs::path log = install.folder / "paused.log";
    auto paused = std::async(std::launch::async, [&] {
        return RunFreshet({UpdateUri(2)}, log, 120000, {"VARSK_FRESHET_PAUSE_AFTER_STEP=1"});
    });
    pid_t stage = 0;
    ASSERT_TRUE(PollUntil([&] { return (stage = StoppedSecondStage(install.InstallDir())) != 0; },
                          std::chrono::seconds(60)))
        << TestFolder::Read(log);
    const std::vector<std::string> live = ForwardFolders(downloads);
    ASSERT_EQ(live.size(), 1u) << TestFolder::Read(log);
    const fs::path mark = downloads / live.front() / ".freshet-forward";
    ASSERT_TRUE(fs::is_regular_file(mark));
    // A person's folders of the unpack folders' form, and a planted link.
    const fs::path outside = install.folder / "outside";
    fs::create_directories(outside);
    TestFolder::Write(outside / "keep.txt", "a person's file");
    fs::copy_file(mark, outside / ".freshet-forward");
    const std::vector<std::string> persons = {"update.forward-backup", "photos.forward-2024ab"};
    const auto plant = [&] {
        for (const std::string& name : persons) {
            fs::create_directories(downloads / name);
            TestFolder::Write(downloads / name / "keep.txt", "a person's file");
        }
        fs::create_directory_symlink(outside, downloads / "updatefile.forward-Zz0918");
    };
    plant();
    std::vector<std::string> stays = persons;
    stays.insert(stays.end(), {"updatefile.forward-Zz0918"});
    std::sort(stays.begin(), stays.end());
    const auto untouched = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const std::string& name : persons)
            EXPECT_EQ(TestFolder::Read(downloads / name / "keep.txt"), "a person's file") << name;
        EXPECT_TRUE(fs::is_symlink(downloads / "updatefile.forward-Zz0918"));
        EXPECT_EQ(TestFolder::Read(outside / "keep.txt"), "a person's file");
        EXPECT_TRUE(fs::exists(outside / ".freshet-forward"));
    };
    // The other install starts its product; the first one's unpack folder stays.
    const fs::path otherArgs = install.folder / "other.args";
    EXPECT_EQ(RunFreshet({UpdateUri(2, 0, "ACME", "Other")}, install.folder / "other.log", 120000,
                         {"FRESHET_STANDIN_OUT=" + otherArgs.string()}),
              0);
    EXPECT_TRUE(PollUntil([&] { return fs::exists(otherArgs); }, std::chrono::seconds(30)))
        << TestFolder::Read(install.folder / "other.log");
    EXPECT_TRUE(fs::exists(downloads / live.front() / "app.so")) << TestFolder::Read(install.folder / "other.log");
    untouched("after the other install's start");
    // A start of an install of the product whose folder is not there holds no lock to
    // clear under: it clears nothing, and says nothing of it.
    RunFreshet({UpdateUri(2, 0, "ACME", "Gone")}, install.folder / "gone.log", 120000);
    const std::string gone = TestFolder::Read(install.folder / "gone.log");
    EXPECT_EQ(gone.find("ClearEarlierRuns"), std::string::npos) << gone;
    EXPECT_TRUE(fs::exists(downloads / live.front() / "app.so")) << gone;
    untouched("after the start of an install that is not there");
    ::kill(stage, SIGCONT);
    EXPECT_TRUE(PollUntil([&] { return !fs::exists(install.InstallDir() / CMoveJournal::kFileName); },
                          std::chrono::seconds(60)));
    EXPECT_EQ(paused.get(), 0);
    EXPECT_NE(TestFolder::Read(log).find("is finished forward"), std::string::npos) << TestFolder::Read(log);
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "app.so"), "new app");
    // The first install's own starts clear under its lock: only its own.
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "start.log", 120000), 0);
    untouched("after the first install's start");
    std::vector<std::string> left = ForwardFolders(downloads);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, stays);

    // A finish forward (its second stage, as a start runs it) cut once the update stood
    // (step 20, its commit record): the next start finds it kept. The archive in the download
    // folder by then is a new download of the same size.
    DamageUnderTheForwardArchive();
    ASSERT_FALSE(HasFatalFailure());
    plant();
    EXPECT_EQ(RunFreshet({"/CopyFile", "/FWD", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                          install.InstallDir().string()},
                         install.folder / "cut.log", 60000, {"VARSK_FRESHET_STOP_AFTER_STEP=20"}),
              -1);
    ASSERT_TRUE(fs::exists(archive)) << TestFolder::Read(install.folder / "cut.log");
    ASSERT_EQ(ForwardFolders(downloads).size(), stays.size() + 1) << TestFolder::Read(install.folder / "cut.log");
    ASSERT_NE(TestFolder::Read(install.InstallDir() / CMoveJournal::kFileName).find("\nC\n"), std::string::npos)
        << "not cut once the update stood";
    std::string download = TestFolder::Read(archive);
    ASSERT_FALSE(download.empty());
    for (char& c : download)
        c = static_cast<char>(c ^ 0x5a);
    TestFolder::Write(install.folder / "new-download.zip", download);
    fs::rename(install.folder / "new-download.zip", archive);
    EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / "kept.log", 120000), 0);
    const std::string kept = TestFolder::Read(install.folder / "kept.log");
    EXPECT_NE(kept.find("it is kept"), std::string::npos) << kept;
    EXPECT_EQ(TestFolder::Read(archive), download) << "a new download of the spent archive's size is removed\n" << kept;
    untouched("after the kept update's start");
    left = ForwardFolders(downloads);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, stays) << "the cut run's unpack folder stays\n" << kept;
}

// Two installs of the product (groups Varsk and Other), each left damaged by a cut update
// of the same archive, each downloaded into its own folder. The first one's start
// finishes its update forward and is cut once that stood (after its commit record), so
// that it clears its spent archive; the other's start then still finishes its own
// update from its own download. In either order both installs end whole at 5.0.
TEST_F(UpdateRun, TwoInstallsEachFinishTheirOwnCutUpdateInEitherOrder)
{
    const fs::path made = install.folder / "forward.zip";
    MakeZip(made, ForwardEntries());
    struct Install {
        const char* group;
        fs::path dir;
    };
    const Install varsk{"Varsk", install.InstallDir()};
    const Install other{"Other", install.folder / "pf" / "Other" / "Prod"};
    ASSERT_NE(DownloadFolder(varsk.dir), DownloadFolder(other.dir));
    for (const auto& [first, second] : {std::pair{varsk, other}, std::pair{other, varsk}}) {
        SCOPED_TRACE(std::string(first.group) + " first");
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        fs::remove_all(other.dir);
        fs::create_directories(other.dir.parent_path());
        fs::copy(install.InstallDir(), other.dir, fs::copy_options::recursive);
        for (const Install& each : {varsk, other}) {
            ::DamageUnderARecordedArchive(install, made, DownloadFolder(each.dir) / "updatefile.zip", ForwardEntries(),
                                          each.dir);
            ASSERT_FALSE(HasFatalFailure());
        }
        const fs::path firstLog = install.folder / (std::string(first.group) + "-cut.log");
        EXPECT_EQ(RunFreshet({UpdateUri(2, 0, "ACME", first.group)}, firstLog, 120000,
                             {"VARSK_FRESHET_STOP_AFTER_STEP=19"}),
                  0);
        const std::string cut = TestFolder::Read(firstLog);
        EXPECT_NE(cut.find("it is kept"), std::string::npos) << cut;
        EXPECT_FALSE(fs::exists(DownloadFolder(first.dir) / "updatefile.zip")) << cut;
        EXPECT_TRUE(fs::exists(DownloadFolder(second.dir) / "updatefile.zip"))
            << "the other install's download is gone\n" << cut;
        const fs::path secondLog = install.folder / (std::string(second.group) + "-start.log");
        const fs::path secondArgs = install.folder / (std::string(second.group) + ".args");
        fs::remove(secondArgs);
        EXPECT_EQ(RunFreshet({UpdateUri(2, 0, "ACME", second.group)}, secondLog, 120000,
                             {"FRESHET_STANDIN_OUT=" + secondArgs.string()}),
                  0);
        const std::string started = TestFolder::Read(secondLog);
        EXPECT_NE(started.find("is finished forward"), std::string::npos) << started;
        EXPECT_TRUE(PollUntil([&] { return fs::exists(secondArgs); }, std::chrono::seconds(30))) << started;
        for (const Install& each : {varsk, other}) {
            SCOPED_TRACE(each.group);
            EXPECT_FALSE(fs::exists(each.dir / CMoveJournal::kFileName));
            EXPECT_EQ(TestFolder::Read(each.dir / "bin" / "app.so"), "new app");
            EXPECT_EQ(TestFolder::Read(each.dir / "plugins" / "lib.so"), "new lib");
            EXPECT_EQ(ReadListVersion((each.dir / "config" / "Prod.xml").string()), L"5.0");
            EXPECT_FALSE(fs::exists(DownloadFolder(each.dir) / "updatefile.zip"));
            EXPECT_EQ(ForwardFolders(DownloadFolder(each.dir)), std::vector<std::string>{});
        }
    }
}

// A finish forward cut with its unpack folder full (after step 4, bin/app.so in place),
// then the power gone: the install folder is removed and installed again. The next start
// of the new install clears the cut run's folder, which names the folder that stood at
// this path before, once no run holds it (a run of the removed folder that still lives
// holds it: it stays meanwhile). A run killed between making its unpack folder and
// marking it leaves it empty: that goes too; a person's folder of the same form with
// their file in it stays.
TEST_F(UpdateRun, AReinstalledInstallAndACutBeforeTheMarkLeaveNoUnpackFolder)
{
    const fs::path archive = DownloadedArchive();
    const fs::path downloads = archive.parent_path();
    DamageUnderTheForwardArchive();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(RunFreshet({"/CopyFile", "/FWD", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                          install.InstallDir().string()},
                         install.folder / "cut.log", 60000, {"VARSK_FRESHET_STOP_AFTER_STEP=4"}),
              -1);
    const std::vector<std::string> cut = ForwardFolders(downloads);
    ASSERT_EQ(cut.size(), 1u) << TestFolder::Read(install.folder / "cut.log");
    ASSERT_TRUE(fs::exists(downloads / cut.front() / "lib.so")) << TestFolder::Read(install.folder / "cut.log");
    // Removed and installed again: the new folder is made while the old one still stands,
    // so that it is another folder whatever numbers the file system hands out.
    const fs::path removed = install.folder / "pf" / "Varsk" / "Prod.removed";
    fs::rename(install.InstallDir(), removed);
    InstallOldVersion();
    fs::remove_all(removed);
    // What a run killed right after making its unpack folder leaves, and a person's folder.
    fs::create_directory(downloads / "updatefile.forward-Q7x2Lm");
    fs::create_directory(downloads / "photos.forward-2024ab");
    TestFolder::Write(downloads / "photos.forward-2024ab" / "keep.txt", "a person's file");
    const auto start = [&](const std::string& name) {
        fs::remove(install.ArgsFile());
        EXPECT_EQ(RunFreshet({UpdateUri(2)}, install.folder / name, 120000), 0);
        EXPECT_FALSE(install.ProductArgs().empty()) << TestFolder::Read(install.folder / name);
        return TestFolder::Read(install.folder / name);
    };
    {
        // A run of the removed folder still holds the cut folder.
        const int held = ::open((downloads / cut.front()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const std::string text = start("held.log");
        ::close(held);
        EXPECT_TRUE(fs::exists(downloads / cut.front() / "lib.so")) << "a folder a live run holds is cleared\n" << text;
        EXPECT_FALSE(fs::exists(downloads / "updatefile.forward-Q7x2Lm")) << text;
    }
    const std::string text = start("start.log");
    EXPECT_NE(text.find(cut.front() + " a cut finish forward left is removed (of the install folder that stood here "
                                      "before)"),
              std::string::npos)
        << text;
    EXPECT_EQ(ForwardFolders(downloads), std::vector<std::string>{"photos.forward-2024ab"}) << text;
    EXPECT_EQ(TestFolder::Read(downloads / "photos.forward-2024ab" / "keep.txt"), "a person's file");
}

// A finish forward that fails says why in the start's box (221), as the second stage met
// it, not by its exit code: a rename that meets an I/O error, a link where the update
// makes a folder (bin/new) or puts its lists (config). An archive that is not a regular
// file (a pipe put in its place by the program that starts the second stage) is refused
// at once, without waiting for a writer: the box comes while nobody writes into the pipe,
// and the install's lock is free meanwhile.
TEST_F(UpdateRun, ABoxSaysWhyAFinishForwardFailed)
{
    const std::string master = List("2.0", {{"master_7.xml", "config"}});
    const std::string product =
        List("5.0", {{"Prod.xml", "config"}, {"app.so", "bin"}, {"lib.so", "plugins"}, {"x.so", "bin/new"}});
    const std::vector<ziptest::ZipEntry> entries = {{"master_7.xml", master},
                                                    {"Prod.xml", product},
                                                    {"app.so", "new app"},
                                                    {"lib.so", "new lib"},
                                                    {"x.so", "new x"}};
    const fs::path archive = DownloadedArchive();
    const fs::path made = install.folder / "made.zip";
    const fs::path outside = install.folder / "outside";
    const fs::path ini = install.ProgramDir() / "freshet.ini";
    const std::string settings = TestFolder::Read(ini);
    MakeZip(made, entries);
    const auto lockFree = [&] {
        const int folder = ::open(install.InstallDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        EXPECT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0) << "the install's lock is held while the box stands";
        ::close(folder);
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::vector<std::string> env;
        std::string told;
        bool lockChecked = false;
    } cases[] = {
        {"a rename meets an I/O error", [] {},
         {"LD_PRELOAD=" + (FreshetInstall::BinDir() / "libfreshet_call_order.so").string(),
          "FRESHET_FAIL_RENAME_TO=/plugins/lib.so"},
         "plugins/lib.so cannot be put in place: Input/output error"},
        {"a link stands where the update makes a folder", [&] {
             fs::create_directory_symlink(outside, install.InstallDir() / "bin" / "new");
         },
         {}, "bin/new/x.so cannot be put in place: bin/new is not a folder: Not a directory"},
        {"a link stands where the update puts its lists", [&] {
             fs::copy(install.InstallDir() / "config", outside / "config");
             fs::remove_all(install.InstallDir() / "config");
             fs::create_directory_symlink(outside / "config", install.InstallDir() / "config");
         },
         {}, "config/master_7.xml cannot be put in place: config is not a folder: Not a directory"},
        {"a pipe is put in place of the archive", [&] {
             const fs::path wrapper = install.folder / "elevate.sh";
             TestFolder::Write(wrapper, "#!/bin/sh\nrm -f '" + archive.string() + "' && mkfifo '" + archive.string() +
                                            "' && exec \"$@\"\n");
             fs::permissions(wrapper, fs::perms(0755));
             TestFolder::Write(ini, settings + "[Programs]\nElevation=" + wrapper.string() + "\n");
         },
         {}, "its archive " + archive.string() + " is not a regular file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder::Write(ini, settings);
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        DamageUnderARecordedArchive(made, archive, entries);
        ASSERT_FALSE(HasFatalFailure());
        c.plant();
        fs::remove(install.ArgsFile());
        const std::string asked = NotFinishedForward(c.told);
        std::vector<std::string> read;
        const std::string text =
            AnswerBoxes({UpdateUri(2)}, {{asked, "No", c.lockChecked ? std::function<void()>(lockFree) : nullptr}},
                        read, c.env);
        EXPECT_EQ(read, std::vector<std::string>{asked}) << text;
        EXPECT_NE(text.find("is not finished forward: " + c.told), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << "the product started over the damaged install";
    }
    TestFolder::Write(ini, settings);
}

// The dialog's run (run type 0) by a launch and by "/Loader" that meets no server says
// which after the code of its box (210), as the starts without a dialog say it: the
// lookup server that did not answer, the one that gave no classroom server for the code,
// the update server that offers no installation of a product that is not there.
TEST_F(UpdateRun, TheDialogsBoxNamesTheServerItMissed)
{
    const peers::SilentPort closed;
    ASSERT_NE(closed.Port(), 0);
    server.Control("patch -");
    const std::string lookup = "the classroom lookup server 127.0.0.1:";
    const fs::path loaderProduct = install.ProgramDir() / "Varsk" / "product";
    struct Case {
        std::string road;
        std::string how;
    };
    std::vector<Case> cases;
    for (const char* road : {"launch", "loader"}) {
        for (const char* how : {"lookup server down", "unknown code", "missing product"})
            cases.push_back({road, how});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road + ": " + c.how);
        const int port = c.how == "lookup server down" ? closed.Port() : server.LookupPort();
        const std::string code = c.how == "unknown code" ? "NOSUCH" : "ACME";
        fs::remove_all(install.InstallDir());
        InstallOldVersion();
        fs::remove_all(install.ProgramDir() / "Varsk");
        fs::create_directories(install.ProgramDir() / "Varsk");
        fs::copy_file(install.InstallDir() / "product", loaderProduct);
        const fs::path product = c.road == "loader" ? loaderProduct : install.InstallDir() / "product";
        if (c.how == "missing product")
            fs::remove(product);
        std::vector<std::string> args;
        if (c.road == "loader") {
            fs::create_directories(install.ProgramDir() / "config");
            TestFolder::Write(install.ProgramDir() / "config" / "yolclient.yol",
                              "[PRODUCT]\nLID=18\nPID=Prod\nPTP=7\nCAP=Demo\nGRP=Varsk\nFNM=product\nDIP=127.0.0.1\n"
                              "MSP=" + std::to_string(port) + "\nUIP=127.0.0.1\nUPP=" +
                                  std::to_string(server.UpgradePort()) + "\nDID=" + code +
                                  "\nUID=Kim\nALS=Kim Min\nRTP=0\n");
            args = {"/Loader"};
        } else {
            args = {UpdateUri(0, port, code)};
        }
        std::string box = platform::ToUtf8(FreshetString(210)) + "\n";
        if (c.how == "lookup server down") {
            box += " (2)\n" + lookup + std::to_string(port) + " did not answer";
        } else if (c.how == "unknown code") {
            box += " (1)\n" + lookup + std::to_string(port) + " gave no classroom server for NOSUCH";
        } else {
            box += " (4)\nthe product is not installed (" + product.string() +
                   " is not there), and the update server 127.0.0.1:" + std::to_string(server.UpgradePort()) +
                   " offers no installation of Prod";
        }
        fs::remove(install.ArgsFile());
        std::vector<std::string> read;
        const std::string text = AnswerBoxes(args, {{box, "OK"}}, read);
        EXPECT_EQ(read, std::vector<std::string>{box}) << text;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << text;
    }
    fs::remove(install.ProgramDir() / "config" / "yolclient.yol");
    server.Control("patch /pkg/update.zip");
}
