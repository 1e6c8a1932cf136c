#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <cstdio>
#include <sstream>
#include <thread>

#include "freshet/DownloaderEx.h"
#include "freshet/ShellRun.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "testing/HttpServer.h"
#include "testing/TestFolder.h"
#include "testing/ThreadStates.h"

namespace {

std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

void Put(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    TestFolder::Write(file, bytes);
}

// Everything the three callbacks and the credentials callback saw.
struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<ULONGLONG, ULONGLONG>> progress;
    std::vector<std::wstring> completed;
    std::vector<std::pair<std::wstring, BOOL>> errors;
    std::vector<long> credentialStatus;
    CDownloaderEx::CredentialsAnswer answer = CDownloaderEx::CredentialsAnswer::Cancel;
    std::wstring user, password;
    CDownloaderEx* stopAfterFirstProgress = nullptr;

    static void OnProgress(ULONGLONG total, ULONGLONG received, void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard lock(r->mutex);
        r->progress.emplace_back(total, received);
        if (r->stopAfterFirstProgress) {
            r->stopAfterFirstProgress->SetDownStop();
            r->stopAfterFirstProgress = nullptr;
        }
    }
    static void OnComplete(const wchar_t* path, void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard lock(r->mutex);
        r->completed.emplace_back(path);
    }
    static void OnError(const wchar_t* text, BOOL retry, void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard lock(r->mutex);
        r->errors.emplace_back(text, retry);
    }
    static CDownloaderEx::CredentialsAnswer OnCredentials(HWND, long status, std::wstring& user, std::wstring& password,
                                                          void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        std::lock_guard lock(r->mutex);
        r->credentialStatus.push_back(status);
        user = r->user;
        password = r->password;
        return r->answer;
    }
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error(); }

    void Attach(CDownloaderEx& downloader, Recorder& recorder, int port = 0)
    {
        downloader.SetProgressCallback(&Recorder::OnProgress, &recorder);
        downloader.SetCompleteCallback(&Recorder::OnComplete, &recorder);
        downloader.SetErrorCallback(&Recorder::OnError, &recorder);
        downloader.SetCredentialsCallback(&Recorder::OnCredentials, &recorder);
        downloader.SetWebHost(L"127.0.0.1");
        downloader.SetWebPort(static_cast<WORD>(port ? port : server.Port()));
    }

    // Downloads `url` into the target folder and waits for the worker to end.
    void Fetch(CDownloaderEx& downloader, const std::wstring& url)
    {
        downloader.Download(url.c_str(), target.Path().wstring().c_str());
        ASSERT_TRUE(downloader.DoneEvent().Wait(30000)) << "the download did not end";
    }

    static UpdateSettings Allowing(std::wstring host)
    {
        UpdateSettings settings;
        settings.allowedHosts = {L"updates.example", std::move(host)};
        return settings;
    }

    HttpServer server;
    TestFolder target;
};

