#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "slatehall/contents/fileserver/HttpDownload.h"
#include "testing/HttpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

class NotifyWindow : public QWidget, public platform::MessageWindow {
public:
    NotifyWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_HTTP_DOWNLOAD)
            results.push_back({wParam, lParam});
        return 0;
    }
    std::vector<std::pair<WPARAM, LPARAM>> results;
};

std::string Bytes(std::size_t count)
{
    std::string data(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<char>((i * 131 + 7) % 251);
    return data;
}

class HttpDownloadTest : public ::testing::Test {
protected:
    struct Run {
        WPARAM result = 99;
        std::wstring error;
        std::vector<std::pair<DWORD, DWORD>> progress;
    };

    Run Download(const std::string& url, std::function<void(CHttpDownload&)> setUp = {},
                 std::function<void(CHttpDownload&)> during = {})
    {
        Run run;
        NotifyWindow notify;
        CHttpDownload download(&notify);
        std::mutex lock;
        reports = 0;
        download.SetNotifyWindow(notify.GetSafeHwnd());
        download.SetProgressCallback([&](DWORD total, DWORD done) {
            std::lock_guard<std::mutex> guard(lock);
            run.progress.emplace_back(total, done);
            ++reports;
        });
        if (setUp)
            setUp(download);
        download.StartDownload(platform::FromUtf8(url), platform::FromUtf8(Target().string()));
        if (during)
            during(download);
        EXPECT_TRUE(PumpUntil([&] { return !notify.results.empty(); }));
        if (!notify.results.empty()) {
            EXPECT_EQ(notify.results.size(), 1u);
            run.result = notify.results.front().first;
            EXPECT_EQ(notify.results.front().second, 0);
        }
        run.error = download.ErrorText();
        return run;
    }

    fs::path Target() const { return folder.Path() / "out" / "file.bin"; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server.Port()) + path;
    }
    // Nothing but the final file (when expected) is left in the download folder.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path() / "out"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        fs::create_directories(folder.Path() / "out");
        TestFolder::Write(server.Root() / "data.bin", payload);
    }

    HttpServer server{[] {
        HttpServer::Options options;
        options.pauseSeconds = 0.2;
        return options;
    }()};
    TestFolder folder;
    const std::string payload = Bytes(10000);
    // Progress reports of the running download, counted on its worker.
    std::atomic<std::size_t> reports{0};
};

TEST_F(HttpDownloadTest, OkReplyIsWrittenInBlocksWithProgress)
{
    const Run run = Download(Url("/data.bin"));
    EXPECT_EQ(run.result, 2u);
    EXPECT_EQ(TestFolder::Read(Target()), payload);
    ASSERT_GE(run.progress.size(), 11u);  // the length, then at least ten blocks of at most 1024 bytes
    EXPECT_EQ(run.progress.front(), std::make_pair(DWORD(10000), DWORD(0)));
    DWORD last = 0;
    for (std::size_t i = 1; i < run.progress.size(); ++i) {
        EXPECT_EQ(run.progress[i].first, 0u);
        EXPECT_GT(run.progress[i].second, last);
        EXPECT_LE(run.progress[i].second - last, 1024u);
        last = run.progress[i].second;
    }
    EXPECT_EQ(last, 10000u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"});
}

TEST_F(HttpDownloadTest, AddressWithoutSchemeIsTriedWithHttp)
{
    const Run run = Download("127.0.0.1:" + std::to_string(server.Port()) + "/data.bin");
    EXPECT_EQ(run.result, 2u);
    EXPECT_EQ(TestFolder::Read(Target()), payload);
}

TEST_F(HttpDownloadTest, FailuresLeaveNoFile)
{
    struct Case {
        std::string url;
        std::wstring error;
    };
    const Case cases[] = {
        {Url("/missing.bin"), L"Failed to receive a valid HTTP response from the server"},  // 404
        {Url("/truncated/data.bin"), L"An error occurred while downloading the file, Error:18"},  // dropped
        {"http://127.0.0.1:1/data.bin", L"An error occurred connecting to the server, Error:7"},
        // Other schemes are never fetched (the "http://" retry makes them a host name).
        {"ftp://127.0.0.1/data.bin", L""},
        {"file:///etc/passwd", L""},
    };
    for (const Case& c : cases) {
        const Run run = Download(c.url);
        EXPECT_EQ(run.result, 1u) << c.url;
        if (!c.error.empty()) {
            EXPECT_EQ(run.error, c.error) << c.url;
        }
        EXPECT_FALSE(run.error.empty()) << c.url;
        EXPECT_TRUE(FolderEntries().empty()) << c.url;
    }
}

TEST_F(HttpDownloadTest, FailedDownloadKeepsAnEarlierFileUnderTheFinalName)
{
    TestFolder::Write(Target(), "earlier");
    const Run run = Download(Url("/truncated/data.bin"));
    EXPECT_EQ(run.result, 1u);
    EXPECT_EQ(TestFolder::Read(Target()), "earlier");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"});
}

// A 401 reply brings up the credentials dialog, owned by the notify window: Retry
// sends the request again with what was typed; Cancel ends the download complete,
// with an empty file (the challenge's body is not the file).
TEST_F(HttpDownloadTest, LoginIsAskedThroughTheCredentialsDialog)
{
    struct Answer {
        std::wstring password;
        int result;
    };
    std::vector<Answer> answers;
    std::vector<std::wstring> prompts;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        if (request.kind != platform::ModalRequest::Kind::Dialog || !request.dialog || answers.empty())
            return platform::CancelAnswer(request);
        prompts.push_back(request.text);
        const Answer answer = answers.front();
        answers.erase(answers.begin());
        request.dialog->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("webuser"));
        request.dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QString::fromStdWString(answer.password));
        return answer.result;
    });

    answers = {{L"w3b pass", IDOK}};
    const Run run = Download(Url("/auth401/data.bin"));
    EXPECT_EQ(run.result, 2u);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], L"The web server 127.0.0.1 asks for a user name and password.");
    EXPECT_EQ(TestFolder::Read(Target()), payload);
    const auto log = server.RequestLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_NE(log.back().find("\"authorization\": \"Basic "), std::string::npos);

    // A wrong password is asked for again; Cancel then ends with an empty file.
    fs::remove(Target());
    prompts.clear();
    answers = {{L"wrong", IDOK}, {L"wrong again", IDOK}, {L"", IDCANCEL}};
    const Run cancelled = Download(Url("/auth401/data.bin"));
    EXPECT_EQ(cancelled.result, 2u);
    EXPECT_EQ(prompts.size(), 3u);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"file.bin"});
    EXPECT_EQ(TestFolder::Read(Target()), "");

    // A proxy's challenge (407) is asked the same way.
    fs::remove(Target());
    prompts.clear();
    answers = {{L"", IDCANCEL}};
    const Run proxy = Download(Url("/proxy407/data.bin"));
    EXPECT_EQ(proxy.result, 2u);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], L"The proxy asks for a user name and password for 127.0.0.1.");
    EXPECT_EQ(TestFolder::Read(Target()), "");

    // Credentials given before the start are used for the connection: nobody is asked.
    prompts.clear();
    const Run given = Download(Url("/auth401/data.bin"),
                               [](CHttpDownload& d) { d.SetCredentials(L"webuser", L"w3b pass"); });
    EXPECT_EQ(given.result, 2u);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(TestFolder::Read(Target()), payload);
}

