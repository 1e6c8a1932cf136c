#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "freshet/Patcher.h"
#include "freshet/SecondStage.h"
#include "freshet/ShellRun.h"
#include "freshet/UnzipMove.h"
#include "freshet/Unzipper.h"
#include "freshet/XmlFileList.h"
#include "freshet/tests/FreshetFixture.h"
#include "freshet/tests/ZipFixture.h"
#include "platform/ModuleLog.h"
#include "platform/ProgramLaunch.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "testing/PlantedFifo.h"
#include "testing/PollUntil.h"
#include "testing/ProgramChild.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

using ziptest::Dir;
using ziptest::File;
using ziptest::Link;
using ziptest::MakeZip;
using ziptest::ZipEntry;

void Put(const fs::path& file, const std::string& bytes, fs::perms perms = fs::perms::none)
{
    fs::create_directories(file.parent_path());
    TestFolder::Write(file, bytes);
    if (perms != fs::perms::none)
        fs::permissions(file, perms);
}

std::string ListXml(const std::string& version, const std::vector<std::tuple<std::string, std::string, int>>& files)
{
    std::string xml = "<files_info" + (version.empty() ? std::string() : " ver=\"" + version + "\"") + ">\n";
    for (const auto& [name, ipath, type] : files)
        xml += "  <file" + (type ? " type=\"" + std::to_string(type) + "\"" : std::string()) + "><name>" + name +
               "</name><ipath>" + ipath + "</ipath></file>\n";
    return xml + "</files_info>\n";
}

// The product list naming itself and every file of `entries` (links included; a list
// names no folders).
ZipEntry ListOf(const std::vector<ZipEntry>& entries)
{
    std::vector<std::tuple<std::string, std::string, int>> files = {{"Prod.xml", "config", 0}};
    for (const ZipEntry& e : entries) {
        if (!e.dir)
            files.emplace_back(e.name, "", 0);
    }
    return File("Prod.xml", ListXml("1", files));
}

// `entries` behind the product list that names them.
std::vector<ZipEntry> Listed(std::vector<ZipEntry> entries)
{
    entries.insert(entries.begin(), ListOf(entries));
    return entries;
}


std::string Console(const std::function<void()>& run)
{
    using UseConsoleFn = void (*)(BOOL, short, short);
    if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
        useConsole(TRUE, 200, 5000);
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
}

std::wstring Program(const char* name) { return platform::FromUtf8(platform::MovableProgramFolder() + "/" + name); }

// ---- unpack callback recorder -----------------------------------------------------

struct Calls {
    std::mutex mutex;
    std::vector<std::tuple<int, std::uint64_t, std::uint64_t>> calls;
    static void On(int kind, std::uint64_t a, std::uint64_t b, const char*, void* self)
    {
        auto* c = static_cast<Calls*>(self);
        std::lock_guard lock(c->mutex);
        c->calls.emplace_back(kind, a, b);
    }
    std::vector<int> Kinds()
    {
        std::lock_guard lock(mutex);
        std::vector<int> kinds;
        for (const auto& call : calls)
            kinds.push_back(std::get<0>(call));
        return kinds;
    }
};

// Unpacks `archive` with CPatcher as an update whose lists are `lists` (the update of
// product 7 "Prod" has "master_7.xml" and "Prod.xml"), and waits for the worker.
int Unpack(const fs::path& archive, Calls& calls, bool programsAllowed = true,
           std::vector<std::wstring> lists = {L"Prod.xml"})
{
    CPatcher patcher;
    patcher.SetCallback(&Calls::On, &calls);
    patcher.SetProgramsAllowed(programsAllowed);
    patcher.SetFileLists(std::move(lists));
    const int count = patcher.Patch(archive.wstring().c_str());
    if (count > 0) {
        EXPECT_TRUE(patcher.DoneEvent().Wait(30000));
    }
    return count;
}

// ---- file lists -------------------------------------------------------------------

class ListTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Unpacked()); }
    fs::path Unpacked() const { return folder / "upgrade" / "updatefile"; }
    std::vector<FileListEntry> Parse(const std::string& xml)
    {
        Put(Unpacked() / "list.xml", xml);
        CUnzipMove move;
        const std::wstring line = L"/DNP \"" + (folder / "upgrade" / "updatefile.zip").wstring() + L"\" /SEP \"" +
                                  (folder / "install").wstring() + L"\"";
        EXPECT_TRUE(move.ParseCommandLine(line.c_str()));
        move.parseXMLFile(L"list");
        return move.GetEntries();
    }
    TestFolder folder;
};

TEST_F(ListTest, EntriesFollowTheListRules)
{
    for (const char* name : {"a.dll", "b.dll", "Setup.sh", "dup.txt", "DUP.TXT", "sub/a.dll", "plugins/p.so"})
        Put(Unpacked() / name, "x");
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::tuple<std::wstring, std::wstring, int>> entries;
    } cases[] = {
        {"names, paths and types in list order",
         "<FILES_INFO ver='1'><file><name>a.dll</name><ipath>bin</ipath></file>"
         "<FILE type='1'><name>Setup.sh</name><ipath></ipath></FILE>"
         "<file type='x'><name>b.dll</name><ipath>lib/x</ipath></file></FILES_INFO>",
         {{L"a.dll", L"bin", 0}, {L"Setup.sh", L"", 1}, {L"b.dll", L"lib/x", 0}}},
        {"ipath before name is the same entry",
         "<files_info><file><ipath>bin</ipath><name>a.dll</name></file></files_info>", {{L"a.dll", L"bin", 0}}},
        {"a first child that is not file ends the list",
         "<files_info><other/><file><name>a.dll</name><ipath>bin</ipath></file></files_info>", {}},
        {"reading stops at the first other child",
         "<files_info><file><name>a.dll</name><ipath>bin</ipath></file><other/>"
         "<file><name>b.dll</name><ipath>bin</ipath></file></files_info>",
         {{L"a.dll", L"bin", 0}}},
        {"a file missing from the archive is skipped",
         "<files_info><file><name>gone.dll</name><ipath>bin</ipath></file>"
         "<file><name>a.dll</name><ipath>bin</ipath></file></files_info>",
         {{L"a.dll", L"bin", 0}}},
        {"names are taken exactly: one that differs in case is another file",
         "<files_info><file><name>dup.txt</name><ipath>a</ipath></file>"
         "<file><name>DUP.TXT</name><ipath>a</ipath></file></files_info>",
         {{L"dup.txt", L"a", 0}, {L"DUP.TXT", L"a", 0}}},
        {"a file for one folder counts once, for another folder again",
         "<files_info><file><name>a.dll</name><ipath>bin</ipath></file>"
         "<file><name>a.dll</name><ipath>bin/</ipath></file>"
         "<file><name>a.dll</name><ipath>lib</ipath></file></files_info>",
         {{L"a.dll", L"bin", 0}, {L"a.dll", L"lib", 0}}},
        {"two names for one place: the second is refused",
         "<files_info><file><name>sub/a.dll</name><ipath></ipath></file>"
         "<file><name>a.dll</name><ipath>sub</ipath></file></files_info>",
         {{L"sub/a.dll", L"", 0}}},
        {"a name of a folder is refused, with or without its separator",
         "<files_info><file><name>plugins</name><ipath>bin</ipath></file>"
         "<file><name>plugins/</name><ipath>bin</ipath></file>"
         "<file><name>a.dll</name><ipath>bin</ipath></file></files_info>",
         {{L"a.dll", L"bin", 0}}},
        {"a file without ipath or name adds nothing",
         "<files_info><file><name>a.dll</name></file><file><ipath>x</ipath></file></files_info>", {}},
        {"another root adds nothing", "<files><file><name>a.dll</name><ipath>bin</ipath></file></files>", {}},
        {"a broken document adds nothing", "<files_info><file><name>a.dll</name>", {}},
        {"names and ipaths that leave their folder are skipped",
         "<files_info><file><name>../a.dll</name><ipath>bin</ipath></file>"
         "<file><name>/etc/passwd</name><ipath>bin</ipath></file>"
         "<file><name>a.dll</name><ipath>../../outside</ipath></file>"
         "<file><name>a.dll</name><ipath>/usr/lib</ipath></file>"
         "<file><name>b.dll</name><ipath>bin\\..\\..</ipath></file></files_info>",
         {}},
        {"a name of 100 characters or an ipath of 260 is refused, not cut",
         "<files_info><file><name>" + std::string(96, 'n') + ".dll</name><ipath>bin</ipath></file>"
         "<file><name>a.dll</name><ipath>" + std::string(260, 'p') + "</ipath></file></files_info>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::tuple<std::wstring, std::wstring, int>> got;
        for (const FileListEntry& e : Parse(c.xml))
            got.emplace_back(e.name, e.ipath, e.type);
        EXPECT_EQ(got, c.entries);
    }
}

TEST_F(ListTest, VersionIsTheRootsVerAttributeUpTo19Characters)
{
    struct Case { std::string xml; std::wstring version; } cases[] = {
        {"<files_info ver=\"1.2.3\"/>", L"1.2.3"},
        {"<Files_Info ver=\"1234567890123456789012\"/>", L"1234567890123456789"},
        {"<files_info/>", L""},
        {"<other ver=\"1\"/>", L""},
        {"not xml", L""},
    };
    for (const Case& c : cases) {
        Put(folder / "v.xml", c.xml);
        EXPECT_EQ(ReadListVersion((folder / "v.xml").string()), c.version) << c.xml;
    }
    EXPECT_EQ(ReadListVersion((folder / "missing.xml").string()), L"");
}