TEST(DownloaderObjectName, EncodesEveryByteButSlashDigitsLettersAndUnderscore)
{
    struct Case { std::wstring path, name; } cases[] = {
        {L"/pkg/update.zip", L"/pkg/update%2Ezip"},
        {L"/a_b/C9-x y~.EXE", L"/a_b/C9%2Dx%20y%7E%2EEXE"},
        {L"/업데이트/a%b", L"/%EC%97%85%EB%8D%B0%EC%9D%B4%ED%8A%B8/a%25b"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDownloaderEx::ObjectName(c.path), c.name);
}

TEST_F(DownloaderTest, ArchiveIsRequestedEncodedAndSavedAsUpdatefileZip)
{
    const std::string bytes = RandomBytes(50000, 1);
    Put(server.Root() / "pkg" / "update.zip", bytes);
    CDownloaderEx downloader(Allowing(L"127.0.0.1"));
    Recorder recorder;
    Attach(downloader, recorder);
    Fetch(downloader, L"/pkg/update.zip");

    EXPECT_EQ(server.RequestPaths(), std::vector<std::string>{"/pkg/update%2Ezip"});
    const std::string request = server.RequestLog().at(0);
    EXPECT_NE(request.find("\"cache-control\": \"no-cache\""), std::string::npos) << request;
    EXPECT_NE(request.find("\"user-agent\": \"HTTP DWONLOADER\""), std::string::npos) << request;
    EXPECT_EQ(request.find("authorization"), std::string::npos) << request;

    const std::filesystem::path saved = target / "updatefile.zip";
    EXPECT_TRUE(recorder.errors.empty());
    ASSERT_EQ(recorder.completed, std::vector<std::wstring>{saved.wstring()});
    EXPECT_EQ(downloader.GetFilePath(), saved.wstring());
    EXPECT_EQ(TestFolder::Read(saved), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << "an archive is never runnable";

    ASSERT_GE(recorder.progress.size(), 2u);
    ULONGLONG last = 0;
    for (const auto& [total, received] : recorder.progress) {
        EXPECT_EQ(total, bytes.size());
        EXPECT_GE(received, last);
        last = received;
    }
    EXPECT_EQ(recorder.progress.back(), std::make_pair(ULONGLONG(bytes.size()), ULONGLONG(bytes.size())));
}

TEST_F(DownloaderTest, SecondNameIsTriedWhenUpdatefileZipCannotBeCreated)
{
    Put(server.Root() / "pkg" / "update.zip", "zip bytes");
    std::filesystem::create_directory(target / "updatefile.zip");  // a folder holds the name
    CDownloaderEx downloader;
    Recorder recorder;
    Attach(downloader, recorder);
    Fetch(downloader, L"/pkg/update.zip");
    ASSERT_EQ(recorder.completed, std::vector<std::wstring>{(target / "updatefile1.zip").wstring()});
    EXPECT_EQ(TestFolder::Read(target / "updatefile1.zip"), "zip bytes");
}

TEST_F(DownloaderTest, InstallerKeepsItsNameAndRunsOnlyFromAnAllowedHost)
{
    Put(server.Root() / "setup" / "Product_Setup.EXE", "#!/bin/sh\nexit 0\n");
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        CDownloaderEx downloader(Allowing(allowed ? L"127.0.0.1" : L"10.1.2.3"));
        Recorder recorder;
        Attach(downloader, recorder);
        Fetch(downloader, L"/setup/Product_Setup.EXE");
        const std::filesystem::path saved = target / "Product_Setup.EXE";
        ASSERT_EQ(recorder.completed, std::vector<std::wstring>{saved.wstring()});
        EXPECT_EQ(downloader.CameFromAllowedHost(), allowed);
        // The installer is started as the progress dialog starts it.
        EXPECT_EQ(ExecuteSync(HWND(), saved.wstring().c_str(), nullptr), allowed);
    }
}

TEST_F(DownloaderTest, FailuresReachTheErrorCallbackOnceWithTheirText)
{
    Put(server.Root() / "update.zip", "x");
    Put(server.Root() / "pkg" / "a.zip", RandomBytes(40000, 2));
    const std::wstring longPath = L"/pkg/" + std::wstring(95, L'a') + L".zip";
    int closedPort = 0;
    {
        HttpServer gone;
        closedPort = gone.Port();
    }
    struct Case {
        std::wstring url;
        std::wstring text;
        int port;
        bool requested;
    } cases[] = {
        {L"update.zip", L"Can't save file", 0, true},
        {L"/pkg/missing.zip", L"Can't HttpQueryInfo /pkg/missing%2Ezip", 0, true},
        {longPath, L"Can't HttpOpenRequest " + CDownloaderEx::ObjectName(longPath), 0, false},
        {L"/pkg/a.zip", L"Can't HttpSendRequest /pkg/a%2Ezip", closedPort, false},
        {L"/truncated/pkg/a.zip", L"Can't InternetReadFile /truncated/pkg/a%2Ezip", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.url));
        const std::size_t before = server.RequestPaths().size();
        CDownloaderEx downloader;
        Recorder recorder;
        Attach(downloader, recorder, c.port);
        Fetch(downloader, c.url);
        EXPECT_TRUE(recorder.completed.empty());
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].first, c.text);
        EXPECT_EQ(recorder.errors[0].second, FALSE);
        EXPECT_EQ(server.RequestPaths().size() > before, c.requested);
    }
}

