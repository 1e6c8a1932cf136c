#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ftp/ferrowire/Ferrowire.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "testing/FileSizeLimit.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

FtpServer::Options ActiveOnly()
{
    FtpServer::Options options;
    options.dataMode = "active";  // the wrapper makes active data connections
    return options;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

// Lines of a UTF-16LE daily log, each checked for its own U+FEFF and time stamp,
// which are then cut off.
Lines DailyLines(const fs::path& file)
{
    const std::string bytes = TestFolder::Read(file);
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    const std::string text = platform::ToUtf8(platform::FromUtf16(units));
    Lines lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line";
            break;
        }
        const std::string line = text.substr(start, end - start);
        const std::string stamp = "\xEF\xBB\xBF[2026-12-11 09:05:";  // U+FEFF in UTF-8, then the stamp
        EXPECT_EQ(line.rfind(stamp, 0), 0u) << line;
        lines.push_back(line.size() > stamp.size() + 4 ? line.substr(stamp.size() + 4) : line);
        start = end + 2;
    }
    return lines;
}

class FerrowireTest : public ::testing::Test {
protected:
    explicit FerrowireTest(FtpServer::Options options = ActiveOnly()) : server(std::move(options)) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        ::setenv("VARSK_DOCUMENTS", docs.Path().c_str(), 1);
        platform::SetLocalClock({2026, 12, 0, 11, 9, 5, 0, 0});
        ::testing::internal::CaptureStderr();
        m_capturing = true;
    }
    void TearDown() override
    {
        Console();
        m_capturing = false;
        ::testing::internal::GetCapturedStderr();
        platform::SetClockOffset(std::chrono::milliseconds(0));
        Ferrowire_Init(L"VarskFTP");
    }

    void* Connect() { return Ferrowire_Connect(server.HostW().c_str(), server.Port(), server.UserW().c_str(), server.PasswordW().c_str(), 0); }

    // Console lines written since the last call, without the logger's time prefix.
    Lines Console()
    {
        if (!m_capturing)
            return {};
        const std::string text = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        Lines lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            lines.push_back(line.size() >= 12 && line[0] == '[' ? line.substr(12) : line);
            start = end + 1;
        }
        m_allConsole.insert(m_allConsole.end(), lines.begin(), lines.end());
        return lines;
    }
    Lines Daily(const char* folder = "VarskFTP") const { return DailyLines(docs.Path() / folder / "Log" / "2026" / "1211.log"); }
    bool Logged(const std::string& needle)
    {
        Console();
        for (const std::string& line : m_allConsole)
            if (line.find(needle) != std::string::npos)
                return true;
        for (const std::string& line : Daily())
            if (line.find(needle) != std::string::npos)
                return true;
        return false;
    }

    FtpServer server;
    TestFolder docs;
    TestFolder local;

private:
    bool m_capturing = false;
    Lines m_allConsole;
};