// A FIFO planted at a list's name or at an archive's is refused at once: the list does
// not load and the archive does not open (the update is then refused, nothing moved).
// A read that waited there for a writer would wait for ever (PlantedFifo lets it go on
// past a bound, and the test fails).
TEST_F(ListTest, AFifoAtAListsOrAnArchivesNameIsRefusedAtOnce)
{
    const fs::path name = folder / "planted.xml";
    const struct {
        const char* what;
        std::function<bool()> refused;
    } cases[] = {
        {"the list's files", [&] { return !ReadFileList(name.string(), [](const FileListEntry&) {}); }},
        {"the list's version", [&] { return ReadListVersion(name.string()).empty(); }},
        {"the archive", [&] { return !CUnzipper().Open(name.c_str()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(name);
        PlantedFifo fifo(name);
        ASSERT_TRUE(fifo.Planted());
        const bool refused = c.refused();
        EXPECT_FALSE(fifo.Waited()) << "the read waited at the FIFO";
        EXPECT_TRUE(refused);
    }
}

// ---- unpacking --------------------------------------------------------------------

TEST(Unpack, CallbacksComeInOrderAndFilesKeepTheirDates)
{
    TestFolder folder;
    const fs::path archive = folder / "updatefile.zip";
    const std::vector<ZipEntry> entries = Listed({File("a.txt", std::string(5000, 'a')),
                                                  Dir("sub/"),
                                                  File("sub/b.txt", "bb"),
                                                  File("run.sh", "#!/bin/sh\nexit 0\n", 0755)});
    MakeZip(archive, entries);
    Calls calls;
    ASSERT_EQ(Unpack(archive, calls), 5);
    // The list first, then the files it names in archive order (the folder entry is
    // no file to count).
    const std::uint64_t list = entries.front().data.size();
    const std::vector<std::tuple<int, std::uint64_t, std::uint64_t>> expected = {
        {1, list, list}, {0, 4, 1}, {1, 5000, 2048}, {1, 5000, 4096}, {1, 5000, 5000}, {0, 4, 2},
        {1, 2, 2},       {0, 4, 3}, {1, 17, 17},     {0, 4, 4},       {2, 0, 0},
    };
    EXPECT_EQ(calls.calls, expected);

    const fs::path out = folder / "updatefile";
    EXPECT_EQ(TestFolder::Read(out / "a.txt"), std::string(5000, 'a'));
    EXPECT_EQ(TestFolder::Read(out / "sub" / "b.txt"), "bb");
    EXPECT_NE(fs::status(out / "run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
    std::tm when{};
    when.tm_year = 2024 - 1900, when.tm_mon = 4, when.tm_mday = 17, when.tm_hour = 10, when.tm_min = 30;
    when.tm_isdst = -1;
    struct stat info {};
    ASSERT_EQ(::stat((out / "a.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, std::mktime(&when)) << "the entry's local date and time";
}

TEST(Unpack, FilesAreRunnableOnlyFromAnAllowedHost)
{
    TestFolder folder;
    const fs::path archive = folder / "updatefile.zip";
    MakeZip(archive, Listed({File("run.sh", "#!/bin/sh\nexit 0\n", 0755)}));
    Calls calls;
    ASSERT_EQ(Unpack(archive, calls, false), 2);
    EXPECT_EQ(fs::status(folder / "updatefile" / "run.sh").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(Unpack, DamagedArchivesReportFailureOrDoNotOpen)
{
    TestFolder folder;
    const std::vector<ZipEntry> entries = Listed({File("good.txt", "good"),
                                                  File("bad.bin", std::string(9000, 'q'), 0644, true)});
    // A checksum mismatch: the damaged entry fails, kind 3 ends it, and nothing of the
    // run is left: its folder goes with the entries written before.
    const fs::path corrupt = folder / "corrupt.zip";
    MakeZip(corrupt, entries, ",\"corrupt\":\"bad.bin\"");
    Calls calls;
    ASSERT_EQ(Unpack(corrupt, calls), 3);
    const std::vector<int> kinds = calls.Kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), 3);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 2), 0);
    EXPECT_FALSE(fs::exists(folder / "corrupt"));

    // A cut archive has lost its directory: it does not open, no worker, no callback.
    const fs::path cut = folder / "cut.zip";
    MakeZip(cut, entries, ",\"cut\":40");
    Calls none;
    EXPECT_EQ(Unpack(cut, none), 0);
    EXPECT_TRUE(none.Kinds().empty());
    EXPECT_FALSE(fs::exists(folder / "cut"));
    Put(folder / "text.zip", "not an archive");
    EXPECT_EQ(Unpack(folder / "text.zip", none), 0);
}

// Stops the run at the first block of an entry other than the list.
struct StopOnFirstBlock {
    CPatcher* patcher = nullptr;
    Calls calls;
    static void On(int kind, std::uint64_t a, std::uint64_t b, const char* name, void* self)
    {
        auto* s = static_cast<StopOnFirstBlock*>(self);
        Calls::On(kind, a, b, name, &s->calls);
        if (kind == 1 && s->patcher && std::string(name) != "Prod.xml") {
            s->patcher->SetPatchStop();
            s->patcher = nullptr;
        }
    }
};

TEST(Unpack, StopEndsTheWorkerAndLeavesNoPartialFile)
{
    TestFolder folder;
    const fs::path archive = folder / "updatefile.zip";
    MakeZip(archive, Listed({File("one.bin", std::string(50000, 'o')), File("two.bin", std::string(50000, 't'))}));
    StopOnFirstBlock stopper;
    CPatcher patcher;
    stopper.patcher = &patcher;
    patcher.SetCallback(&StopOnFirstBlock::On, &stopper);
    patcher.SetFileLists({L"Prod.xml"});
    ASSERT_EQ(patcher.Patch(archive.wstring().c_str()), 3);
    ASSERT_TRUE(patcher.DoneEvent().Wait(30000));
    const std::vector<int> kinds = stopper.calls.Kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 2), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1), 2) << "the list's block and the first block of one.bin";
    EXPECT_FALSE(fs::exists(folder / "updatefile"));
}

TEST(Unpack, EntriesNoListNamesAreNeverWritten)
{
    TestFolder folder;
    const fs::path archive = folder / "updatefile.zip";
    constexpr std::size_t kStowaway = (64u << 10) + 7;
    MakeZip(archive, {File("master_7.xml", ListXml("1", {{"master_7.xml", "config", 0}, {"a.txt", "", 0}})),
                      File("a.txt", "a"),
                      File("stowaway.bin", std::string(kStowaway, 's')),
                      File("Prod.xml", ListXml("1", {{"Prod.xml", "config", 0}, {"sub/b.txt", "bin", 0}})),
                      Dir("sub/"),
                      File("sub/b.txt", "b"),
                      File("sub/c.txt", "c")});
    Calls calls;
    ASSERT_EQ(Unpack(archive, calls, true, {L"master_7.xml", L"Prod.xml"}), 7);
    EXPECT_EQ(calls.Kinds().back(), 2);
    std::vector<std::string> written;
    for (const auto& [path, kind] : Snapshot(folder / "updatefile"))
        written.push_back(path);
    EXPECT_EQ(written, (std::vector<std::string>{"Prod.xml", "a.txt", "master_7.xml", "sub", "sub/b.txt"}));
    for (const auto& [kind, a, b] : calls.calls)
        EXPECT_FALSE(kind == 1 && a == kStowaway) << "the unlisted entry was written";
}

// Guards a run against an entry of `size` declared bytes (or the marker size a zip64
// entry shows): its first block stops the run, unless `stop` is cleared.
struct StopWhenWriting {
    CPatcher patcher;
    std::uint64_t size = 0;
    bool stop = true;
    Calls calls;
    static void On(int kind, std::uint64_t a, std::uint64_t b, const char* name, void* self)
    {
        auto* s = static_cast<StopWhenWriting*>(self);
        Calls::On(kind, a, b, name, &s->calls);
        if (kind == 1 && s->stop && s->Watched(a))
            s->patcher.SetPatchStop();
    }
    // Runs the product list's update of `archive`; the callback kinds.
    std::vector<int> Run(const fs::path& archive)
    {
        patcher.SetCallback(&StopWhenWriting::On, this);
        patcher.SetFileLists({L"Prod.xml"});
        EXPECT_GT(patcher.Patch(archive.wstring().c_str()), 0);
        EXPECT_TRUE(patcher.DoneEvent().Wait(30000));
        return calls.Kinds();
    }
    bool Watched(std::uint64_t declared) const { return declared == size || declared >= 0xFFFFFFFFull; }
    std::uint64_t MostWritten()
    {
        std::uint64_t most = 0;
        for (const auto& [kind, a, b] : calls.calls)
            if (kind == 1 && Watched(a))
                most = std::max(most, b);
        return most;
    }
};

TEST(Unpack, DeclaredSizesAndFreeSpaceBoundWhatIsWritten)
{
    TestFolder folder;
    // An entry whose data runs past the size its directory declares: nothing beyond the
    // declared size is written, the entry fails and the run leaves nothing behind.
    {
        const fs::path archive = folder / "long.zip";
        MakeZip(archive, Listed({File("long.bin", std::string(100000, 'l'))}), ",\"declare\":{\"long.bin\":5000}");
        // The run goes on through the whole entry (its data is small), so that what is
        // written past the declared size would show.
        StopWhenWriting run;
        run.size = 5000;
        run.stop = false;
        EXPECT_EQ(run.Run(archive).back(), 3);
        EXPECT_GT(run.MostWritten(), 0u) << "the entry was never written";
        EXPECT_LE(run.MostWritten(), 5000u);
        EXPECT_FALSE(fs::exists(folder / "long"));
    }
    // More than the free space of the unpack folder's file system: refused before any
    // entry is written.
    {
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(folder.Path().c_str(), &disk), 0);
        const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
        constexpr std::uint64_t kDeclared = 0xFFFFFFF0ull;
        std::vector<ZipEntry> entries;
        std::string declared;
        for (std::uint64_t i = 0; i <= free / kDeclared; ++i) {
            entries.push_back(File("part" + std::to_string(i), "x"));
            declared += (i ? ",\"" : "\"") + entries.back().name + "\":" + std::to_string(kDeclared);
        }
        const fs::path archive = folder / "full.zip";
        MakeZip(archive, Listed(entries), ",\"declare\":{" + declared + "}");
        StopWhenWriting run;
        run.size = kDeclared;
        EXPECT_EQ(run.Run(archive).back(), 3);
        EXPECT_EQ(run.MostWritten(), 0u);
        EXPECT_FALSE(fs::exists(folder / "full"));
    }
    // A valid zip64 entry of more than 4 GiB: refused before it is written.
    {
        const fs::path archive = folder / "big.zip";
        ZipEntry big;
        big.name = "big.bin";
        big.zeros = (4ull << 30) + 1;
        MakeZip(archive, Listed({big}));
        StopWhenWriting run;
        run.size = big.zeros;
        EXPECT_EQ(run.Run(archive).back(), 3);
        EXPECT_EQ(run.MostWritten(), 0u);
        EXPECT_FALSE(fs::exists(folder / "big"));
    }
}

TEST(Unpack, HostileEntriesWriteNothingOutsideTheUnpackFolder)
{
    TestFolder folder;
    const fs::path outside = folder / "outside";
    fs::create_directories(outside);
    const fs::path upgrade = folder / "deep" / "upgrade";
    // A link already in the unpack folder must not redirect an entry either.
    fs::create_directories(upgrade / "updatefile");
    fs::create_directory_symlink(outside, upgrade / "updatefile" / "planted");
    const fs::path archive = upgrade / "updatefile.zip";
    const std::vector<ZipEntry> entries = Listed({File("../../../outside/evil1", "1"),
                                                  File("/" + (outside / "evil2").string().substr(1), "2"),
                                                  File("sub/../../../../outside/evil3", "3"),
                                                  File("..\\..\\..\\outside\\evil4", "4"),
                                                  Link("link", outside.string()),
                                                  File("link/evil5", "5"),
                                                  File("planted/evil6", "6"),
                                                  File("fine.txt", "fine")});
    MakeZip(archive, entries);
    // Every entry reaches the unpacking rules: the unpacker passes over the hostile ones.
    {
        CUnzipper unzipper;
        ASSERT_TRUE(unzipper.Open(archive.c_str()));
        EXPECT_TRUE(unzipper.UnzipAll());
        unzipper.Close();
        EXPECT_TRUE(Snapshot(outside).empty());
        const auto inside = Snapshot(upgrade / "updatefile");
        EXPECT_EQ(inside.at("fine.txt"), "file:fine");
        EXPECT_EQ(inside.at("link"), "dir") << "a link entry never becomes a link";
        EXPECT_EQ(inside.count("planted/evil6"), 0u);
    }
    // As an update whose list names them, the files it could not write fail the run.
    fs::remove_all(upgrade / "updatefile");
    fs::create_directories(upgrade / "updatefile");
    fs::create_directory_symlink(outside, upgrade / "updatefile" / "planted");
    Calls calls;
    ASSERT_EQ(Unpack(archive, calls), 9);
    EXPECT_EQ(calls.Kinds().back(), 3);
    EXPECT_TRUE(Snapshot(outside).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(upgrade / "updatefile")));
}

// ---- moving files into place ------------------------------------------------------

class MoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Install() / "config");
        fs::create_directories(Unpacked());
    }
    fs::path Install() const { return folder / "install"; }
    fs::path Archive() const { return folder / "upgrade" / "updatefile.zip"; }
    fs::path Unpacked() const { return folder / "upgrade" / "updatefile"; }
    std::wstring Line() const
    {
        std::wstring line;
        EXPECT_TRUE(BuildSecondStageLine(Archive().wstring(), 7, L"Prod", Install().wstring(), line));
        return line;
    }
    // An install folder holding only the old lists, and no unpack folder.
    void OldInstall() const
    {
        fs::remove_all(Install());
        fs::remove_all(Unpacked());
        Put(Install() / "config" / "master_7.xml", "old master list");
        Put(Install() / "config" / "Prod.xml", "old product list");
    }
    // A refused or failed update: the install folder is as it was (`installed`), the
    // archive stays for the next try, the unpack folder is gone.
    void ExpectInstallKept(const std::map<std::string, std::string>& installed) const
    {
        EXPECT_EQ(Snapshot(Install()), installed);
        EXPECT_TRUE(fs::exists(Archive())) << "kept for the next try";
        EXPECT_FALSE(fs::exists(Unpacked()));
    }
    // The archive the files of the unpack folder came from.
    void ArchiveUnpacked() const
    {
        std::vector<ZipEntry> entries;
        for (const auto& entry : fs::recursive_directory_iterator(Unpacked())) {
            if (entry.is_regular_file())
                entries.push_back(
                    File(fs::relative(entry.path(), Unpacked()).string(), TestFolder::Read(entry.path())));
        }
        MakeZip(Archive(), entries);
    }
    TestFolder folder;
};

TEST_F(MoveTest, SwitchLineIsParsedWithoutCase)
{
    CUnzipMove move;
    EXPECT_TRUE(move.ParseCommandLine(L"/copyfile /dnp \"/x y/upd.file.zip\" /Mml master_7 /PML \"Prod\"  /sep /opt/p /MML"));
    EXPECT_EQ(move.GetArchivePath(), L"/x y/upd.file.zip");
    EXPECT_EQ(move.GetUnpackFolder(), L"/x y/upd.file/");
    EXPECT_EQ(move.GetMasterName(), L"master_7");
    EXPECT_EQ(move.GetProductName(), L"Prod");
    EXPECT_EQ(move.GetInstallFolder(), L"/opt/p");
    CUnzipMove empty;
    EXPECT_FALSE(empty.ParseCommandLine(L"/CopyFile /DNP"));
}

TEST_F(MoveTest, ReplacingMovesTheNewFileOverTheOld)
{
    CUnzipMove move;
    ASSERT_TRUE(move.ParseCommandLine(Line().c_str()));
    Put(Install() / "bin" / "app.so", "old");
    Put(Unpacked() / "app.so", "new");
    EXPECT_TRUE(move.MovefileCust(L"bin", L"app.so"));
    EXPECT_EQ(TestFolder::Read(Install() / "bin" / "app.so"), "new");
    EXPECT_FALSE(fs::exists(Unpacked() / "app.so"));

    // A move that fails leaves the old file as it was.
    EXPECT_FALSE(move.MovefileCust(L"bin", L"app.so"));
    EXPECT_EQ(TestFolder::Read(Install() / "bin" / "app.so"), "new");
    Put(Unpacked() / "folder.so" / "x", "a folder cannot replace a file");
    Put(Install() / "folder.so", "kept");
    EXPECT_FALSE(move.MovefileCust(L"", L"folder.so"));
    EXPECT_EQ(TestFolder::Read(Install() / "folder.so"), "kept");

    // Every missing level of the destination is made; a move that fails takes back the
    // levels it made.
    Put(Unpacked() / "one.txt", "1");
    EXPECT_TRUE(move.MovefileCust(L"newdir", L"one.txt"));
    EXPECT_EQ(TestFolder::Read(Install() / "newdir" / "one.txt"), "1");
    Put(Unpacked() / "deep" / "two.txt", "2");
    EXPECT_TRUE(move.MovefileCust(L"missing/level", L"deep/two.txt"));
    EXPECT_EQ(TestFolder::Read(Install() / "missing" / "level" / "deep" / "two.txt"), "2");
    EXPECT_FALSE(move.MovefileCust(L"made/then", L"absent.txt"));
    EXPECT_FALSE(fs::exists(Install() / "made"));
    Put(Unpacked() / "two.txt", "2");

    // A destination reached through a link is refused.
    const fs::path outside = folder / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, Install() / "plugins");
    EXPECT_FALSE(move.MovefileCust(L"plugins", L"two.txt"));
    EXPECT_FALSE(move.MovefileCust(L"../outside", L"two.txt"));
    EXPECT_TRUE(Snapshot(outside).empty());
}