TEST_F(DownloaderTest, ProxyLoginCancelledEndsWithCanceledByTheUser)
{
    Put(server.Root() / "pkg" / "update.zip", "x");
    for (const bool withCallback : {true, false}) {
        CDownloaderEx downloader;
        Recorder recorder;
        Attach(downloader, recorder);
        if (!withCallback)
            downloader.SetCredentialsCallback(nullptr, nullptr);
        Fetch(downloader, L"/proxy407/pkg/update.zip");
        EXPECT_TRUE(recorder.completed.empty());
        ASSERT_EQ(recorder.errors.size(), 1u);
        EXPECT_EQ(recorder.errors[0].first, L" Canceled by the user./proxy407/pkg/update%2Ezip");
        EXPECT_EQ(recorder.errors[0].second, FALSE);
        EXPECT_EQ(recorder.credentialStatus, withCallback ? std::vector<long>{407} : std::vector<long>{});
        EXPECT_FALSE(std::filesystem::exists(target / "updatefile.zip"));
    }
}

TEST_F(DownloaderTest, LoginRetriedUsesTheEnteredCredentialsNextTime)
{
    const std::string bytes = RandomBytes(10000, 3);
    Put(server.Root() / "pkg" / "update.zip", bytes);
    CDownloaderEx downloader;
    Recorder recorder;
    recorder.answer = CDownloaderEx::CredentialsAnswer::Retry;
    recorder.user = platform::FromUtf8(server.Settings().user);
    recorder.password = platform::FromUtf8(server.Settings().password);
    Attach(downloader, recorder);
    Fetch(downloader, L"/auth401/pkg/update.zip");
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0], std::make_pair(std::wstring(), TRUE));
    EXPECT_EQ(recorder.credentialStatus, std::vector<long>{401});

    Fetch(downloader, L"/auth401/pkg/update.zip");
    EXPECT_EQ(recorder.errors.size(), 1u);
    ASSERT_EQ(recorder.completed.size(), 1u);
    EXPECT_EQ(TestFolder::Read(target / "updatefile.zip"), bytes);
    EXPECT_EQ(recorder.credentialStatus.size(), 1u);
}

TEST_F(DownloaderTest, HttpProxyCredentialsAreOfferedOnlyWhenAsked)
{
    Put(server.Root() / "pkg" / "update.zip", "secret content");
    for (const WORD proxyType : {WORD(1), WORD(4)}) {
        SCOPED_TRACE(proxyType);
        UpdateSettings settings;
        settings.proxyEnabled = true;
        settings.proxyType = proxyType;
        settings.proxyUser = platform::FromUtf8(server.Settings().user);
        settings.proxyPassword = platform::FromUtf8(server.Settings().password);
        CDownloaderEx downloader(settings);
        Recorder recorder;
        Attach(downloader, recorder);
        const std::size_t before = server.RequestLog().size();
        Fetch(downloader, L"/auth401/pkg/update.zip");
        const std::vector<std::string> log = server.RequestLog();
        ASSERT_GT(log.size(), before);
        EXPECT_EQ(log[before].find("authorization"), std::string::npos) << "sent before the server asked";
        if (proxyType == 1) {
            EXPECT_EQ(recorder.completed.size(), 1u);
            EXPECT_TRUE(recorder.credentialStatus.empty());
        } else {
            EXPECT_TRUE(recorder.completed.empty());
            EXPECT_EQ(recorder.credentialStatus, std::vector<long>{401});
        }
    }
}