TEST_F(FerrowireTest, UploadCreatesTheFolderChainAndDownloadBringsTheFileBack)
{
    void* h = Connect();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Console(), Lines{"CFTPClient::ConnectEx() => SUCCESS"});

    const fs::path page = local / "page1.jpg";
    TestFolder::Write(page, std::string("\xFF\xD8 first \0 version", 18));
    const std::string L = page.string();
    ASSERT_EQ(Ferrowire_Upload(h, W(page).c_str(), L"estimate\\2026\\estimateid_7\\page1.jpg"), 1);
    EXPECT_EQ(TestFolder::Read(server.Root() / "estimate" / "2026" / "estimateid_7" / "page1.jpg"),
              std::string("\xFF\xD8 first \0 version", 18));
    EXPECT_EQ(Console(), (Lines{"CFTPClient::CreateFolder() => FOLDER : estimate",
                                "CFTPClient::CreateFolder() => FOLDER : 2026",
                                "CFTPClient::CreateFolder() => FOLDER : estimateid_7",
                                "CFTPClient::CreateFolder() => RESULT : 1",
                                "CFTPClient::Upload() => SUCCESS => SOURCE : page1.jpg, LOCALFILE : " + L}));
    EXPECT_EQ(Daily(), (Lines{"파일 업로드 => 서버파일 : estimate/2026/estimateid_7/page1.jpg, 로컬파일 : " + L,
                              "폴더생성 => 폴더 : estimate/2026/estimateid_7",
                              "폴더생성 성공 => 폴더 : estimate/2026/estimateid_7/",
                              "파일 업로드 성공 => 서버파일 : estimate/2026/estimateid_7/page1.jpg, 로컬파일 : " + L}));

    // The folders exist now: they are entered. The name is taken, so an upload stores
    // nothing and says so; the caller's own page sent again replaces it.
    TestFolder::Write(page, "second version");
    EXPECT_EQ(Ferrowire_Upload(h, W(page).c_str(), L"/estimate/2026/estimateid_7/page1.jpg"), 0);
    EXPECT_EQ(Ferrowire_NameTaken(h), 1);
    EXPECT_EQ(TestFolder::Read(server.Root() / "estimate" / "2026" / "estimateid_7" / "page1.jpg"),
              std::string("\xFF\xD8 first \0 version", 18));
    EXPECT_EQ(Ferrowire_Replace(h, W(page).c_str(), L"/estimate/2026/estimateid_7/page1.jpg"), 1);
    EXPECT_EQ(Ferrowire_NameTaken(h), 0);
    EXPECT_EQ(TestFolder::Read(server.Root() / "estimate" / "2026" / "estimateid_7" / "page1.jpg"), "second version");
    EXPECT_EQ(fs::directory_iterator(server.Root() / "estimate" / "2026" / "estimateid_7")->path().filename(), "page1.jpg");
    Console();

    const fs::path copy = local / "copy.jpg";
    ASSERT_EQ(Ferrowire_Download(h, L"estimate/2026/estimateid_7/page1.jpg", W(copy).c_str()), 1);
    EXPECT_EQ(TestFolder::Read(copy), "second version");
    EXPECT_EQ(Console(), (Lines{"CFTPClient::ChangeFolder() => FOLDER : estimate",
                                "CFTPClient::ChangeFolder() => FOLDER : 2026",
                                "CFTPClient::ChangeFolder() => FOLDER : estimateid_7",
                                "CFTPClient::ChangeFolder() => RESULT : 1",
                                "CFTPClient::Download() => SUCCESS => SOURCE : page1.jpg, LOCALFILE : " + copy.string()}));
    const Lines daily = Daily();
    EXPECT_EQ(Lines(daily.end() - 4, daily.end()),
              (Lines{"파일 다운로드 => 서버파일 : estimate/2026/estimateid_7/page1.jpg, 로컬파일 : " + copy.string(),
                     "폴더변경 => 폴더 : estimate/2026/estimateid_7",
                     "폴더변경 성공 => 폴더 : estimate/2026/estimateid_7/",
                     "파일 다운로드 성공 => : estimate/2026/estimateid_7/page1.jpg, 로컬파일 : " + copy.string()}));

    EXPECT_EQ(Ferrowire_CreateFolder(h, L"estimate/2026/other"), 1);
    EXPECT_TRUE(fs::is_directory(server.Root() / "estimate" / "2026" / "other"));

    Ferrowire_Disconnect(h);
    EXPECT_EQ(Console(), (Lines{"CFTPClient::CreateFolder() => FOLDER : estimate",
                                "CFTPClient::CreateFolder() => FOLDER : 2026",
                                "CFTPClient::CreateFolder() => FOLDER : other",
                                "CFTPClient::CreateFolder() => RESULT : 1", "CFTPClient::DisonnectEx() => SUCCESS"}));
    EXPECT_FALSE(Logged(server.Password()));
}

// An account that may not read files back (a drop box: pyftpdlib's rights less `r`)
// sends its own page again: the page there is known by its size and time, and replaced.
class FerrowireDropBoxTest : public FerrowireTest {
protected:
    static FtpServer::Options DropBox()
    {
        FtpServer::Options options = ActiveOnly();
        options.perm = "elwadfmMT";
        return options;
    }
    FerrowireDropBoxTest() : FerrowireTest(DropBox()) {}
};

TEST_F(FerrowireDropBoxTest, APageSentAgainReplacesTheOneThere)
{
    void* h = Connect();
    ASSERT_NE(h, nullptr);
    const fs::path page = local / "page1.jpg";
    TestFolder::Write(page, "first version");
    ASSERT_EQ(Ferrowire_Upload(h, W(page).c_str(), L"/answers/page1.jpg"), 1);
    TestFolder::Write(page, "the second, longer version");
    EXPECT_EQ(Ferrowire_Replace(h, W(page).c_str(), L"/answers/page1.jpg"), 1);
    EXPECT_EQ(Ferrowire_NameTaken(h), 0);
    EXPECT_EQ(TestFolder::Read(server.Root() / "answers" / "page1.jpg"), "the second, longer version");
    // Of the same size too: the time tells them apart only to the second, so the page
    // is sent again a second later, as a student's second Save would be.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    TestFolder::Write(page, "the third, longer version.");
    EXPECT_EQ(Ferrowire_Replace(h, W(page).c_str(), L"/answers/page1.jpg"), 1);
    EXPECT_EQ(TestFolder::Read(server.Root() / "answers" / "page1.jpg"), "the third, longer version.");
    EXPECT_EQ(fs::directory_iterator(server.Root() / "answers")->path().filename(), "page1.jpg");
    Ferrowire_Disconnect(h);
}