TEST_F(MoveTest, ReplacingAcrossFileSystemsWritesBesideAndRenames)
{
    struct stat a {}, b {};
    TestFolder shm;
    const fs::path other = fs::path("/dev/shm") / fs::path(shm.Path()).filename();
    if (::stat("/dev/shm", &b) != 0 || ::stat(folder.Path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system here";
    fs::create_directories(other / "updatefile");
    Put(other / "updatefile" / "app.so", "new", fs::perms::owner_all);
    Put(Install() / "app.so", "old");
    CUnzipMove move;
    ASSERT_TRUE(move.ParseCommandLine((L"/DNP \"" + (other / "updatefile.zip").wstring() + L"\" /SEP \"" +
                                       Install().wstring() + L"\"").c_str()));
    EXPECT_TRUE(move.MovefileCust(L"", L"app.so"));
    EXPECT_EQ(TestFolder::Read(Install() / "app.so"), "new");
    EXPECT_NE(fs::status(Install() / "app.so").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(other / "updatefile" / "app.so"));
    EXPECT_EQ(Snapshot(Install()).size(), 2u) << "no temporary file is left beside";
    fs::remove_all(other);
}

TEST_F(MoveTest, ProgramsRunInsteadOfBeingInstalled)
{
    const std::string ran = (folder / "ran").string();
    Put(Unpacked() / "ok.sh", "#!/bin/sh\necho ok >>" + ran + "\nexit 0\n", fs::perms::owner_all);
    Put(Unpacked() / "fail.sh", "#!/bin/sh\necho fail >>" + ran + "\nexit 1\n", fs::perms::owner_all);
    Put(Unpacked() / "plain.sh", "#!/bin/sh\necho plain >>" + ran + "\nexit 0\n");  // not runnable: never started
    Put(Unpacked() / "master_7.xml", ListXml("2", {{"master_7.xml", "config", 0}}));
    Put(Unpacked() / "Prod.xml",
        ListXml("2", {{"Prod.xml", "config", 0}, {"ok.sh", "", 1}, {"fail.sh", "", 1}, {"plain.sh", "", 1}}));
    ArchiveUnpacked();
    CUnzipMove move;
    EXPECT_TRUE(move.Run(Line().c_str()));
    EXPECT_EQ(TestFolder::Read(folder / "ran"), "ok\nfail\n");
    EXPECT_FALSE(fs::exists(Install() / "ok.sh"));
    EXPECT_FALSE(fs::exists(Install() / "fail.sh"));
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_FALSE(fs::exists(Unpacked())) << "the unpack folder goes with what is left in it";
}

// The lists say which version is installed: when a file they name is missing, unusable
// or cannot be moved, the install stays as it was, so the next run tries the update again.
TEST_F(MoveTest, ListsStayWhenAListedFileIsNotPutInPlace)
{
    struct Case {
        const char* what;
        std::tuple<std::string, std::string, int> file;  // named by the product list
        bool unpacked;
    } cases[] = {
        {"a listed file not in the update", {"b.txt", "", 0}, false},
        {"a destination below a file the update put in place", {"b.txt", "a.txt", 0}, true},
        {"a name that leaves the folder", {"../b.txt", "", 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldInstall();
        const auto installed = Snapshot(Install());
        Put(Unpacked() / "master_7.xml", ListXml("9", {{"master_7.xml", "config", 0}}));
        Put(Unpacked() / "Prod.xml", ListXml("9", {{"Prod.xml", "config", 0}, {"a.txt", "", 0}, c.file}));
        Put(Unpacked() / "a.txt", "a");
        if (c.unpacked)
            Put(Unpacked() / "b.txt", "b");
        ArchiveUnpacked();
        CUnzipMove move;
        EXPECT_FALSE(move.Run(Line().c_str()));
        ExpectInstallKept(installed);
    }
}

TEST_F(MoveTest, ListsMoveLastAndAFailedListMoveTakesTheUpdateBack)
{
    OldInstall();
    Put(Unpacked() / "master_7.xml", ListXml("9", {{"master_7.xml", "config", 0}, {"a.txt", "", 0}}));
    Put(Unpacked() / "Prod.xml", ListXml("9", {{"Prod.xml", "config", 0}, {"b.txt", "", 0}}));
    Put(Unpacked() / "a.txt", "a");
    Put(Unpacked() / "b.txt", "b");
    ArchiveUnpacked();
    // A folder where the product list should go: its move fails after every other.
    fs::remove(Install() / "config" / "Prod.xml");
    Put(Install() / "config" / "Prod.xml" / "inside", "kept");
    const auto installed = Snapshot(Install());
    CUnzipMove move;
    const std::string console = Console([&] { EXPECT_FALSE(move.Run(Line().c_str())); });
    ExpectInstallKept(installed);
    // Moves happen in list order, the lists after every other file.
    const std::size_t a = console.find("szDestFile=" + (Install() / "a.txt").string());
    const std::size_t b = console.find("szDestFile=" + (Install() / "b.txt").string());
    const std::size_t master = console.find("szDestFile=" + (Install() / "config" / "master_7.xml").string());
    const std::size_t product = console.find("szDestFile=" + (Install() / "config" / "Prod.xml").string());
    ASSERT_NE(product, std::string::npos) << console;
    EXPECT_LT(a, b);
    EXPECT_LT(b, master);
    EXPECT_LT(master, product);
}

// An update the second stage cannot install as its lists say moves nothing: the install
// folder stays as it was and the archive stays for the next try. Run as the updater
// program's own "/CopyFile" start.
TEST_F(MoveTest, UpdatesThatCannotBeInstalledAsListedMoveNothing)
{
    const ZipEntry master = File("master_7.xml", ListXml("9", {{"master_7.xml", "config", 0}}));
    const ZipEntry product = File("Prod.xml", ListXml("9", {{"Prod.xml", "config", 0}, {"a.txt", "bin", 0}}));
    const ZipEntry a = File("a.txt", "new a");
    const auto productNaming = [](std::tuple<std::string, std::string, int> extra) {
        return File("Prod.xml", ListXml("9", {{"Prod.xml", "config", 0}, {"a.txt", "bin", 0}, extra}));
    };
    struct Case {
        const char* what;
        std::vector<ZipEntry> archive;  // unpacked in order, a later entry over an earlier one
        bool garbled;                   // the archive is overwritten once unpacked
        std::string logged;
    } cases[] = {
        {"a master list that does not read", {File("master_7.xml", "<files_info ver='9'><file>"), product, a}, false,
         "the list master_7.xml does not read"},
        {"a product list that does not read", {master, File("Prod.xml", "<files_info"), a}, false,
         "the list Prod.xml does not read"},
        {"the product list twice", {master, product, a, File("Prod.xml", ListXml("9", {{"Prod.xml", "config", 0}}))},
         false, "the archive holds the list Prod.xml twice"},
        {"a listed file twice", {master, product, a, File("a.txt", "another a")}, false,
         "the archive holds the listed file a.txt of Prod.xml twice"},
        {"an entry that names a folder", {master, productNaming({"plugins", "bin", 0}), a, File("plugins/p.so", "p")},
         false, "the entry plugins of Prod.xml names a folder, not a file"},
        {"two names for one place", {master, productNaming({"bin/a.txt", "", 0}), a, File("bin/a.txt", "another a")},
         false, "the entries a.txt of Prod.xml and bin/a.txt of Prod.xml lead to the same place bin/a.txt"},
        {"an archive that no longer opens", {master, product, a}, true, "does not open"},
        // The lists are installed where the installed version is read, by their whole names.
        {"a product list that does not list itself",
         {master, File("Prod.xml", ListXml("9", {{"a.txt", "bin", 0}})), a}, false,
         "no list names the list Prod.xml as a file for the folder config"},
        {"a product list that lists itself in another case",
         {master, File("Prod.xml", ListXml("9", {{"PROD.XML", "config", 0}, {"a.txt", "bin", 0}})), a,
          File("PROD.XML", "the same list under another name")},
         false, "no list names the list Prod.xml as a file for the folder config"},
        {"a product list for another folder",
         {master, File("Prod.xml", ListXml("9", {{"Prod.xml", "bin", 0}, {"a.txt", "bin", 0}})), a}, false,
         "no list names the list Prod.xml as a file for the folder config"},
        {"a master list that does not list itself",
         {File("master_7.xml", ListXml("9", {{"a.txt", "bin", 0}})), product, a}, false,
         "no list names the list master_7.xml as a file for the folder config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldInstall();
        Put(Install() / "bin" / "a.txt", "old a");
        MakeZip(Archive(), c.archive);
        for (const ZipEntry& e : c.archive)
            Put(Unpacked() / e.name, e.data);
        if (c.garbled)
            Put(Archive(), "no longer an archive");
        const auto installed = Snapshot(Install());
        const fs::path log = folder / "second-stage.log";
        ProgramChild freshet("Freshet",
                             {"/CopyFile", "/DNP", Archive().string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                              Install().string()},
                             log);
        ASSERT_TRUE(freshet.Spawned());
        freshet.Wait(std::chrono::seconds(60));
        EXPECT_EQ(freshet.Ending(), "exit 1");
        const std::string text = TestFolder::Read(log);
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        EXPECT_NE(text.find("the update is refused, nothing is moved"), std::string::npos) << text;
        EXPECT_EQ(Snapshot(Install()), installed);
        EXPECT_TRUE(fs::exists(Archive())) << "kept for the next try";
        EXPECT_FALSE(fs::exists(Unpacked()));
    }
}

// The lists move only when every other listed file stands at its place as the update put
// it there (the identity its journal recorded) with the size the archive gives it.
// Otherwise what moved is taken back, and the archive stays; a file the update did not
// make, standing where an old file would come back, stays and the install is damaged.
TEST_F(MoveTest, ListsMoveOnlyWhenEveryListedFileStandsInPlace)
{
    const std::string moved = (Install() / "bin" / "a.txt").string();
    const std::string tidy = "#!/bin/sh\nrm -f '" + moved + "'\n";
    // Another file of the same size, renamed over the one the update put there.
    const std::string swap = "#!/bin/sh\nprintf 'odd a' >'" + moved + ".x' && mv '" + moved + ".x' '" + moved + "'\n";
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, std::string, int>> files;  // named by the product list
        std::function<void()> meddle;                                  // after the archive is made
        const char* logged;
        bool takenBack;  // else damaged: the other file stays, the lists are the old ones
    } cases[] = {
        {"an unpacked file that is no longer what the archive holds", {{"a.txt", "bin", 0}},
         [&] { Put(Unpacked() / "a.txt", "changed after unpacking"); },
         "a.txt of Prod.xml is not in place with the archive's size", true},
        {"a program of the list that removes a file already moved", {{"a.txt", "bin", 0}, {"tidy.sh", "", 1}},
         [] {}, "a.txt of Prod.xml is no longer the file the update put in place", true},
        {"a program of the list that puts another file of the same size in its place",
         {{"a.txt", "bin", 0}, {"b.txt", "bin", 0}, {"swap.sh", "", 1}}, [] {},
         "a.txt of Prod.xml is no longer the file the update put in place", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldInstall();
        Put(Install() / "bin" / "a.txt", "old a");
        Put(Install() / "bin" / "b.txt", "old b");
        const auto installed = Snapshot(Install());
        auto files = c.files;
        files.insert(files.begin(), {"Prod.xml", "config", 0});
        Put(Unpacked() / "master_7.xml", ListXml("9", {{"master_7.xml", "config", 0}}));
        Put(Unpacked() / "Prod.xml", ListXml("9", files));
        Put(Unpacked() / "a.txt", "new a");
        Put(Unpacked() / "b.txt", "new b");
        Put(Unpacked() / "tidy.sh", tidy, fs::perms::owner_all);
        Put(Unpacked() / "swap.sh", swap, fs::perms::owner_all);
        ArchiveUnpacked();
        c.meddle();
        CUnzipMove move;
        const std::string console = Console([&] { EXPECT_FALSE(move.Run(Line().c_str())); });
        EXPECT_NE(console.find(c.logged), std::string::npos) << console;
        if (c.takenBack) {
            ExpectInstallKept(installed);
            continue;
        }
        // Taken back only whole: nothing moves back, the install stands as the update left
        // it until an update goes forward over it.
        EXPECT_EQ(TestFolder::Read(Install() / "bin" / "a.txt"), "odd a");
        EXPECT_EQ(TestFolder::Read(Install() / "bin" / "b.txt"), "new b");
        EXPECT_EQ(TestFolder::Read(Install() / "config" / "Prod.xml"), "old product list");
        std::string reason;
        EXPECT_EQ(CMoveJournal::Recover(Install().string(), 0, &reason), CMoveJournal::Recovery::Damaged);
        EXPECT_NE(reason.find("(bin/a.txt)"), std::string::npos) << reason;
        EXPECT_TRUE(fs::exists(Archive())) << "kept for the update that goes forward over it";
    }
}

// A replaced file is kept under a backup name beside it until the update is in; a listed
// file that comes to stand under such a name (here run in this process, so its process
// id is known) is installed all the same, and no backup stays behind.
TEST_F(MoveTest, AListedFileNamedLikeABackupStaysInstalled)
{
    OldInstall();
    Put(Install() / "app.so", "old app");
    const std::string backupName = "app.so.freshet-old" + std::to_string(::getpid()) + "-0";
    const std::string master = ListXml("9", {{"master_7.xml", "config", 0}});
    const std::string product = ListXml("9", {{"Prod.xml", "config", 0}, {"app.so", "", 0}, {backupName, "", 0}});
    Put(Unpacked() / "master_7.xml", master);
    Put(Unpacked() / "Prod.xml", product);
    Put(Unpacked() / "app.so", "new app");
    Put(Unpacked() / backupName, "listed under a backup's name");
    ArchiveUnpacked();
    const std::map<std::string, std::string> expected = {
        {"app.so", "file:new app"},
        {backupName, "file:listed under a backup's name"},
        {"config", "dir"},
        {"config/master_7.xml", "file:" + master},
        {"config/Prod.xml", "file:" + product},
    };
    CUnzipMove move;
    EXPECT_TRUE(move.Run(Line().c_str()));
    EXPECT_EQ(Snapshot(Install()), expected);
}

// ---- the whole apply: unpack, second stage as a child process, verification ----

class ApplyTest : public MoveTest {
protected:
    void SetUp() override
    {
        MoveTest::SetUp();
        fs::remove_all(Unpacked());
        InstallOldVersion();
    }
    void InstallOldVersion() const
    {
        fs::remove_all(Install());
        Put(Install() / "config" / "master_7.xml", ListXml("1.0", {{"master_7.xml", "config", 0}}));
        Put(Install() / "config" / "Prod.xml", ListXml("4.0", {{"Prod.xml", "config", 0}}));
        Put(Install() / "bin" / "app.so", "old app");
        Put(Install() / "readme.txt", "old readme");
    }

    // Unpacks, starts the second stage and verifies, as the update dialog does.
    bool Apply(std::wstring& failureCode, const UpdateSettings& settings = {})
    {
        Calls calls;
        if (Unpack(Archive(), calls, true, {L"master_7.xml", L"Prod.xml"}) == 0 || calls.Kinds().back() != 2) {
            failureCode = L" (9)";
            return false;
        }
        const ListVersions update = getXMLVersion(Unpacked().wstring(), 7, L"Prod");
        if (!startPatch(L"CVarskUpdaterDlg", Program("Freshet"), Line(), settings)) {
            failureCode = L" (6)";
            return false;
        }
        return checkCompleteVersion(update, (Install() / "config").wstring(), 7, L"Prod", failureCode);
    }
};

TEST_F(ApplyTest, SecondStageLineIsExactAndItsRunInstallsTheUpdate)
{
    const std::wstring golden = L"/CopyFile /DNP \"" + Archive().wstring() + L"\" /MML \"master_7\" /PML \"Prod\"  /SEP \"" +
                                Install().wstring() + L"\" ";
    EXPECT_EQ(Line(), golden);

    MakeZip(Archive(), {File("master_7.xml", ListXml("2.0", {{"master_7.xml", "config", 0}, {"readme.txt", "", 0}})),
                        File("Prod.xml", ListXml("5.1", {{"Prod.xml", "config", 0}, {"app.so", "bin", 0}, {"new.so", "bin", 0}})),
                        File("readme.txt", "new readme"),
                        File("app.so", "new app"),
                        File("new.so", "new lib")});
    std::wstring failureCode;
    bool ok = false;
    const std::string console = Console([&] { ok = Apply(failureCode); });
    EXPECT_TRUE(ok) << platform::ToUtf8(failureCode);
    EXPECT_NE(console.find("CVarskUpdaterDlg::startPatch() param.c_str()=" + platform::ToUtf8(golden)), std::string::npos);
    EXPECT_NE(console.find("checkCompleteVersion master : szUpdVer=2.0"), std::string::npos);
    EXPECT_NE(console.find("checkCompleteVersion product : szNewVer=5.1"), std::string::npos);
    EXPECT_EQ(TestFolder::Read(Install() / "readme.txt"), "new readme");
    EXPECT_EQ(TestFolder::Read(Install() / "bin" / "app.so"), "new app");
    EXPECT_EQ(TestFolder::Read(Install() / "bin" / "new.so"), "new lib");
    EXPECT_EQ(ReadListVersion((Install() / "config" / "Prod.xml").string()), L"5.1");
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_FALSE(fs::exists(Unpacked()));
}

// A new file may go into folders the install does not have yet: every missing level
// below the install folder is made.
TEST_F(ApplyTest, NewFilesGoIntoEveryMissingFolderLevel)
{
    struct Case { std::string name, ipath, place; } cases[] = {
        {"sub/new.so", "", "sub/new.so"},
        {"new.so", "a/b", "a/b/new.so"},
        {"x/y.so", "bin", "bin/x/y.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        InstallOldVersion();
        MakeZip(Archive(), {File("master_7.xml", ListXml("2.0", {{"master_7.xml", "config", 0}})),
                            File("Prod.xml", ListXml("5.0", {{"Prod.xml", "config", 0}, {c.name, c.ipath, 0}})),
                            File(c.name, "new lib")});
        std::wstring failureCode;
        EXPECT_TRUE(Apply(failureCode)) << platform::ToUtf8(failureCode);
        EXPECT_EQ(TestFolder::Read(Install() / c.place), "new lib");
        EXPECT_FALSE(fs::exists(Archive()));
    }
}

// A destination that cannot be replaced fails the update after other files were replaced
// and added: every change is taken back, so the install folder is exactly as before, the
// archive stays, and the next run installs the update once the destination is free.
TEST_F(ApplyTest, FailedUpdateLeavesTheInstallAsItWas)
{
    struct Case {
        const char* what;
        std::string ipath;           // of stuck.so, listed last
        std::function<void()> stick; // what stands in its way
        std::string immutable;       // below the install folder, made immutable ("" none)
    } cases[] = {
        {"a folder where the file should go", "", [&] { Put(Install() / "stuck.so" / "inside.txt", "kept"); }, ""},
        {"an immutable file", "", [&] { Put(Install() / "stuck.so", "old stuck"); }, "stuck.so"},
        {"an immutable folder", "locked", [&] { Put(Install() / "locked" / "stuck.so", "old stuck"); }, "locked"},
    };
    std::vector<std::string> refused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallOldVersion();
        c.stick();
        std::optional<Immutable> flag;
        if (!c.immutable.empty() && !flag.emplace(Install() / c.immutable).IsSet()) {
            refused.push_back(c.what);
            continue;
        }
        const auto installed = Snapshot(Install());
        MakeZip(Archive(),
                {File("master_7.xml", ListXml("2.0", {{"master_7.xml", "config", 0}, {"readme.txt", "", 0}})),
                 File("Prod.xml", ListXml("5.1", {{"Prod.xml", "config", 0}, {"app.so", "bin", 0},
                                                  {"lib.so", "plugins/extra", 0}, {"stuck.so", c.ipath, 0}})),
                 File("readme.txt", "new readme"), File("app.so", "new app"), File("lib.so", "new lib"),
                 File("stuck.so", "new stuck")});
        std::wstring failureCode;
        EXPECT_FALSE(Apply(failureCode));
        EXPECT_EQ(failureCode, L" (7-1)");
        EXPECT_EQ(Snapshot(Install()), installed);
        ASSERT_TRUE(fs::exists(Archive())) << "kept for the next try";

        if (flag)
            flag->Clear();
        fs::remove_all(Install() / c.ipath / "stuck.so");
        EXPECT_TRUE(Apply(failureCode)) << platform::ToUtf8(failureCode);
        EXPECT_EQ(TestFolder::Read(Install() / "readme.txt"), "new readme");
        EXPECT_EQ(TestFolder::Read(Install() / "plugins" / "extra" / "lib.so"), "new lib");
        EXPECT_EQ(TestFolder::Read(Install() / c.ipath / "stuck.so"), "new stuck");
        EXPECT_FALSE(fs::exists(Archive()));
    }
    if (!refused.empty())
        GTEST_SKIP() << "the file system of the test folder refuses the immutable flag (as root on ext4 or "
                        "tmpfs it is taken): " << refused.front() << " not tried";
}

TEST_F(ApplyTest, NothingIsLeftInTheUnpackFolder)
{
    // A file no list names, and a program that stays after it ran: both go with the
    // folder once the update is in place.
    MakeZip(Archive(), {File("master_7.xml", ListXml("1.1", {{"master_7.xml", "config", 0}})),
                        File("Prod.xml", ListXml("4.1", {{"Prod.xml", "config", 0}, {"ok.sh", "", 1}})),
                        File("ok.sh", "#!/bin/sh\nexit 0\n", 0755),
                        File("stowaway.bin", std::string(64 << 10, 's'))});
    std::wstring failureCode;
    EXPECT_TRUE(Apply(failureCode)) << platform::ToUtf8(failureCode);
    EXPECT_FALSE(fs::exists(Unpacked()));
    EXPECT_FALSE(fs::exists(Archive()));
}

TEST_F(ApplyTest, HostileArchivesChangeNothingOutsideAndNothingInside)
{
    const fs::path outside = folder / "outside";
    fs::create_directories(outside);
    const auto installed = Snapshot(Install());
    const std::vector<ZipEntry> listEntries = {
        File("master_7.xml", ListXml("2.0", {{"../evil", "", 0}, {"x", "../../outside", 0}, {"link/y", "", 0}})),
        File("Prod.xml", ListXml("", {{"/etc/evil", "", 0}}))};
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string extra;
        std::wstring failureCode;
    } cases[] = {
        {"a climbing name", {File("../evil", "e"), File("x", "x")}, "", L" (9)"},
        {"an absolute name", {File("/" + (outside / "abs").string().substr(1), "a")}, "", L" (9)"},
        {"a link entry", {Link("link", outside.string()), File("link/y", "y")}, "", L" (9)"},
        {"a cut archive", {File("x", std::string(3000, 'x'))}, ",\"cut\":30", L" (9)"},
        {"a damaged entry", {File("x", std::string(3000, 'x'), 0644, true)}, ",\"corrupt\":\"x\"", L" (9)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZipEntry> entries = listEntries;
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        fs::remove_all(Unpacked());
        MakeZip(Archive(), entries, c.extra);
        std::wstring failureCode;
        EXPECT_FALSE(Apply(failureCode));
        EXPECT_EQ(failureCode, c.failureCode);
        EXPECT_TRUE(Snapshot(outside).empty());
        EXPECT_FALSE(fs::exists(folder / "evil"));
        EXPECT_FALSE(fs::exists(folder / "upgrade" / "evil"));
        // Only the two lists themselves may have been replaced; no other file changed.
        auto now = Snapshot(Install());
        auto before = installed;
        for (const char* list : {"config/master_7.xml", "config/Prod.xml"})
            now.erase(list), before.erase(list);
        EXPECT_EQ(now, before);
        Put(Install() / "config" / "master_7.xml", ListXml("1.0", {{"master_7.xml", "config", 0}}));
    }
}

TEST_F(ApplyTest, VersionsDecideTheResult)
{
    const fs::path config = Install() / "config";
    struct Case { ListVersions update; bool ok; std::wstring code; } cases[] = {
        {{L"1.0", L"4.0"}, true, L""},
        {{L"", L""}, false, L" (7-1)"},
        {{L"1.1", L"4.0"}, false, L" (7-1)"},
        {{L"1.0", L"4.1"}, false, L" (7-2)"},
        {{L"1.1", L"4.1"}, false, L" (7-1)"},
        {{L"1.0", L""}, false, L" (7-2)"},
        {{L"1.0", L"4.0 "}, false, L" (7-2)"},
    };
    for (const Case& c : cases) {
        std::wstring code;
        EXPECT_EQ(checkCompleteVersion(c.update, config.wstring(), 7, L"Prod", code), c.ok);
        EXPECT_EQ(code, c.code);
    }
    const ListVersions read = getXMLVersion(config.wstring(), 7, L"Prod");
    EXPECT_EQ(read.master, L"1.0");
    EXPECT_EQ(read.product, L"4.0");
}

TEST_F(ApplyTest, SecondStageThatCannotStartIsReported)
{
    std::wstring line;
    EXPECT_FALSE(BuildSecondStageLine(Archive().wstring(), 7, L"Prod\" /SEP \"/", Install().wstring(), line))
        << "a quote in a value would add a switch";
    const std::string console = Console([&] {
        EXPECT_FALSE(startPatch(L"CVarskJustUpdaterDlg", L"/nonexistent/freshet", Line(), {}));
    });
    EXPECT_NE(console.find("CVarskJustUpdaterDlg::RunEx failed"), std::string::npos) << console;
}

TEST_F(ApplyTest, ElevationProgramStartsTheSecondStage)
{
    MakeZip(Archive(), {File("master_7.xml", ListXml("1.2", {{"master_7.xml", "config", 0}})),
                        File("Prod.xml", ListXml("4.2", {{"Prod.xml", "config", 0}}))});
    UpdateSettings settings;
    settings.elevationProgram = L"env";  // stands in for pkexec: runs the rest of the line
    std::wstring failureCode;
    EXPECT_TRUE(Apply(failureCode, settings)) << platform::ToUtf8(failureCode);
    EXPECT_EQ(ReadListVersion((Install() / "config" / "Prod.xml").string()), L"4.2");
}

// ---- an update cut short, and file systems without hard links ----------------------

// The updater program's second stage ("/CopyFile" with `switches`) as a child process,
// its standard error in `log`, with `env` ("NAME=value") before the test's own
// environment, and as the user `user` unless that is 0. Killed if still running when
// the object goes.
class SecondStage {
public:
    // `programs`: the folder the updater is run from; empty: the build's own.
    SecondStage(const std::vector<std::string>& switches, const fs::path& log, const std::vector<std::string>& env = {},
                uid_t user = 0, const fs::path& programs = {})
    {
        const std::string folder = programs.empty() ? platform::MovableProgramFolder() : programs.string();
        std::vector<std::string> args = {folder + "/Freshet", "/CopyFile"};
        args.insert(args.end(), switches.begin(), switches.end());
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fd, STDERR_FILENO);
            if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
                              ::setresuid(user, user, user) != 0))
                ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fd);
    }
    ~SecondStage()
    {
        if (m_pid > 0 && m_ending.empty()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    SecondStage(const SecondStage&) = delete;
    SecondStage& operator=(const SecondStage&) = delete;

    pid_t Pid() const { return m_pid; }
    // Waits until the run stops itself (the pause seam); false when it ends or does not
    // stop within the bound.
    bool WaitStopped()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t got = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
            if (got == m_pid && WIFSTOPPED(status))
                return true;
            if (got == m_pid) {
                m_ending = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                               : "exit " + std::to_string(WEXITSTATUS(status));
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Waits for the end: "exit N" or "killed by signal N".
    std::string Ending()
    {
        if (m_pid <= 0)
            return "not started";
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (m_ending.empty()) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_ending = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                               : "exit " + std::to_string(WEXITSTATUS(status));
            else if (std::chrono::steady_clock::now() > deadline)
                return "did not end";
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_ending;
    }

private:
    pid_t m_pid = -1;
    std::string m_ending;
};

std::string Describe(const std::map<std::string, std::string>& items)
{
    std::string text;
    for (const auto& [path, item] : items)
        text += path + " = " + item.substr(0, 40) + "\n";
    return text;
}

class CutShortTest : public MoveTest {
protected:
    // The install of version 1 and its update to version 2 unpacked, with its archive,
    // kept aside so that every run starts from them: a file of bin/ replaced, one added
    // in plugins/extra (a folder the install lacks), the lists replaced. With
    // `stuck`, the product list last names stuck.so, whose place holds a folder: the
    // update fails on it and is taken back.
    void Prepare(bool stuck)
    {
        fs::remove_all(Old());
        fs::remove_all(Update());
        Put(Old() / "config" / "master_7.xml", ListXml("1", {{"master_7.xml", "config", 0}}));
        Put(Old() / "config" / "Prod.xml", ListXml("1", {{"Prod.xml", "config", 0}}));
        Put(Old() / "bin" / "app.so", "old app");
        Put(Update() / "app.so", "new app");
        Put(Update() / "lib.so", "new lib");
        std::vector<std::tuple<std::string, std::string, int>> files = {
            {"Prod.xml", "config", 0}, {"app.so", "bin", 0}, {"lib.so", "plugins/extra", 0}};
        if (stuck) {
            Put(Old() / "stuck.so" / "inside", "kept");
            Put(Update() / "stuck.so", "new stuck");
            files.emplace_back("stuck.so", "", 0);
        }
        m_old = Snapshot(Old());
        m_new = m_old;
        m_new["bin/app.so"] = "file:new app";
        m_new["plugins"] = m_new["plugins/extra"] = "dir";
        m_new["plugins/extra/lib.so"] = "file:new lib";
        ListUpdate(files);
    }
    // The lists of version 2, the product list naming `files`, beside the update's files;
    // the update unpacked and its archive. The lists as installed go into m_new.
    void ListUpdate(const std::vector<std::tuple<std::string, std::string, int>>& files)
    {
        const std::string master = ListXml("2", {{"master_7.xml", "config", 0}});
        const std::string product = ListXml("2", files);
        Put(Update() / "master_7.xml", master);
        Put(Update() / "Prod.xml", product);
        fs::remove_all(Unpacked());
        fs::copy(Update(), Unpacked(), fs::copy_options::recursive);
        ArchiveUnpacked();
        m_new["config/master_7.xml"] = "file:" + master;
        m_new["config/Prod.xml"] = "file:" + product;
    }
    // Runs side by side, each in a folder of its own.
    struct Slot {
        fs::path root;
        fs::path Install() const { return root / "install"; }
        fs::path Archive() const { return root / "upgrade" / "updatefile.zip"; }
        fs::path Unpacked() const { return root / "upgrade" / "updatefile"; }
        fs::path Log() const { return root / "second-stage.log"; }
        std::vector<std::string> Switches() const
        {
            return {"/DNP", Archive().string(), "/MML", "master_7", "/PML", "Prod", "/SEP", Install().string()};
        }
    };
    // The old install, and the update unpacked beside it as the first stage leaves it.
    void Reset(const Slot& slot) const
    {
        fs::remove_all(slot.root);
        fs::create_directories(slot.Archive().parent_path());
        fs::copy(Old(), slot.Install(), fs::copy_options::recursive);
        fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
        fs::copy_file(Archive(), slot.Archive());
    }
    static std::vector<std::string> CutAfter(int step)
    {
        if (step == 0)
            return {};
        return {"VARSK_FRESHET_STOP_AFTER_STEP=" + std::to_string(step)};
    }
    // How the second stage of `slot` ended, with `env` before it and its log in `log`.
    static std::string Start(const Slot& slot, const fs::path& log, const std::vector<std::string>& env = {})
    {
        SecondStage run(slot.Switches(), log, env);
        return run.Ending();
    }
    // The update unpacked into `slot` again and cut short after its journal and its
    // first changes, then a start with nothing unpacked: that start's log.
    std::string CutShortThenStart(const Slot& slot, const fs::path& log) const
    {
        fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
        EXPECT_EQ(Start(slot, log, CutAfter(3)), "killed by signal 9");
        fs::remove_all(slot.Unpacked());
        EXPECT_EQ(Start(slot, log), "exit 1");
        return TestFolder::Read(log);
    }
    fs::path Old() const { return folder / "old"; }
    fs::path Update() const { return folder / "update"; }

    std::map<std::string, std::string> m_old;
    std::map<std::string, std::string> m_new;
};

// The second stage is cut short as by kill -9 after each of its steps in turn: moves,
// the lists, the commit, the removal of the backups, and the taking back of an update
// that failed. The next start is itself cut short after its first few steps in turn
// (or not at all), and one more start follows: then the install folder is wholly the
// old one or wholly the new one, file by file, without a backup or a journal.
TEST_F(CutShortTest, AnUpdateKilledAtAnyStepIsWholeAfterTheNextStart)
{
    struct Case {
        const char* what;
        bool stuck;
        const char* passed;  // logged once the second stage is past a point of interest
    } cases[] = {
        {"an update that goes in", false, "config/Prod.xml"},
        {"an update that fails on its last file and is taken back", true, "stuck.so of Prod.xml cannot be put in place"},
    };
    constexpr int kSlots = 4;
    std::vector<Slot> slots;
    for (int k = 0; k < kSlots; ++k)
        slots.push_back({folder / ("slot" + std::to_string(k))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.stuck);
        int steps = 0, wholeOld = 0, wholeNew = 0, cutPastThePoint = 0;
        // Steps first to first + kSlots - 1, each in its own slot, side by side.
        for (int first = 1; first < 500 && steps == 0; first += kSlots) {
            std::vector<std::string> endings(kSlots), next(kSlots);
            {
                std::vector<std::unique_ptr<SecondStage>> runs;
                for (int k = 0; k < kSlots; ++k) {
                    Reset(slots[k]);
                    runs.push_back(std::make_unique<SecondStage>(slots[k].Switches(), slots[k].Log(), CutAfter(first + k)));
                }
                for (int k = 0; k < kSlots; ++k)
                    endings[k] = runs[k]->Ending();
            }
            // The first stage removes the unpack folder once the second stage has ended:
            // the next start finds nothing to install and only finishes the cut update.
            // It is itself cut short after its first few steps in turn (or not at all),
            // and one more start follows.
            for (int round = 0; round < 2; ++round) {
                std::vector<std::unique_ptr<SecondStage>> runs(kSlots);
                for (int k = 0; k < kSlots; ++k) {
                    if (endings[k] != "killed by signal 9" || (round == 1 && next[k] != "killed by signal 9"))
                        continue;
                    if (round == 0 && TestFolder::Read(slots[k].Log()).find(c.passed) != std::string::npos)
                        ++cutPastThePoint;
                    fs::remove_all(slots[k].Unpacked());
                    runs[k] = std::make_unique<SecondStage>(slots[k].Switches(), slots[k].root / "next.log",
                                                            CutAfter(round == 0 ? (first + k) % 4 : 0));
                }
                for (int k = 0; k < kSlots; ++k) {
                    if (runs[k])
                        next[k] = runs[k]->Ending();
                }
            }
            for (int k = 0; k < kSlots && steps == 0; ++k) {
                SCOPED_TRACE("cut after step " + std::to_string(first + k));
                const auto now = Snapshot(slots[k].Install());
                if (endings[k] != "killed by signal 9") {
                    // Past its last step: the run went through.
                    EXPECT_EQ(endings[k], c.stuck ? "exit 1" : "exit 0");
                    EXPECT_EQ(now, c.stuck ? m_old : m_new);
                    steps = first + k - 1;
                    break;
                }
                EXPECT_EQ(next[k], "exit 1") << TestFolder::Read(slots[k].root / "next.log");
                if (now == m_old)
                    ++wholeOld;
                else if (now == m_new)
                    ++wholeNew;
                else
                    ADD_FAILURE() << "a mixed install:\n" << Describe(now);
            }
        }
        EXPECT_GT(steps, 0) << "the second stage never went through";
        EXPECT_GT(cutPastThePoint, 1);
        EXPECT_GT(wholeOld, 0);
        EXPECT_EQ(wholeNew > 0, !c.stuck);
    }
}

// ---- one update at a time, and a journal's recovery ---------------------------------

// Two second stages on one install: the second start never takes the running update back
// nor moves anything under it. It waits for it (then finds its files moved and ends), or,
// past its bound, says an update is under way and ends without a change. The first update
// stops itself mid-way (the pause seam) while the second one starts.
TEST_F(CutShortTest, TwoUpdatesOfOneInstallNeverTakeTheRunningOneBack)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    // A start whose program folder's settings bound its wait at 200 ms.
    const fs::path impatient = folder / "impatient";
    Put(impatient / "freshet.ini", "[Timing]\nUpdateWaitMs=200\n");
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* logged;
    } cases[] = {
        {"the second start waits for the first", {}, "is under way; waiting up to 120000 ms"},
        {"the second start waits no longer than its bound", {"VARSK_PROGRAM_DIR=" + impatient.string()},
         "); nothing is moved"},  // after the holder's name
    };
    const fs::path secondLog = slot.root / "second.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(slot);
        // Stopped once bin/app.so is replaced and the next folder is noted.
        SecondStage first(slot.Switches(), slot.Log(), {"VARSK_FRESHET_PAUSE_AFTER_STEP=6"});
        ASSERT_TRUE(first.WaitStopped()) << TestFolder::Read(slot.Log());
        const auto during = Snapshot(slot.Install());
        const auto unpacked = Snapshot(slot.Unpacked());
        ASSERT_EQ(during.at("bin/app.so"), "file:new app");
        SecondStage second(slot.Switches(), secondLog, c.env);
        EXPECT_TRUE(PollUntil([&] { return TestFolder::Read(secondLog).find(c.logged) != std::string::npos; },
                              std::chrono::seconds(60)))
            << TestFolder::Read(secondLog);
        if (c.env.size() > 0) {
            EXPECT_EQ(second.Ending(), "exit 1");
            EXPECT_EQ(Snapshot(slot.Install()), during);
            EXPECT_EQ(Snapshot(slot.Unpacked()), unpacked);
        }
        ::kill(first.Pid(), SIGCONT);
        EXPECT_EQ(first.Ending(), "exit 0") << TestFolder::Read(slot.Log());
        // With the first one's files moved, the second finds nothing left to install.
        EXPECT_EQ(second.Ending(), "exit 1");
        EXPECT_EQ(Snapshot(slot.Install()), m_new);
        EXPECT_EQ(TestFolder::Read(secondLog).find("taken back"), std::string::npos) << TestFolder::Read(secondLog);
    }

    // Started together without a pause: whichever takes the install first updates it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("started together, round " + std::to_string(round));
        Reset(slot);
        std::vector<std::string> endings;
        {
            SecondStage a(slot.Switches(), slot.Log()), b(slot.Switches(), secondLog);
            endings = {a.Ending(), b.Ending()};
        }
        std::sort(endings.begin(), endings.end());
        EXPECT_EQ(endings, (std::vector<std::string>{"exit 0", "exit 1"}));
        EXPECT_EQ(Snapshot(slot.Install()), m_new);
        for (const fs::path& log : {slot.Log(), secondLog})
            EXPECT_EQ(TestFolder::Read(log).find("taken back"), std::string::npos) << TestFolder::Read(log);
    }
}