TEST_F(HttpDownloadTest, CancelDuringASlowDownloadReportsZeroAndDeletesTheFile)
{
    // The server sends a piece every 0.2 s: the whole file would take 4 s.
    TestFolder::Write(server.Root() / "big.bin", Bytes(4096 * 20));
    std::chrono::steady_clock::time_point cancelled;
    const Run run = Download(Url("/slow/big.bin"), {}, [&](CHttpDownload& d) {
        // Cancelled once it has begun: the length and a first block reported.
        EXPECT_TRUE(PumpUntil([&] { return reports >= 2; }));
        cancelled = std::chrono::steady_clock::now();
        d.Cancel();
    });
    EXPECT_EQ(run.result, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(3)) << "the download ran on";
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_GE(run.progress.size(), 2u);
    EXPECT_LT(run.progress.size(), 21u);
}

TEST_F(HttpDownloadTest, SlowServerCompletes)
{
    TestFolder::Write(server.Root() / "three.bin", Bytes(4096 * 3));
    const Run run = Download(Url("/slow/three.bin"));
    EXPECT_EQ(run.result, 2u);
    EXPECT_EQ(TestFolder::Read(Target()), Bytes(4096 * 3));
}

TEST_F(HttpDownloadTest, UnwritableTargetFailsAtStart)
{
    NotifyWindow notify;
    CHttpDownload download(&notify);
    download.SetNotifyWindow(notify.GetSafeHwnd());
    EXPECT_FALSE(download.StartDownload(platform::FromUtf8(Url("/data.bin")),
                                        platform::FromUtf8((folder.Path() / "no" / "such" / "f.bin").string())));
    ASSERT_TRUE(PumpUntil([&] { return !notify.results.empty(); }));
    EXPECT_EQ(notify.results.front().first, 1u);
    EXPECT_EQ(download.ErrorText(), L"An error occured while opening the file to be downloaded, Error:2");
}

TEST(HttpDownloadNames, ObjectFileName)
{
    EXPECT_EQ(CHttpDownload::ObjectFileName(L"http://h/a/b/c.pdf?x=1/2"), L"c.pdf");
    EXPECT_EQ(CHttpDownload::ObjectFileName(L"http://h/a\\b.pdf"), L"a\\b.pdf");
    EXPECT_EQ(CHttpDownload::ObjectFileName(L"http://h"), L"");
}

}  // namespace