TEST_F(FerrowireTest, ServerPathFormsAndTheirResults)
{
    fs::create_directories(server.Root() / "a" / "b");
    TestFolder::Write(server.Root() / "a" / "b" / "c.txt", "c");
    TestFolder::Write(server.Root() / "top.txt", "top");
    void* h = Connect();
    ASSERT_NE(h, nullptr);
    const struct {
        const wchar_t* path;
        int expected;
    } cases[] = {
        {L"a\\b\\c.txt", 1}, {L"a/b/c.txt", 1}, {L"/a//b/c.txt", 1}, {L"//a/./b/c.txt", 1},
        {L"top.txt", 0},      // no folder part
        {L"/top.txt", 0},     // only a leading '/'
        {L"a/b/", 0},         // no file name
        {L"a/b/..", 0},       // ".." is no file name
        {L"a/../a/b/c.txt", 0},  // ".." is not walked
        {L"a/b/missing.txt", 0}, {L"a/missing/c.txt", 0}, {L"", 0},
    };
    for (const auto& c : cases) {
        const fs::path target = local / "out.txt";
        fs::remove(target);
        EXPECT_EQ(Ferrowire_Download(h, c.path, W(target).c_str()), c.expected) << platform::ToUtf8(c.path);
        EXPECT_EQ(fs::exists(target), c.expected == 1) << platform::ToUtf8(c.path);
    }

    // A walk with ".." creates nothing, even before the "..".
    for (const wchar_t* path : {L"new/../evil", L"../outside", L"new\\..\\..\\x"})
        EXPECT_EQ(Ferrowire_CreateFolder(h, path), 0) << platform::ToUtf8(path);
    TestFolder::Write(local / "f.txt", "f");
    EXPECT_EQ(Ferrowire_Upload(h, W(local / "f.txt").c_str(), L"new/../f.txt"), 0);
    EXPECT_FALSE(fs::exists(server.Root() / "new"));
    EXPECT_FALSE(fs::exists(server.Root() / "evil"));
    EXPECT_FALSE(fs::exists(server.Root() / "f.txt"));
    const Lines console = Console();
    EXPECT_NE(std::find(console.begin(), console.end(), "CFTPClient::CreateFolder() => ChangeRemoteDir FAILED : .."),
              console.end());
    Ferrowire_Disconnect(h);
}

TEST_F(FerrowireTest, DeleteFolderRemovesATreeButNeverTheRoot)
{
    const fs::path x = server.Root() / "x";
    fs::create_directories(x / "y" / "p" / "q");
    fs::create_directories(x / "z" / "w");
    TestFolder::Write(x / "y" / "a.jpg", "a");
    TestFolder::Write(x / "y" / "p" / "q" / "b.jpg", "b");
    TestFolder::Write(x / "z" / "w" / "c.jpg", "c");
    TestFolder::Write(x / "keep.txt", "keep");
    void* h = Connect();
    ASSERT_NE(h, nullptr);

    for (const wchar_t* root : {L"/", L"", L"//", L"./", L"\\", L"/./", L"x/..", L"x/../", L"../x"})
        EXPECT_EQ(Ferrowire_DeleteFolder(h, root), 0) << platform::ToUtf8(root);
    EXPECT_EQ(TestFolder::Read(x / "y" / "a.jpg"), "a");
    EXPECT_EQ(TestFolder::Read(x / "keep.txt"), "keep");
    Console();

    EXPECT_EQ(Ferrowire_DeleteFolder(h, L"x/y"), 1);
    EXPECT_FALSE(fs::exists(x / "y"));
    EXPECT_TRUE(fs::exists(x / "keep.txt"));
    const Lines console = Console();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "CFTPClient::DeleteFolder() => SUCCESS : x/y");
    EXPECT_EQ(Daily().back(), "폴더삭제 성공 => 폴더 : x/y");

    // A trailing separator names the same folder.
    EXPECT_EQ(Ferrowire_DeleteFolder(h, L"\\x\\z\\"), 1);
    EXPECT_FALSE(fs::exists(x / "z"));
    EXPECT_EQ(Ferrowire_DeleteFolder(h, L"x/missing"), 0);
    EXPECT_EQ(Daily().back(), "폴더변경 실패 => 폴더 : x/missing/");
    EXPECT_TRUE(fs::exists(x / "keep.txt"));
    Ferrowire_Disconnect(h);
}