// An update (A) stops itself mid-way and a second start (B) waits for its lock. Meanwhile
// the install folder is given another folder: renamed away and a new old install made at
// its path, or, where the install path is a link, the link re-pointed to a new old
// install. A third update (C) runs there and stops itself mid-way; then A is killed. B
// holds the lock of A's folder then, which is no longer the install: it never acts on C's
// journal, waits for C instead, and installs its own update once C has ended. C ends
// whole, and A's folder, no longer the install, keeps what A left.
TEST_F(CutShortTest, AStartThatWaitedNeverActsOnTheUpdateOfAFolderPutInItsPlace)
{
    Prepare(false);
    const fs::path root = folder / "replaced";
    const fs::path install = root / "install";
    struct Run {
        fs::path upgrade;
        fs::path Archive() const { return upgrade / "updatefile.zip"; }
        fs::path Log() const { return upgrade.parent_path() / (upgrade.filename().string() + ".log"); }
    };
    const auto unpack = [&](const char* name) {
        const Run run{root / name};
        fs::create_directories(run.upgrade);
        fs::copy(Update(), run.upgrade / "updatefile", fs::copy_options::recursive);
        fs::copy_file(Archive(), run.Archive());
        return run;
    };
    const auto switches = [&](const Run& run) {
        return std::vector<std::string>{"/DNP", run.Archive().string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                                        install.string()};
    };
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "the install path is a link, re-pointed" : "the install folder renamed away");
        fs::remove_all(root);
        fs::create_directories(root);
        // The folder A updates, and the one put in its place.
        const fs::path first = link ? root / "first" : install, away = root / "away";
        const fs::path second = link ? root / "second" : install;
        fs::copy(Old(), first, fs::copy_options::recursive);
        if (link)
            fs::create_directory_symlink(first, install);
        const Run a = unpack("a"), b = unpack("b"), c = unpack("c");

        SecondStage runA(switches(a), a.Log(), {"VARSK_FRESHET_PAUSE_AFTER_STEP=6"});
        ASSERT_TRUE(runA.WaitStopped()) << TestFolder::Read(a.Log());
        SecondStage runB(switches(b), b.Log());
        ASSERT_TRUE(PollUntil([&] { return TestFolder::Read(b.Log()).find("is under way; waiting") != std::string::npos; },
                              std::chrono::seconds(60)))
            << TestFolder::Read(b.Log());
        if (link) {
            fs::copy(Old(), second, fs::copy_options::recursive);
            fs::create_directory_symlink(second, root / "relink");
            fs::rename(root / "relink", install);
        } else {
            fs::rename(install, away);
            fs::copy(Old(), second, fs::copy_options::recursive);
        }
        // C stops once app.so is replaced and lib.so added, before the lists move.
        SecondStage runC(switches(c), c.Log(), {"VARSK_FRESHET_PAUSE_AFTER_STEP=12"});
        ASSERT_TRUE(runC.WaitStopped()) << TestFolder::Read(c.Log());
        const auto duringC = Snapshot(second);
        ASSERT_EQ(duringC.at("plugins/extra/lib.so"), "file:new lib");
        ::kill(runA.Pid(), SIGKILL);
        EXPECT_EQ(runA.Ending(), "killed by signal 9");
        const fs::path leftByA = link ? first : away;
        const auto aLeft = Snapshot(leftByA);
        ASSERT_EQ(aLeft.count(CMoveJournal::kFileName), 1u);

        // B finds the lock it waited for on a folder that is no longer the install, and
        // waits for C's.
        EXPECT_TRUE(PollUntil([&] {
            return TestFolder::Read(b.Log()).find("was replaced while this start waited") != std::string::npos;
        }, std::chrono::seconds(60))) << TestFolder::Read(b.Log());
        EXPECT_EQ(Snapshot(second), duringC) << "B acted while C's update was under way";
        ::kill(runC.Pid(), SIGCONT);
        EXPECT_EQ(runC.Ending(), "exit 0") << TestFolder::Read(c.Log());
        EXPECT_EQ(runB.Ending(), "exit 0") << TestFolder::Read(b.Log());
        EXPECT_EQ(Snapshot(second), m_new);
        EXPECT_EQ(Snapshot(leftByA), aLeft);
        for (const Run* run : {&b, &c})
            EXPECT_EQ(TestFolder::Read(run->Log()).find("cut short"), std::string::npos) << TestFolder::Read(run->Log());
    }
}