TEST_F(DownloaderTest, StopEndsWithEmptyTextAndNoCompletion)
{
    Put(server.Root() / "pkg" / "big.zip", RandomBytes(400000, 4));
    CDownloaderEx downloader;
    Recorder recorder;
    recorder.stopAfterFirstProgress = &downloader;
    Attach(downloader, recorder);
    Fetch(downloader, L"/slow/pkg/big.zip");
    EXPECT_TRUE(recorder.completed.empty());
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0], std::make_pair(std::wstring(), FALSE));
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_LT(recorder.progress.back().second, 400000u);
}

TEST_F(DownloaderTest, DestroyingDuringADownloadWaitsForTheWorker)
{
    Put(server.Root() / "pkg" / "big.zip", RandomBytes(400000, 7));
    Recorder recorder;
    const ThreadIds before = TaskIds();
    {
        CDownloaderEx downloader;
        Attach(downloader, recorder);
        downloader.Download(L"/slow/pkg/big.zip", target.Path().wstring().c_str());
        EXPECT_FALSE(downloader.DoneEvent().IsSet());
    }
    // Every thread the download started has ended with the downloader, so no callback
    // can come after it.
    EXPECT_TRUE(NewTaskIds(before).empty()) << "a thread of the download outlived the downloader";
    EXPECT_TRUE(recorder.completed.empty());
}

TEST_F(DownloaderTest, WithoutContentLengthTheTotalIsWhatArrivedWithTheHeaders)
{
    const std::string bytes = RandomBytes(20000, 5);
    Put(server.Root() / "pkg" / "update.zip", bytes);
    CDownloaderEx downloader;
    Recorder recorder;
    Attach(downloader, recorder);
    Fetch(downloader, L"/nolength/pkg/update.zip");
    ASSERT_EQ(recorder.completed.size(), 1u);
    EXPECT_EQ(TestFolder::Read(target / "updatefile.zip"), bytes);
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.front().first, ULONGLONG(server.Settings().firstBytes));
    EXPECT_EQ(recorder.progress.back().second, bytes.size());
}

TEST_F(DownloaderTest, ChunkGrowsFrom5120WhileTheSpeedHoldsAndLogsEachInterval)
{
    using UseConsoleFn = void (*)(BOOL, short, short);
    const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole"));
    ASSERT_NE(useConsole, nullptr) << "Logger is built beside the tests";
    useConsole(TRUE, 200, 5000);
    const std::string bytes = RandomBytes(4 << 20, 6);
    Put(server.Root() / "pkg" / "update.zip", bytes);
    CDownloaderEx downloader;
    Recorder recorder;
    Attach(downloader, recorder);
    ::testing::internal::CaptureStderr();
    Fetch(downloader, L"/pkg/update.zip");
    const std::string console = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorder.completed.size(), 1u);
    EXPECT_EQ(TestFolder::Read(target / "updatefile.zip"), bytes);

    std::vector<long> lengths;
    std::istringstream in(console);
    for (std::string text; std::getline(in, text);) {
        const std::size_t at = text.find("===========>[100] time:");
        if (at == std::string::npos)
            continue;
        long time = 0, len = 0, sum = 0, bps = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "===========>[100] time:%ld  len:%ld  sum:%ld  bps:%ld", &time, &len,
                              &sum, &bps),
                  4)
            << text;
        lengths.push_back(len);
        EXPECT_EQ(sum, len * 100) << text;
        EXPECT_EQ(bps, sum * 1000 / std::max(1L, time)) << text;
    }
    ASSERT_FALSE(lengths.empty()) << console;
    EXPECT_EQ(lengths.front(), 5120);
    for (std::size_t i = 1; i < lengths.size(); ++i)
        EXPECT_TRUE(lengths[i] == lengths[i - 1] + 1024) << "the chunk grows until tuning stops, then is not logged";
    EXPECT_LE(lengths.back(), 20480);
    EXPECT_NE(console.find("CDownloaderEx::OpenFile : szFilePath=" + (target / "updatefile.zip").string() +
                           " szFileName=updatefile.zip"),
              std::string::npos);
}

}  // namespace