TEST_F(FerrowireTest, BadInputFailsWithALogLine)
{
    // Wrong password, a port nobody listens on.
    EXPECT_EQ(Ferrowire_Connect(server.HostW().c_str(), server.Port(), server.UserW().c_str(), L"wrong pw", 0), nullptr);
    FtpServer gone;
    const int closedPort = gone.Port();
    gone.Stop();
    EXPECT_EQ(Ferrowire_Connect(server.HostW().c_str(), closedPort, server.UserW().c_str(), server.PasswordW().c_str(), 0),
              nullptr);
    EXPECT_EQ(Ferrowire_Connect(nullptr, server.Port(), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Console(), Lines(3, "CFTPClient::ConnectEx() => FAILED"));
    EXPECT_FALSE(Logged("wrong pw"));

    // Null and unknown handles, null texts.
    int bogus = 0;
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&bogus)}) {
        EXPECT_EQ(Ferrowire_Download(handle, L"a/b.txt", L"/tmp/x"), 0);
        EXPECT_EQ(Ferrowire_Upload(handle, L"/tmp/x", L"a/b.txt"), 0);
        EXPECT_EQ(Ferrowire_CreateFolder(handle, L"a"), 0);
        EXPECT_EQ(Ferrowire_DeleteFolder(handle, L"a"), 0);
        Ferrowire_Disconnect(handle);
    }
    Ferrowire_Release();

    fs::create_directories(server.Root() / "a");
    TestFolder::Write(server.Root() / "a" / "big.bin", std::string(256 * 1024, 'b'));
    void* h = Connect();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Ferrowire_Download(h, nullptr, nullptr), 0);
    EXPECT_EQ(Ferrowire_Upload(h, nullptr, nullptr), 0);
    EXPECT_EQ(Ferrowire_CreateFolder(h, nullptr), 0);
    EXPECT_EQ(Ferrowire_DeleteFolder(h, nullptr), 0);
    Console();

    // A missing remote file leaves no local file.
    const fs::path target = local / "missing.txt";
    EXPECT_EQ(Ferrowire_Download(h, L"a/missing.txt", W(target).c_str()), 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Console().back(), "CFTPClient::Download() => FAILED => SOURCE : missing.txt, LOCALFILE : " + target.string());
    EXPECT_EQ(Daily().back(), "파일 다운로드 실패 => : a/missing.txt, 로컬파일 : " + target.string());

    // A local folder that cannot take the file, and one that runs full.
    EXPECT_EQ(Ferrowire_Download(h, L"a/big.bin", L"/proc/self/big.bin"), 0);
    EXPECT_EQ(Ferrowire_Download(h, L"a/big.bin", W(local / "no folder" / "big.bin").c_str()), 0);
    {
        FileSizeLimit full(16 * 1024);
        EXPECT_EQ(Ferrowire_Download(h, L"a/big.bin", W(local / "big.bin").c_str()), 0);
    }
    EXPECT_TRUE(fs::is_empty(local.Path()));

    // A local file that is not there.
    EXPECT_EQ(Ferrowire_Upload(h, W(local / "absent.jpg").c_str(), L"a/absent.jpg"), 0);
    EXPECT_EQ(Console().back(), "CFTPClient::Upload() => FAILED => SOURCE : absent.jpg, LOCALFILE : " + (local / "absent.jpg").string());
    EXPECT_FALSE(fs::exists(server.Root() / "a" / "absent.jpg"));

    // The connection survived all of it.
    EXPECT_EQ(Ferrowire_Download(h, L"a/big.bin", W(local / "big.bin").c_str()), 1);
    Ferrowire_Disconnect(h);
}