// A journal record's fields as the journal writes them.
std::string Field(const std::string& text) { return " " + std::to_string(text.size()) + ":" + text; }
// The identity of the file or folder at `path` as a journal field.
std::string IdField(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    const off_t size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    return Field(std::to_string(info.st_dev) + "." + std::to_string(info.st_ino) + "." + std::to_string(size));
}
std::string Journal(const std::vector<std::string>& records)
{
    std::string text = std::string(CMoveJournal::kHeader) + "\n";
    for (const std::string& record : records)
        text += record + "\n";
    return text;
}

// Journals planted in the install folder, as whoever may write there could plant them:
// recovery acts on nothing outside the install folder, follows no link, and removes or
// moves back only a file or folder that still is the one the update made.
TEST(PlantedJournal, RecoveryChangesNothingOutsideTheInstallNorAnythingTheUpdateDidNotMake)
{
    TestFolder folder;
    const fs::path install = folder / "install", outside = folder / "outside";
    const fs::path journal = install / CMoveJournal::kFileName;
    using R = CMoveJournal::Recovery;
    struct Case {
        const char* what;
        std::function<std::vector<std::string>()> records;
        R result;
        const char* logged;
    } cases[] = {
        {"a temporary through a link to a folder outside",
         [&] { return std::vector<std::string>{"A" + Field("bin/zz.so") + Field("lnk/v3t"), "I" + IdField(outside / "v3t")}; },
         R::Failed, "lnk/v3t cannot be reached: a link or a file stands where a folder on its way was"},
        {"a backup through a link to a folder outside",
         [&] {
             return std::vector<std::string>{
                 "R" + Field("bin/a.so") + Field("lnk/v3b") + Field("lnk/v3t") + IdField(outside / "v3b"),
                 "I" + IdField(install / "bin" / "a.so")};
         },
         R::Failed, "lnk/v3b cannot be reached: a link or a file stands where a folder on its way was"},
        {"an added file that was there before",
         [&] { return std::vector<std::string>{"A" + Field("bin/d.so") + Field("bin/d.so.freshet-new1-0")}; },
         R::TakenBack, "bin/d.so is not what the update made, left alone"},
        {"an added file whose name now holds another file",
         [&] {
             return std::vector<std::string>{"A" + Field("bin/d.so") + Field("bin/d.so.freshet-new1-0"),
                                             "I" + IdField(install / "bin" / "e.so")};
         },
         R::TakenBack, "bin/d.so is not what the update made, left alone"},
        {"a committed replace whose backup and temporary name other install files",
         [&] {
             return std::vector<std::string>{
                 "R" + Field("bin/e.so") + Field("bin/f.so") + Field("bin/g.so") + IdField(install / "bin" / "e.so"),
                 "I" + IdField(install / "bin" / "e.so"), "C"};
         },
         R::Kept, "bin/f.so is not what the update made, left alone"},
        {"a folder that was there before",
         [&] { return std::vector<std::string>{"F" + Field("pre")}; }, R::TakenBack,
         "pre is not what the update made, left alone"},
        // The old file would come back only over a file the update did not make: nothing
        // is taken back.
        {"a replaced file whose place holds a file the update did not make, its backup the old file",
         [&] {
             return std::vector<std::string>{"R" + Field("bin/a.so") + Field("bin/f.so") + Field("bin/g.so") +
                                             IdField(install / "bin" / "f.so")};
         },
         R::Damaged, "its old files cannot all come back (bin/a.so)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(install);
        fs::remove_all(outside);
        for (const char* name : {"a", "d", "e", "f", "g"})
            Put(install / "bin" / (std::string(name) + ".so"), std::string("old ") + name);
        fs::create_directories(install / "pre");
        Put(outside / "v3t", "outside t");
        Put(outside / "v3b", "outside b");
        fs::create_directory_symlink(outside, install / "lnk");
        TestFolder::Write(journal, Journal(c.records()));
        auto installed = Snapshot(install);
        const auto outsideBefore = Snapshot(outside);
        CMoveJournal::Recovery result{};
        const std::string log = Console([&] { result = CMoveJournal::Recover(install.string()); });
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result)) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find("taken back") != std::string::npos, c.result == R::TakenBack) << log;
        if (c.result == R::TakenBack || c.result == R::Kept)
            installed.erase(CMoveJournal::kFileName);
        EXPECT_EQ(Snapshot(install), installed);
        EXPECT_EQ(Snapshot(outside), outsideBefore);
    }
}

// The preloaded library that logs the second stage's journal writes, syncs and moves
// (CallOrder.c), as the environment lines that load it.
std::vector<std::string> CallOrderEnv(const fs::path& log, const std::vector<std::string>& more = {})
{
    std::vector<std::string> env = {"LD_PRELOAD=" + platform::MovableProgramFolder() + "/libfreshet_call_order.so",
                                    "FRESHET_CALL_LOG=" + log.string()};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// A journal this program would not write is left alone, and the second stage that finds
// it moves nothing: the install folder (the journal with it) and the unpack folder stay as
// they were. Each journal here would take bin/app.so away if it were acted on.
TEST_F(CutShortTest, AJournalThisProgramWouldNotWriteStopsTheUpdateAndIsLeftAlone)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    const fs::path journal = slot.Install() / CMoveJournal::kFileName;
    const auto addedApp = [&] {
        return Journal({"A" + Field("bin/app.so") + Field("bin/app.so.freshet-new1-0"),
                        "I" + IdField(slot.Install() / "bin" / "app.so")});
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool shortRead = false;  // reading the journal fails after its first records
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directory(journal); }},
        {"a link to a journal elsewhere",
         [&] {
             TestFolder::Write(slot.root / "elsewhere.journal", addedApp());
             fs::create_symlink(slot.root / "elsewhere.journal", journal);
         }},
        // Taken for the install's own, the file outside would have this update go forward
        // over the damage its records tell of.
        {"a second name of a damaged journal elsewhere",
         [&] {
             TestFolder::Write(slot.root / "elsewhere.journal",
                               Journal({"R" + Field("bin/app.so") + Field("bin/app.so.freshet-old1-0") +
                                        Field("bin/app.so.freshet-new1-0") + Field("1.1.1")}));
             fs::create_hard_link(slot.root / "elsewhere.journal", journal);
         }},
        {"a journal of the earlier format naming a file outside",
         [&] {
             TestFolder::Write(journal, std::string(CMoveJournal::kEarlierHeader) + "\nA" + Field("../outside.so") +
                                            Field("t") + "\n");
         }},
        {"over 64 MB, the rest a record never ended",
         [&] {
             TestFolder::Write(journal, addedApp());
             fs::resize_file(journal, (64 << 20) + 1);
         }},
        {"one that does not read whole",
         [&] { TestFolder::Write(journal, addedApp() + "F" + Field("extra") + "\n"); }, true},
        {"a name leaving the folder after a record that would be taken back",
         [&] { TestFolder::Write(journal, addedApp() + "A" + Field("../outside.so") + Field("t") + "\n"); }},
        {"an absolute name", [&] { TestFolder::Write(journal, addedApp() + "F" + Field("/tmp") + "\n"); }},
        {"a backup of an earlier update not named as this program names one",
         [&] {
             TestFolder::Write(journal, addedApp() + "D" + Field("bin/lib.so") + "\nB" + Field("bin/app.so") + "\n");
         }},
        {"an archive outside the download folder",
         [&] { TestFolder::Write(journal, addedApp() + "Z" + Field("../update.zip") + "\n"); }},
        {"a record of another kind", [&] { TestFolder::Write(journal, addedApp() + "X" + Field("bin") + "\n"); }},
        {"more records than an update writes",
         [&] {
             std::string records = addedApp();
             for (int k = 0; k < 1 << 20; ++k)
                 records += "I" + Field("1.1.1") + "\n";
             TestFolder::Write(journal, records);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset(slot);
        c.plant();
        const auto installed = Snapshot(slot.Install());
        const auto unpacked = Snapshot(slot.Unpacked());
        const fs::path elsewhere = slot.root / "elsewhere.journal";
        const std::string outside = fs::exists(elsewhere) ? TestFolder::Read(elsewhere) : "";
        const std::vector<std::string> env =
            c.shortRead ? CallOrderEnv(slot.root / "calls.log",
                                       {"FRESHET_JOURNAL_READ_BYTES=" + std::to_string(addedApp().size())})
                        : std::vector<std::string>{};
        SecondStage run(slot.Switches(), slot.Log(), env);
        EXPECT_EQ(run.Ending(), "exit 1");
        const std::string log = TestFolder::Read(slot.Log());
        EXPECT_NE(log.find("left alone; nothing is moved"), std::string::npos) << log;
        EXPECT_EQ(Snapshot(slot.Install()), installed);
        EXPECT_EQ(Snapshot(slot.Unpacked()), unpacked);
        EXPECT_EQ(fs::exists(elsewhere) ? TestFolder::Read(elsewhere) : "", outside);
    }
}

// Each record reaches the disk before the change it announces, and the commit record is
// written only once everything changed has reached the disk: the second stage's calls,
// as the preloaded library logs them, in order.
TEST_F(CutShortTest, EveryRecordIsSyncedBeforeItsChangeAndTheCommitAfterTheInstallIsSynced)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    Reset(slot);
    const fs::path calls = slot.root / "calls.log";
    SecondStage run(slot.Switches(), slot.Log(), CallOrderEnv(calls));
    ASSERT_EQ(run.Ending(), "exit 0") << TestFolder::Read(slot.Log());
    EXPECT_EQ(Snapshot(slot.Install()), m_new);
    std::istringstream lines(TestFolder::Read(calls));
    const std::string install = slot.Install().string() + "/";
    std::string line, written;  // the record written and not yet synced
    bool synced = false;         // a record is synced and no change has followed it yet
    bool installSynced = false;  // the file system synced and no change has followed it yet
    int changes = 0;
    bool committed = false;
    while (std::getline(lines, line)) {
        if (line.rfind("journal-write ", 0) == 0) {
            written = line.substr(14);
            if (written == "C") {
                EXPECT_TRUE(installSynced) << "the commit record went before the install folder was synced";
                committed = true;
            }
        } else if (line == "journal-sync") {
            synced = !written.empty() || synced;
            written.clear();
        } else if (line == "syncfs") {
            installSynced = true;
        } else if (line.rfind("change ", 0) == 0 && line.find(install) != std::string::npos && !committed) {
            ++changes;
            EXPECT_TRUE(synced && written.empty()) << "not announced by a synced record: " << line;
            synced = false;
            installSynced = false;
        }
    }
    EXPECT_TRUE(committed);
    // The folders plugins and plugins/extra, bin/app.so's backup and move, lib.so, both lists.
    EXPECT_GE(changes, 7) << TestFolder::Read(calls);
}