TEST_F(FerrowireTest, ALostConnectionIsReportedAtTheNextOperation)
{
    TestFolder::Write(server.Root() / "f.txt", "f");
    void* h = Connect();
    ASSERT_NE(h, nullptr);
    Console();
    const std::size_t before = Daily().size();
    server.Stop();

    EXPECT_EQ(Ferrowire_Download(h, L"a/f.txt", W(local / "f.txt").c_str()), 0);
    EXPECT_EQ(Ferrowire_Upload(h, W(server.Root() / "f.txt").c_str(), L"a/f.txt"), 0);
    EXPECT_EQ(Daily().size(), before);  // transfers say nothing
    EXPECT_EQ(Ferrowire_CreateFolder(h, L"a"), 0);
    EXPECT_EQ(Ferrowire_DeleteFolder(h, L"a"), 0);
    const Lines daily = Daily();
    EXPECT_EQ(Lines(daily.end() - 4, daily.end()),
              (Lines{"폴더생성 => 폴더 : a", "폴더생성 실패 => FTP연결 오류 => 폴더 : a", "폴더삭제 => 폴더 : a",
                     "폴더삭제 실패 => FTP연결 오류 => 폴더 : a"}));
    Ferrowire_Disconnect(h);
    EXPECT_TRUE(Console().empty());
}

// The size the server names for a stored file, from the root whichever separator the
// path uses; -1 for a file it does not hold, a folder, or no connection.
TEST_F(FerrowireTest, StoredFileSizes)
{
    fs::create_directories(server.Root() / "a");
    TestFolder::Write(server.Root() / "a" / "b.bin", std::string(1234, 'x'));
    void* ftp = Connect();
    ASSERT_NE(ftp, nullptr);
    EXPECT_EQ(Ferrowire_GetFileSize(ftp, L"/a/b.bin"), 1234);
    EXPECT_EQ(Ferrowire_GetFileSize(ftp, L"a\\b.bin"), 1234);
    EXPECT_EQ(Ferrowire_GetFileSize(ftp, L"/a/missing.bin"), -1);
    EXPECT_EQ(Ferrowire_GetFileSize(ftp, L"/a"), -1);
    Ferrowire_Disconnect(ftp);
    EXPECT_EQ(Ferrowire_GetFileSize(ftp, L"/a/b.bin"), -1);
    EXPECT_EQ(Ferrowire_GetFileSize(nullptr, L"/a/b.bin"), -1);
}

// A cancellable connection asks its caller while it waits: one that has given up gets
// no connection, one that has not gets a working one.
TEST_F(FerrowireTest, CancellableConnectionsAskTheirCaller)
{
    int asked = 0;
    const auto connect = [&](FerrowireCancelFunc cancelled) {
        return Ferrowire_ConnectCancellable(server.HostW().c_str(), server.Port(), server.UserW().c_str(),
                                            server.PasswordW().c_str(), cancelled, &asked);
    };
    EXPECT_EQ(connect([](void* count) { return ++*static_cast<int*>(count), 1; }), nullptr);
    EXPECT_GT(asked, 0);
    void* ftp = connect([](void* count) { return ++*static_cast<int*>(count), 0; });
    ASSERT_NE(ftp, nullptr);
    TestFolder::Write(local / "up.txt", "up");
    EXPECT_EQ(Ferrowire_Upload(ftp, W(local / "up.txt").c_str(), L"/x/up.txt"), 1);
    EXPECT_EQ(TestFolder::Read(server.Root() / "x" / "up.txt"), "up");
    Ferrowire_Disconnect(ftp);
}

TEST_F(FerrowireTest, InitNamesTheDailyLogFolder)
{
    void* h = Connect();
    ASSERT_NE(h, nullptr);
    Ferrowire_Init(L"교실 FTP");
    EXPECT_EQ(Ferrowire_CreateFolder(h, L"one"), 1);
    EXPECT_EQ(DailyLines(docs.Path() / "교실 FTP" / "Log" / "2026" / "1211.log"),
              (Lines{"폴더생성 => 폴더 : one", "폴더생성 성공 => 폴더 : one/"}));
    Ferrowire_Init(nullptr);
    EXPECT_EQ(Ferrowire_CreateFolder(h, L"two"), 1);
    EXPECT_EQ(DailyLines(docs.Path() / "Log" / "2026" / "1211.log"),
              (Lines{"폴더생성 => 폴더 : two", "폴더생성 성공 => 폴더 : two/"}));
    EXPECT_FALSE(fs::exists(docs.Path() / "VarskFTP"));
    Ferrowire_Disconnect(h);
}

}  // namespace

namespace {

TEST(FerrowireStartUp, LoadingTheLibraryOpensTheConsoleLog)
{
    // This program links the library, so a run of it shows the start-up line.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    FILE* run = ::popen(("'" + self + "' --gtest_list_tests 2>&1 >/dev/null").c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, run))
        output += buffer;
    EXPECT_EQ(::pclose(run), 0);
    EXPECT_NE(output.find("]: CFerrowireApp::InitInstance()\n"), std::string::npos) << output;
}

}  // namespace