// What recovery logs is what it did: a take-back the disk refuses (the rename that puts
// the old file back fails here as a failing disk does) is told as failed, never as taken
// back, and its journal stays; the next start takes the update back.
TEST_F(CutShortTest, RecoveryTellsItsOutcomeOnceItIsKnown)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    Reset(slot);
    {
        SecondStage run(slot.Switches(), slot.Log(), CutAfter(5));
        ASSERT_EQ(run.Ending(), "killed by signal 9");
    }
    ASSERT_EQ(TestFolder::Read(slot.Install() / "bin" / "app.so"), "new app");
    // As the first stage leaves it: the unpack folder gone.
    fs::remove_all(slot.Unpacked());
    const auto cut = Snapshot(slot.Install());
    const fs::path next = slot.root / "next.log";
    {
        SecondStage failing(slot.Switches(), next,
                            CallOrderEnv(slot.root / "calls.log", {"FRESHET_FAIL_RENAME_TO=/bin/app.so"}));
        EXPECT_EQ(failing.Ending(), "exit 1");
    }
    std::string log = TestFolder::Read(next);
    EXPECT_NE(log.find("bin/app.so cannot be put back (Input/output error)"), std::string::npos) << log;
    EXPECT_NE(log.find("was cut short after 1 recorded changes; finishing it failed, its journal stays"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("taken back"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(slot.Install()), cut);
    {
        SecondStage again(slot.Switches(), next);
        EXPECT_EQ(again.Ending(), "exit 1");
    }
    log = TestFolder::Read(next);
    EXPECT_NE(log.find("was cut short after 1 recorded changes; it is taken back"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(slot.Install()), m_old);
}

// A take-back that cannot reach a folder it must change is a failure, never "nothing to
// do": the opening of bin/ fails as a failing disk does (EIO, held from the start or
// from the middle of the take-back), or bin/ is put back as a link while the take-back
// is paused. The take-back stops there: its journal stays, the log says that it failed
// and why, nothing behind the link is touched; once bin/ opens again, the next start
// takes the update back whole. Both the recovery of an update cut short and the update's
// own take-back (an update that fails on its last file) are tried.
TEST_F(CutShortTest, ATakeBackThatCannotReachAFolderFailsAndKeepsItsJournal)
{
    enum class Disturb { HeldError, ErrorMidWay, Link };
    struct Case {
        const char* what;
        bool own;  // the failing update's own take-back, else the next start's recovery
        Disturb disturb;
        const char* reason;
        const char* folder = "bin";  // the folder that does not open
    } cases[] = {
        {"recovery, bin/ does not open (EIO)", false, Disturb::HeldError,
         "bin/app.so cannot be reached (Input/output error)"},
        // The first step taken back fails: none after it is taken (app.so stays new).
        {"recovery, plugins/extra/ does not open (EIO)", false, Disturb::HeldError,
         "plugins/extra/lib.so cannot be reached (Input/output error)", "plugins/extra"},
        {"recovery, bin/ stops opening after the first step taken back", false, Disturb::ErrorMidWay,
         "bin/app.so cannot be reached (Input/output error)"},
        {"recovery, bin/ put back as a link while the recovery is paused", false, Disturb::Link,
         "bin/app.so cannot be reached: a link or a file stands where a folder on its way was"},
        {"own take-back, bin/ stops opening after the first step taken back", true, Disturb::ErrorMidWay,
         "bin/app.so cannot be reached (Input/output error)"},
        {"own take-back, bin/ put back as a link while it is paused", true, Disturb::Link,
         "bin/app.so cannot be reached: a link or a file stands where a folder on its way was"},
    };
    const Slot slot{folder / "slot"};
    const fs::path armed = folder / "fail-open", away = folder / "bin-away";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.own);
        Reset(slot);
        fs::remove(armed);
        fs::remove_all(away);
        const fs::path bin = slot.Install() / "bin";
        const fs::path journal = slot.Install() / CMoveJournal::kFileName;
        if (!c.own) {
            // Cut short once lib.so is added: the recovery's first step removes it.
            SecondStage cut(slot.Switches(), slot.Log(), CutAfter(12));
            ASSERT_EQ(cut.Ending(), "killed by signal 9");
            fs::remove_all(slot.Unpacked());
        }
        if (c.disturb == Disturb::HeldError)
            TestFolder::Write(armed, "");
        std::vector<std::string> env = CallOrderEnv(slot.root / "calls.log",
                                                    {"FRESHET_FAIL_OPEN=/slot/install/" + std::string(c.folder),
                                                     "FRESHET_FAIL_OPEN_WHILE=" + armed.string()});
        // The own take-back's first step is the 13th of the run: the journal, app.so (its
        // record, backup, identity, move), both folders (a record and an identity each),
        // lib.so (record, identity, move), then lib.so removed.
        if (c.disturb != Disturb::HeldError)
            env.push_back("VARSK_FRESHET_PAUSE_AFTER_STEP=" + std::string(c.own ? "13" : "1"));
        const fs::path log = slot.root / "take-back.log";
        {
            SecondStage run(slot.Switches(), log, env);
            if (c.disturb != Disturb::HeldError) {
                ASSERT_TRUE(run.WaitStopped()) << TestFolder::Read(log);
                ASSERT_FALSE(fs::exists(slot.Install() / "plugins" / "extra" / "lib.so")) << "paused too early";
                ASSERT_EQ(TestFolder::Read(bin / "app.so"), "new app") << "paused too late";
                if (c.disturb == Disturb::ErrorMidWay) {
                    TestFolder::Write(armed, "");
                } else {
                    fs::rename(bin, away);
                    fs::create_directory_symlink(away, bin);
                }
                ::kill(run.Pid(), SIGCONT);
            }
            EXPECT_EQ(run.Ending(), "exit 1");
        }
        const std::string text = TestFolder::Read(log);
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find(c.own ? "taking the update back failed (" : "finishing it failed, its journal stays"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("it is taken back"), std::string::npos) << text;
        EXPECT_EQ(text.find("the update is taken back"), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(journal)) << "the journal went over a take-back that failed";
        // bin/app.so, the first change, is the last taken back: never past a failed step.
        EXPECT_EQ(TestFolder::Read((c.disturb == Disturb::Link ? away : bin) / "app.so"), "new app");
        if (c.disturb == Disturb::Link) {
            // Nothing behind the link moved: the new file and the backup are as they were.
            std::size_t backups = 0;
            for (const auto& entry : fs::directory_iterator(away))
                backups += entry.path().filename().string().find(".freshet-old") != std::string::npos;
            EXPECT_EQ(backups, 1u);
            fs::remove(bin);
            fs::rename(away, bin);
        }
        fs::remove(armed);
        fs::remove_all(slot.Unpacked());
        {
            SecondStage again(slot.Switches(), log);
            EXPECT_EQ(again.Ending(), "exit 1");
        }
        const std::string after = TestFolder::Read(log);
        EXPECT_NE(after.find("recorded changes; it is taken back"), std::string::npos) << after;
        EXPECT_EQ(Snapshot(slot.Install()), m_old);
    }
}

// An update that went forward over a damaged install and was cut short is taken back to
// where it began at the next start. When a folder of its own changes does not open then
// (EIO), that take-back stops and fails: the journal stays, the log says why, the install
// is not reported as damaged over changes half taken back; the start after takes it back.
TEST_F(CutShortTest, ATakeBackOfAnUpdateGoneForwardThatCannotReachAFolderFails)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    Reset(slot);
    {
        // Cut short once app.so is replaced; its backup then removed: damaged.
        SecondStage cut(slot.Switches(), slot.Log(), CutAfter(5));
        ASSERT_EQ(cut.Ending(), "killed by signal 9");
    }
    for (const auto& entry : fs::directory_iterator(slot.Install() / "bin")) {
        if (entry.path().filename().string().find(".freshet-old") != std::string::npos)
            fs::remove(entry.path());
    }
    const auto damaged = Snapshot(slot.Install());
    {
        // Going forward over it, cut short once lib.so is added.
        fs::remove_all(slot.Unpacked());
        fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
        SecondStage forward(slot.Switches(), slot.Log(), CutAfter(12));
        ASSERT_EQ(forward.Ending(), "killed by signal 9");
        ASSERT_EQ(TestFolder::Read(slot.Install() / "plugins" / "extra" / "lib.so"), "new lib")
            << TestFolder::Read(slot.Log());
    }
    fs::remove_all(slot.Unpacked());
    const auto cut = Snapshot(slot.Install());
    const fs::path log = slot.root / "take-back.log";
    {
        SecondStage failing(slot.Switches(), log,
                            CallOrderEnv(slot.root / "calls.log", {"FRESHET_FAIL_OPEN=/slot/install/plugins/extra"}));
        EXPECT_EQ(failing.Ending(), "exit 1");
    }
    std::string text = TestFolder::Read(log);
    EXPECT_NE(text.find("finishing it failed, its journal stays for the next start: plugins/extra/lib.so cannot be "
                        "reached (Input/output error)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("is damaged"), std::string::npos) << text;
    // Nothing after the failed step moved: app.so is still the forward update's.
    EXPECT_EQ(Snapshot(slot.Install()), cut);
    {
        SecondStage again(slot.Switches(), log);
        EXPECT_EQ(again.Ending(), "exit 1");
    }
    text = TestFolder::Read(log);
    EXPECT_NE(text.find("is damaged: an update was cut short and its old files cannot all come back (bin/app.so)"),
              std::string::npos)
        << text;
    auto back = Snapshot(slot.Install());
    back.erase(CMoveJournal::kFileName);
    auto before = damaged;
    before.erase(CMoveJournal::kFileName);
    EXPECT_EQ(back, before);
}

// A journal an earlier version of this program wrote (its records without identities).
// Committed: the update stands and the journal goes; its backup, which nothing tells from
// another file, stays, listed by its name until the next update commits. Cut short: the install is damaged, the files it
// replaced named, and the update that carries them goes forward over it (cut short in
// turn, it leaves the install as damaged as before); once that update commits, the
// earlier update's backup goes.
TEST_F(CutShortTest, AJournalOfTheEarlierFormatIsFinishedForward)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    const std::string backup = "bin/app.so.freshet-old77-0";
    // As the earlier version leaves an update cut short after bin/app.so and a folder.
    const auto plant = [&](bool committed) {
        Reset(slot);
        fs::remove_all(slot.Unpacked());
        Put(slot.Install() / backup, "old app");
        Put(slot.Install() / "bin" / "app.so", "new app");
        fs::create_directories(slot.Install() / "plugins");
        TestFolder::Write(slot.Install() / CMoveJournal::kFileName,
                          std::string(CMoveJournal::kEarlierHeader) + "\nR" + Field("bin/app.so") + Field(backup) +
                              Field("bin/app.so.freshet-new77-0") + "\nF" + Field("plugins") + "\n" +
                              (committed ? "C\n" : ""));
        return Snapshot(slot.Install());
    };
    const fs::path next = slot.root / "next.log";
    const auto start = [&] { return Start(slot, next); };

    auto planted = plant(true);
    EXPECT_EQ(start(), "exit 1");  // nothing unpacked to install
    std::string log = TestFolder::Read(next);
    EXPECT_NE(log.find("was cut short after 2 recorded changes; it is kept"), std::string::npos) << log;
    EXPECT_NE(log.find("the backups the earlier update left (" + backup + ") stay until the next update commits"),
              std::string::npos)
        << log;
    planted.erase(CMoveJournal::kFileName);
    planted[CMoveJournal::kLeftFileName] =
        "file:" + std::string(CMoveJournal::kLeftHeader) + "\nB" + Field("bin/app.so") + Field(backup) + "\n";
    EXPECT_EQ(Snapshot(slot.Install()), planted);

    planted = plant(false);
    EXPECT_EQ(start(), "exit 1");
    log = TestFolder::Read(next);
    EXPECT_NE(log.find("is damaged: an update of an earlier version of this program was cut short, and its journal "
                       "cannot tell its files from others (bin/app.so)"),
              std::string::npos)
        << log;
    EXPECT_EQ(Snapshot(slot.Install()), planted);

    // Going forward, cut after the new journal, the record of bin/app.so and its backup.
    log = CutShortThenStart(slot, next);
    EXPECT_NE(log.find("its old files cannot all come back (bin/app.so)"), std::string::npos) << log;
    EXPECT_EQ(log.find("taken back"), std::string::npos) << log;
    auto damaged = Snapshot(slot.Install());
    damaged.erase(CMoveJournal::kFileName);
    planted.erase(CMoveJournal::kFileName);
    EXPECT_EQ(damaged, planted);

    // Its commit removes the earlier update's backup, which the journal kept by its name
    // through both updates that went forward over it.
    fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
    EXPECT_EQ(start(), "exit 0") << TestFolder::Read(next);
    log = TestFolder::Read(next);
    EXPECT_NE(log.find("the backup " + backup + " the earlier update left is removed"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(slot.Install()), m_new);
}

// The backups a committed journal of the earlier format left are listed by name beside
// the install (only a regular file of one name, named as this program names backups).
// The list makes nothing damaged and stops no update: the next update, cut short and
// taken back, leaves them listed; its commit removes them and the list. A file that has
// another name too, or is not named as a backup, stays.
TEST_F(CutShortTest, TheBackupsOfACommittedJournalOfTheEarlierFormatGoOnceTheNextUpdateCommits)
{
    Prepare(false);
    const Slot slot{folder / "slot"};
    Reset(slot);
    fs::remove_all(slot.Unpacked());
    const std::string backup = "bin/app.so.freshet-old77-0";
    const std::string linked = "config/Prod.xml.freshet-old77-1";  // a second name of someone's file
    const std::string other = "bin/old.so.kept";                   // not named as a backup
    Put(slot.Install() / backup, "old app");
    Put(slot.Install() / "bin" / "app.so", "new app");
    Put(slot.Install() / "someone", "someone's");
    fs::create_hard_link(slot.Install() / "someone", slot.Install() / linked);
    Put(slot.Install() / other, "old old");
    TestFolder::Write(slot.Install() / CMoveJournal::kFileName,
                      std::string(CMoveJournal::kEarlierHeader) + "\nR" + Field("bin/app.so") + Field(backup) +
                          Field("bin/app.so.freshet-new77-0") + "\nR" + Field("config/Prod.xml") + Field(linked) +
                          Field("config/Prod.xml.freshet-new77-1") + "\nR" + Field("bin/old.so") + Field(other) +
                          Field("bin/old.so.freshet-new77-2") + "\nC\n");
    auto planted = Snapshot(slot.Install());
    planted.erase(CMoveJournal::kFileName);
    const fs::path next = slot.root / "next.log";
    const auto start = [&] { return Start(slot, next); };

    EXPECT_EQ(start(), "exit 1");  // nothing unpacked to install
    std::string log = TestFolder::Read(next);
    EXPECT_NE(log.find("it is kept"), std::string::npos) << log;
    EXPECT_NE(log.find("the backups the earlier update left (" + backup + ") stay until the next update commits"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(linked + " is not a backup of the earlier update, left alone"), std::string::npos) << log;
    planted[CMoveJournal::kLeftFileName] =
        "file:" + std::string(CMoveJournal::kLeftHeader) + "\nB" + Field("bin/app.so") + Field(backup) + "\n";
    EXPECT_EQ(Snapshot(slot.Install()), planted);

    // The next update, cut short after its journal and its first changes, is taken back:
    // the install is not damaged, and the backup stays listed.
    log = CutShortThenStart(slot, next);
    EXPECT_NE(log.find("it is taken back"), std::string::npos) << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(slot.Install()), planted);

    // Its commit removes the listed backup, then the list; the files of someone else stay.
    fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
    EXPECT_EQ(start(), "exit 0") << TestFolder::Read(next);
    log = TestFolder::Read(next);
    EXPECT_NE(log.find("the backup " + backup + " the earlier update left is removed"), std::string::npos) << log;
    auto expected = m_new;
    expected["someone"] = expected[linked] = "file:someone's";
    expected[other] = "file:old old";
    EXPECT_EQ(Snapshot(slot.Install()), expected);

    // A list that names a file not named as a backup is not this program's: it is left
    // alone, and so is every file it names, while the update commits.
    const std::string foreign =
        std::string(CMoveJournal::kLeftHeader) + "\nB" + Field("bin/old.so") + Field(other) + "\n";
    TestFolder::Write(slot.Install() / CMoveJournal::kLeftFileName, foreign);
    fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
    fs::copy_file(Archive(), slot.Archive(), fs::copy_options::overwrite_existing);
    EXPECT_EQ(start(), "exit 0") << TestFolder::Read(next);
    log = TestFolder::Read(next);
    EXPECT_NE(log.find(std::string(CMoveJournal::kLeftFileName) + " holds a line this program does not write, left alone"),
              std::string::npos)
        << log;
    expected[CMoveJournal::kLeftFileName] = "file:" + foreign;
    EXPECT_EQ(Snapshot(slot.Install()), expected);
}

// An update cut short whose backups are then removed (as a disk cleaner might): its old
// files cannot all come back. The next start says the install is damaged and names the
// files the update had replaced, changes nothing and never says "taken back"; the next
// start that has the update unpacked again (from the archive it kept) finishes it
// forward: the install is wholly new.
TEST_F(CutShortTest, AnUpdateWhoseBackupsWereRemovedIsReportedDamagedAndFinishedForward)
{
    // The old install with 40 files in bin/, and an update replacing them all.
    fs::remove_all(Old());
    fs::remove_all(Update());
    std::vector<std::tuple<std::string, std::string, int>> files = {{"Prod.xml", "config", 0}};
    Put(Old() / "config" / "master_7.xml", ListXml("1", {{"master_7.xml", "config", 0}}));
    Put(Old() / "config" / "Prod.xml", ListXml("1", {{"Prod.xml", "config", 0}}));
    for (int k = 0; k < 40; ++k) {
        const std::string name = "f" + std::to_string(k) + ".so";
        Put(Old() / "bin" / name, "old " + name);
        Put(Update() / name, "new " + name);
        files.emplace_back(name, "bin", 0);
    }
    m_new = Snapshot(Old());
    for (const auto& [name, ipath, type] : files) {
        if (ipath == "bin")
            m_new["bin/" + name] = "file:new " + name;
    }
    ListUpdate(files);

    const Slot slot{folder / "slot"};
    for (int cut : {20, 41, 61}) {
        SCOPED_TRACE("cut after step " + std::to_string(cut));
        Reset(slot);
        {
            SecondStage run(slot.Switches(), slot.Log(), CutAfter(cut));
            ASSERT_EQ(run.Ending(), "killed by signal 9");
        }
        std::vector<std::string> replaced;
        for (const auto& entry : fs::directory_iterator(slot.Install() / "bin")) {
            const std::string name = entry.path().filename().string();
            if (name.find(".freshet-old") != std::string::npos)
                fs::remove(entry.path());
            else if (TestFolder::Read(entry.path()).rfind("new ", 0) == 0)
                replaced.push_back("bin/" + name);
        }
        ASSERT_FALSE(replaced.empty());
        const auto damaged = Snapshot(slot.Install());

        // As the first stage leaves it: the unpack folder gone.
        fs::remove_all(slot.Unpacked());
        {
            SecondStage next(slot.Switches(), slot.root / "next.log");
            EXPECT_EQ(next.Ending(), "exit 1");
        }
        const std::string log = TestFolder::Read(slot.root / "next.log");
        EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
        for (const std::string& file : replaced)
            EXPECT_NE(log.find(file), std::string::npos) << file << " not named:\n" << log;
        // The message a box shows names the first ten.
        if (replaced.size() > 10)
            EXPECT_NE(log.find(" and " + std::to_string(replaced.size() - 10) + " more); the next update goes forward"),
                      std::string::npos)
                << log;
        EXPECT_EQ(log.find("taken back"), std::string::npos) << log;
        EXPECT_EQ(Snapshot(slot.Install()), damaged);

        // An update going forward over it and cut short goes back to where it began,
        // never further: the install is as damaged as before.
        fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
        {
            SecondStage forward(slot.Switches(), slot.root / "forward.log", CutAfter(12));
            EXPECT_EQ(forward.Ending(), "killed by signal 9");
        }
        fs::remove_all(slot.Unpacked());
        {
            SecondStage next(slot.Switches(), slot.root / "next.log");
            EXPECT_EQ(next.Ending(), "exit 1");
        }
        const std::string again = TestFolder::Read(slot.root / "next.log");
        EXPECT_NE(again.find("is damaged"), std::string::npos) << again;
        EXPECT_EQ(again.find("taken back"), std::string::npos) << again;
        const auto withoutJournal = [](std::map<std::string, std::string> items) {
            items.erase(CMoveJournal::kFileName);
            return items;
        };
        EXPECT_EQ(withoutJournal(Snapshot(slot.Install())), withoutJournal(damaged));

        // The update unpacked again from its archive goes forward over it.
        fs::copy(Update(), slot.Unpacked(), fs::copy_options::recursive);
        {
            SecondStage forward(slot.Switches(), slot.root / "forward.log");
            EXPECT_EQ(forward.Ending(), "exit 0") << TestFolder::Read(slot.root / "forward.log");
        }
        EXPECT_EQ(Snapshot(slot.Install()), m_new);
    }
}

// Where the file system refuses hard links (FAT, exFAT, many network shares), a replaced
// file is kept by renaming it: the update installs. A file that still cannot be put in
// place names the system's reason. The refusal here is the kernel's own: with protected
// hard links a user may not link a file of another user, so the second stage runs as
// "nobody" on an install folder whose folders that user may write and whose files are
// root's.
TEST_F(MoveTest, UpdatesInstallWhereHardLinksAreRefused)
{
    constexpr uid_t nobody = 65534;
    if (::geteuid() != 0 || TestFolder::Read("/proc/sys/fs/protected_hardlinks") != "1\n")
        GTEST_SKIP() << "needs root, to run the second stage as another user, and protected hard links";
    fs::permissions(folder.Path(), fs::perms(0755));
    const auto giveFolders = [](const fs::path& top, bool files) {
        ASSERT_EQ(::lchown(top.c_str(), nobody, nobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (files || entry.is_directory())
                ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
        }
    };
    const auto linkRefused = [&](const fs::path& file) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
                ::_exit(2);
            const bool refused = ::link(file.c_str(), (file.string() + ".probe").c_str()) != 0 && errno == EPERM;
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    struct Case {
        const char* what;
        bool lockedFolder;  // stuck.so lies in a folder of root's: it can be neither linked nor renamed
        const char* ending;
        const char* logged;
    } cases[] = {
        {"an update of replaced and new files", false, "exit 0", ""},
        // The exit code tells the first stage that this user may not write there.
        {"a file that cannot be kept as a backup", true, "exit 2",
         "stuck.so of Prod.xml cannot be put in place: locked/stuck.so cannot be kept as a backup: a link is refused "
         "(Operation not permitted), a rename too (Permission denied)"},
    };
    const fs::path log = folder / "second-stage.log";
    // The updater and the build's libraries it links and loads (its log among them),
    // where the other user can run them: the checkout may lie in a folder only its owner
    // enters.
    const fs::path programs = folder / "programs";
    fs::create_directories(programs);
    for (const auto& entry : fs::directory_iterator(platform::MovableProgramFolder())) {
        const std::string name = entry.path().filename().string();
        const bool library = name.rfind("lib", 0) == 0 && entry.path().extension() == ".so";
        if (entry.is_regular_file() && (name == "Freshet" || library))
            fs::copy_file(entry.path(), programs / name);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldInstall();
        Put(Install() / "bin" / "app.so", "old app");
        std::vector<std::tuple<std::string, std::string, int>> files = {
            {"Prod.xml", "config", 0}, {"app.so", "bin", 0}, {"new.so", "plugins", 0}};
        Put(Unpacked() / "app.so", "new app");
        Put(Unpacked() / "new.so", "new lib");
        if (c.lockedFolder) {
            Put(Install() / "locked" / "stuck.so", "old stuck");
            Put(Unpacked() / "stuck.so", "new stuck");
            files.emplace_back("stuck.so", "locked", 0);
        }
        const std::string master = ListXml("9", {{"master_7.xml", "config", 0}});
        const std::string product = ListXml("9", files);
        Put(Unpacked() / "master_7.xml", master);
        Put(Unpacked() / "Prod.xml", product);
        ArchiveUnpacked();
        giveFolders(Install(), false);
        if (c.lockedFolder)
            ASSERT_EQ(::lchown((Install() / "locked").c_str(), 0, 0), 0);
        giveFolders(Archive().parent_path(), true);
        ASSERT_TRUE(linkRefused(Install() / "bin" / "app.so"));
        const auto installed = Snapshot(Install());

        SecondStage run({"/DNP", Archive().string(), "/MML", "master_7", "/PML", "Prod", "/SEP", Install().string()},
                        log, {}, nobody, programs);
        EXPECT_EQ(run.Ending(), c.ending);
        const std::string text = TestFolder::Read(log);
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        auto expected = installed;
        if (!c.lockedFolder) {
            expected["bin/app.so"] = "file:new app";
            expected["plugins"] = "dir";
            expected["plugins/new.so"] = "file:new lib";
            expected["config/master_7.xml"] = "file:" + master;
            expected["config/Prod.xml"] = "file:" + product;
        }
        EXPECT_EQ(Snapshot(Install()), expected);
        EXPECT_EQ(fs::exists(Archive()), c.lockedFolder) << "kept only for a next try";
    }
}

// ---- starting programs ------------------------------------------------------------

TEST(ShellRun, ProgramsGetTheirSwitchesAsArgumentsAndNoShell)
{
    TestFolder folder;
    const fs::path out = folder / "args.txt";
    ::setenv("FRESHET_STANDIN_OUT", out.c_str(), 1);
    const std::wstring product = Program("freshet_product_standin");

    ::setenv("FRESHET_STANDIN_EXIT", "0", 1);
    EXPECT_TRUE(ExecuteSync(HWND(), product.c_str(), L"/LID:1042 /CAP:\"My Class\" ; touch x $(id)"));
    EXPECT_EQ(TestFolder::Read(out), "/LID:1042\n/CAP:My Class\n;\ntouch\nx\n$(id)\n");
    ::setenv("FRESHET_STANDIN_EXIT", "3", 1);
    EXPECT_FALSE(ExecuteSync(HWND(), product.c_str(), nullptr));
    EXPECT_FALSE(ExecuteSync(HWND(), (folder / "missing").wstring().c_str(), nullptr));

    fs::remove(out);
    EXPECT_TRUE(RunProgram(product.c_str(), L"/PID:\"A B\""));
    for (int i = 0; i < 500 && TestFolder::Read(out).empty(); ++i)
        ::usleep(10000);
    EXPECT_EQ(TestFolder::Read(out), "/PID:A B\n");
    EXPECT_FALSE(RunProgram((folder / "missing").wstring().c_str(), nullptr));
    ::unsetenv("FRESHET_STANDIN_OUT");
    ::unsetenv("FRESHET_STANDIN_EXIT");
}

TEST(ShellRun, WaitKeepsThePumpRunning)
{
    int pumped = 0;
    SetShellWaitPump([&] { ++pumped; });
    EXPECT_TRUE(ExecuteSync(HWND(), L"/bin/sleep", L"0.2"));
    SetShellWaitPump(nullptr);
    EXPECT_GE(pumped, 3);
}

}  // namespace
