#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>

#include "hwp/wordmill/CWordmillDlg.h"
#include "hwp/wordmill/Wordmill.h"
#include "kits/docrender/ConversionAllowance.h"
#include "platform/ui/Window.h"
#include "testing/FakeOffice.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// The data shared by all users, where the conversions' allowance has its ledgers: a
// folder of this run's own, which the programs it starts inherit.
class PrivateCommonFolder : public ::testing::Environment {
public:
    void SetUp() override { setenv("VARSK_COMMON_APPDATA", (m_folder / "common").c_str(), 1); }
    void TearDown() override { unsetenv("VARSK_COMMON_APPDATA"); }

private:
    TestFolder m_folder;
};
::testing::Environment* const g_commonFolder = ::testing::AddGlobalTestEnvironment(new PrivateCommonFolder);

// The starter's window: keeps every HWP packet it is sent.
class ListenerWindow : public QWidget, public platform::MessageWindow {
public:
    ListenerWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_COPYDATA)
            return 0;
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        senders.push_back(wParam);
        tags.push_back(block->dwData);
        if (auto packet = stHWP_PACKETtag::Parse(block->lpData, block->cbData))
            packets.push_back(*packet);
        else
            ++malformed;
        return 1;
    }
    std::vector<stHWP_PACKETtag> packets;
    std::vector<WPARAM> senders;
    std::vector<ULONG_PTR> tags;
    int malformed = 0;
};

struct WordmillRun {
    bool finished = false;
    int exitCode = -1;
    qint64 ms = 0;
};

// How long Wordmill gives LibreOffice (VARSK_OFFICE_TIMEOUT_MS) unless a test sets it.
// On a busy machine one LibreOffice run takes tens of seconds; the program itself ends
// a run that takes longer, so the test waits for the program's own bound.
constexpr int kOfficeLimitMs = 150000;
// Beyond LibreOffice: rendering and writing the pages, and the reports.
constexpr int kRestOfTheRunMs = 60000;

// Starts Wordmill with the starter's parameters and waits for it to end, handling the
// reports meanwhile unless `pumpEvents` is false (a listener that never answers).
WordmillRun RunWordmill(HWND notify, const std::string& source, const std::string& folder,
                std::vector<std::pair<QString, QString>> env = {}, bool pumpEvents = true)
{
    if (std::none_of(env.begin(), env.end(), [](const auto& e) { return e.first == "VARSK_OFFICE_TIMEOUT_MS"; }))
        env.emplace_back("VARSK_OFFICE_TIMEOUT_MS", QString::number(kOfficeLimitMs));
    int officeLimitMs = kOfficeLimitMs;
    for (const auto& [key, value] : env)
        if (key == "VARSK_OFFICE_TIMEOUT_MS")
            officeLimitMs = value.toInt();
    const int limitMs = officeLimitMs + kRestOfTheRunMs;
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + "/Wordmill");
    const QString handle = QString::number(notify.Value());
    process.setArguments({handle + "," + handle + "," + QString::fromStdString(source) + "," +
                          QString::fromStdString(folder) + ","});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : env)
        environment.insert(key, value);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start();
    WordmillRun run;
    if (!process.waitForStarted(5000))
        return run;
    if (pumpEvents)
        run.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    else
        run.finished = process.waitForFinished(limitMs);
    run.ms = clock.elapsed();
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // Each report was handled before its send returned in Wordmill, so all are in.
    run.exitCode = process.exitCode();
    return run;
}

// A board's data folder in `t`: the pages go only into such a folder.
fs::path Board(const TestFolder& t) { return t.Path() / "Slatehall" / "1"; }

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// The line holds exactly its fields: one more (a document or folder named with a comma)
// and the line is refused whole; the pages go only into a board's own data folder.
TEST(Wordmill, TheArgumentLineTakesItsFourFieldsAndOnlyABoardsFolder)
{
    struct Case {
        std::string line;
        bool valid;
        int notify;
        std::string source, folder;
    } cases[] = {
        {"/opt/bin/Wordmill 77,77,/docs/essay.hwp,/d/Slatehall/7/work,", true, 77, "/docs/essay.hwp",
         "/d/Slatehall/7/work"},
        {"5,5,/my docs/a b.hwp,/home/k/my data/Quillpad/2,", true, 5, "/my docs/a b.hwp", "/home/k/my data/Quillpad/2"},
        {"Wordmill 65537,65537,/a.hwp,/d/Slatehall/1", true, 65537, "/a.hwp", "/d/Slatehall/1"},  // closed for it
        {"Wordmill 9,9,/a.hwp", false, 0, "", ""},
        {"Wordmill", false, 0, "", ""},
        {"Wordmill 1,x,,,", false, 0, "", ""},
        {"Wordmill 3,3,/a,b.hwp,/d/Slatehall/1,", false, 0, "", ""},
        {"Wordmill 3,3,/w/x,Desk,.hwp,/d/Slatehall/1,", false, 0, "", ""},
        {"Wordmill 3,3,/a.hwp,/d/Slatehall/1,,", false, 0, "", ""},
        {"Wordmill 3,3,a.hwp,/d/Slatehall/1,", false, 0, "", ""},
        {"Wordmill 3,3,/a.hwp,Desk,", false, 0, "", ""},
        {"Wordmill 3,3,/a.hwp,/home/k/Desktop,", false, 0, "", ""},
        {"Wordmill 3,3,/a.hwp,/d/Slatehall/1/../../..,", false, 0, "", ""},
    };
    for (const auto& c : cases) {
        CWordmillDlg job;
        EXPECT_EQ(job.ParseCommandLine(c.line), c.valid) << c.line;
        if (!c.valid)
            continue;
        EXPECT_EQ(job.NotifyWindow().Value(), c.notify) << c.line;
        EXPECT_EQ(job.Source(), c.source) << c.line;
        EXPECT_EQ(job.Folder(), c.folder) << c.line;
    }
}

TEST(Wordmill, TheReportBlockIs1028BytesWithCommandLengthAndText)
{
    stHWP_PACKETtag page;
    page.command = stHWP_PACKETtag::kPage;
    page.text = "/work/out/1234-0001.jpg";
    const auto block = page.Build();
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 1028u);
    EXPECT_EQ((*block)[0], 2);
    EXPECT_EQ((*block)[1], 0);
    EXPECT_EQ((*block)[2], 23);
    EXPECT_EQ((*block)[3], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data()) + 4), page.text);
    for (std::size_t i = 4 + page.text.size(); i < block->size(); ++i)
        ASSERT_EQ((*block)[i], 0) << "byte " << i;

    stHWP_PACKETtag longest;
    longest.command = 1;
    longest.text.assign(1023, 'p');
    longest.text[300] = 'q';
    const auto full = longest.Build();
    ASSERT_TRUE(full);
    EXPECT_EQ((*full)[2], 0xFF);  // 1023 = 0x03FF, little-endian
    EXPECT_EQ((*full)[3], 0x03);
    EXPECT_EQ((*full)[1027], 0);
    const auto back = stHWP_PACKETtag::Parse(full->data(), full->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->command, 1);
    EXPECT_EQ(back->text, longest.text);

    longest.text += 'x';
    EXPECT_FALSE(longest.Build()) << "a text of 1024 bytes leaves no room for its end";
    EXPECT_FALSE(stHWP_PACKETtag::Parse(full->data(), 1027));
}

TEST(Wordmill, TheOutputFolderIsCreatedLevelByLevelWithinTenAttempts)
{
    TestFolder t;
    EXPECT_EQ(CreateFolderLevels((t / "one" / "two").string(), 10), 3);
    EXPECT_TRUE(fs::is_directory(t / "one" / "two"));
    EXPECT_EQ(CreateFolderLevels((t / "one" / "two").string() + "/", 10), 1) << "an existing folder";

    fs::path deep = t.Path();
    for (int i = 0; i < 6; ++i)
        deep /= "d" + std::to_string(i);
    EXPECT_EQ(CreateFolderLevels(deep.string(), 10), 10);
    EXPECT_FALSE(fs::exists(deep)) << "six missing levels need more than ten attempts";

    TestFolder::Write(t / "file", "x");
    EXPECT_EQ(CreateFolderLevels((t / "file" / "sub").string(), 10), 1) << "other errors stop at once";
}

TEST(Wordmill, ADocumentOfThreePagesGivesThreePageReportsInOrderThenResult1)
{
    TestFolder t;
    // A document LibreOffice reads directly (one LibreOffice run fewer than making a
    // word-processor file of it first).
    TestFolder::Write(t / "three.fodt",
                      R"(<?xml version="1.0" encoding="UTF-8"?><office:document )"
                      R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                      R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
                      R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
                      R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" )"
                      R"(office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">)"
                      R"(<office:automatic-styles><style:style style:name="next" style:family="paragraph">)"
                      R"(<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>)"
                      R"(<office:body><office:text><text:p>One</text:p><text:p text:style-name="next">Two</text:p>)"
                      R"(<text:p text:style-name="next">Three</text:p></office:text></office:body></office:document>)");

    ListenerWindow listener;
    const fs::path out = Board(t) / "pages" / "essay";  // two levels missing
    const WordmillRun run = RunWordmill(listener.GetSafeHwnd(), (t / "three.fodt").string(), out.string());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(listener.malformed, 0);
    ASSERT_EQ(listener.packets.size(), 4u);
    for (std::size_t i = 0; i < listener.tags.size(); ++i) {
        EXPECT_EQ(listener.tags[i], HWP_PACKET_ID);
        EXPECT_EQ(listener.senders[i], 0u);
    }
    const std::regex pageName(std::regex_replace(out.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              R"(/(\d+)-(\d{4})\.jpg)");
    std::string base;
    for (int i = 0; i < 3; ++i) {
        const auto& packet = listener.packets[static_cast<std::size_t>(i)];
        EXPECT_EQ(packet.command, 2);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(packet.text, m, pageName)) << packet.text;
        if (i == 0)
            base = m[1];
        EXPECT_EQ(m[1], base) << "one base name for the whole document";
        EXPECT_EQ(std::stoi(m[2]), i + 1);
        const QImage jpeg(QString::fromStdString(packet.text), "JPEG");
        EXPECT_FALSE(jpeg.isNull());
        EXPECT_GT(jpeg.width(), 500) << "pages are rendered at 122 dots per inch";
    }
    EXPECT_EQ(listener.packets[3].command, 1);
    EXPECT_EQ(listener.packets[3].text, "1");

    std::set<std::string> expected;
    for (int n = 1; n <= 3; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%04d", base.c_str(), n);
        expected.insert(std::string(name) + ".bmp");
        expected.insert(std::string(name) + ".jpg");
        EXPECT_FALSE(QImage(QString::fromStdString((out / (std::string(name) + ".bmp")).string()), "BMP").isNull());
    }
    EXPECT_EQ(FilesIn(out), expected) << "the bitmaps stay beside the JPEGs, nothing else is left";

    // A file LibreOffice cannot read: only the result, "0"; the folder stays.
    ListenerWindow second;
    TestFolder::Write(t / "broken.hwp", std::string("HWP Document File V3.00 \x1a\x01\x02 broken\0\0", 36));
    const fs::path out2 = Board(t) / "broken-out";
    const WordmillRun failed = RunWordmill(second.GetSafeHwnd(), (t / "broken.hwp").string(), out2.string());
    ASSERT_TRUE(failed.finished);
    ASSERT_EQ(second.packets.size(), 1u);
    EXPECT_EQ(second.packets[0].command, 1);
    EXPECT_EQ(second.packets[0].text, "0");
    EXPECT_TRUE(fs::is_directory(out2));
    EXPECT_TRUE(FilesIn(out2).empty());
}

TEST(Wordmill, NoPagesAHungOfficeOrAMissingLineEndInResult0OrNoReport)
{
    TestFolder t;
    const QString fake = QString::fromStdString(WriteFakeOffice(t.Path()));
    // A PDF without pages, as a broken conversion might leave.
    TestFolder::Write(t / "empty.pdf",
                      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                      "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                      "trailer << /Root 1 0 R >>\n%%EOF\n");
    TestFolder::Write(t / "doc.hwp", "x");

    ListenerWindow empty;
    WordmillRun run = RunWordmill(empty.GetSafeHwnd(), (t / "doc.hwp").string(), (Board(t) / "o1").string(),
                          {{"VARSK_SOFFICE", fake}, {"FAKE_OFFICE_PDF", QString::fromStdString((t / "empty.pdf").string())}});
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(empty.packets.size(), 1u);
    EXPECT_EQ(empty.packets[0].command, 1);
    EXPECT_EQ(empty.packets[0].text, "0");
    EXPECT_EQ(run.exitCode, 1);

    ListenerWindow hung;
    run = RunWordmill(hung.GetSafeHwnd(), (t / "doc.hwp").string(), (Board(t) / "o2").string(),
                      {{"VARSK_SOFFICE", fake},
                       {"FAKE_OFFICE_MODE", "hang"},
                       {"VARSK_OFFICE_TIMEOUT_MS", "700"}});
    ASSERT_TRUE(run.finished);
    EXPECT_LT(run.ms, 10000);
    ASSERT_EQ(hung.packets.size(), 1u);
    EXPECT_EQ(hung.packets[0].text, "0") << "a LibreOffice killed at the time-out is a failure";

    // Too few pieces: the program ends without a report.
    QProcess bare;
    bare.start(QCoreApplication::applicationDirPath() + "/Wordmill", {QString::number(hung.GetSafeHwnd().Value()) + ",1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bare.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(bare.exitCode(), 2);
    EXPECT_EQ(hung.packets.size(), 1u);

    // A field more (a document named "x,Desk,.hwp"): refused whole, nothing converted
    // or written, where the program runs or anywhere else.
    TestFolder::Write(t / "x", "x");
    QProcess extra;
    extra.setWorkingDirectory(QString::fromStdString(t.Path().string()));
    const QString handle = QString::number(hung.GetSafeHwnd().Value());
    extra.setProcessEnvironment([&] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARSK_SOFFICE", fake);
        environment.insert("FAKE_OFFICE_PDF", QString::fromStdString((t / "empty.pdf").string()));
        return environment;
    }());
    extra.start(QCoreApplication::applicationDirPath() + "/Wordmill",
                {handle + "," + handle + "," + QString::fromStdString((t / "x").string()) + ",Desk,.hwp," +
                 QString::fromStdString(Board(t).string()) + ","});
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(extra.exitCode(), 2);
    EXPECT_EQ(hung.packets.size(), 1u);
    EXPECT_FALSE(fs::exists(t / "Desk"));
}

// The program writes its trace as the others do: to "Wordmill.log" in the folder
// VARSK_LOG_DIR names. A user whose shared allowance folder cannot be made finds there
// that the conversions count alone in the user's own data folder.
// Wordmill converts for the program that started it: that program ended while
// LibreOffice converts, by SIGTERM and by SIGKILL, takes Wordmill and its LibreOffice
// (here a stand-in whose child sleeps) with it within a few seconds, long before the
// office's own time-out.
TEST(Wordmill, ItEndsWithTheProgramThatStartedItAndItsOfficeWithIt)
{
    const auto gone = [](pid_t pid) {
        if (::kill(pid, 0) != 0)
            return true;
        const std::string stat = TestFolder::Read("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
    };
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGKILL");
        TestFolder t;
        TestFolder::Write(t / "doc.hwp", "x");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARSK_SOFFICE", QString::fromStdString(WriteFakeOffice(t.Path())));
        environment.insert("FAKE_OFFICE_MODE", "hang");
        environment.insert("VARSK_OFFICE_TIMEOUT_MS", "300000");
        // The starter: a shell that starts Wordmill, says its number and waits for it.
        QProcess starter;
        starter.setProcessEnvironment(environment);
        const QString handle = QString::number(0x7FFE0001);
        starter.start("/bin/sh", {"-c", "\"$0\" \"$1\" & echo $!; wait", QCoreApplication::applicationDirPath() + "/Wordmill",
                                  handle + "," + handle + "," + QString::fromStdString((t / "doc.hwp").string()) + "," +
                                      QString::fromStdString((Board(t) / "out").string()) + ","});
        ASSERT_TRUE(starter.waitForReadyRead(10000));
        const pid_t wordmill = starter.readLine().trimmed().toInt();
        ASSERT_GT(wordmill, 0);
        // The office and its child, in their box.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FakeOfficeProcesses(t.Path()).size() >= 2; }, 60000))
            << "the office never started";
        ASSERT_EQ(::kill(static_cast<pid_t>(starter.processId()), sig), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return gone(wordmill); }, 5000)) << "Wordmill outlived its starter";
        EXPECT_TRUE(QTest::qWaitFor([&] { return FakeOfficeProcesses(t.Path()).empty(); }, 5000))
            << "the office outlived Wordmill's starter";
        starter.waitForFinished(5000);
        if (!gone(wordmill))
            ::kill(wordmill, SIGKILL);
        for (const int office : FakeOfficeProcesses(t.Path()))
            ::kill(office, SIGKILL);
    }
}

TEST(Wordmill, ItsTraceGoesToItsLogAndSaysWhenTheLedgerFallsBack)
{
    TestFolder t;
    const QString fake = QString::fromStdString(WriteFakeOffice(t.Path()));
    ASSERT_TRUE(WritePdfFixture((t / "two.pdf").string(), 2));
    TestFolder::Write(t / "doc.hwp", "x");
    TestFolder::Write(t / "not-a-folder", "a file where the shared data folder would be");
    ListenerWindow listener;
    const WordmillRun run =
        RunWordmill(listener.GetSafeHwnd(), (t / "doc.hwp").string(), (Board(t) / "out").string(),
                    {{"VARSK_SOFFICE", fake},
                     {"FAKE_OFFICE_PDF", QString::fromStdString((t / "two.pdf").string())},
                     {"VARSK_LOG_DIR", QString::fromStdString((t / "log").string())},
                     {"VARSK_COMMON_APPDATA", QString::fromStdString((t / "not-a-folder" / "common").string())},
                     {"VARSK_LOCAL_APPDATA", QString::fromStdString((t / "own").string())}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    const std::string log = TestFolder::Read(t / "log" / "Wordmill.log");
    EXPECT_NE(log.find("Wordmill => result 1"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot be made"), std::string::npos) << log;
    EXPECT_NE(log.find("count alone"), std::string::npos) << log;
}

TEST(Wordmill, WithoutAListenerOrWithOneThatNeverAnswersTheProgramStillEnds)
{
    TestFolder t;
    const QString fake = QString::fromStdString(WriteFakeOffice(t.Path()));
    ASSERT_TRUE(WritePdfFixture((t / "two.pdf").string(), 2));
    TestFolder::Write(t / "doc.hwp", "x");
    const std::vector<std::pair<QString, QString>> env{
        {"VARSK_SOFFICE", fake},
        {"FAKE_OFFICE_PDF", QString::fromStdString((t / "two.pdf").string())},
        {"VARSK_WORDMILL_REPORT_TIMEOUT_MS", "300"}};

    // A handle no window ever had.
    WordmillRun run = RunWordmill(HWND(0x7FFE0001), (t / "doc.hwp").string(), (Board(t) / "gone").string(), env);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(FilesIn(Board(t) / "gone").size(), 4u) << "the pages are written all the same";

    // A live window whose thread never handles the reports: each report is given up
    // after its time-out and the rest are not sent.
    ListenerWindow deaf;
    run = RunWordmill(deaf.GetSafeHwnd(), (t / "doc.hwp").string(), (Board(t) / "deaf").string(), env, false);
    ASSERT_TRUE(run.finished) << "a listener that does not answer kept Wordmill alive";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LT(run.ms, 10000);
    EXPECT_EQ(FilesIn(Board(t) / "deaf").size(), 4u);
}

// The pages take their bytes from the allowance of the conversions on their disk before
// they are written: past it the result names the allowance, and no page is left (those
// reported before it included) nor counted.
TEST(Wordmill, PagesPastTheDisksAllowanceEndInAResultThatNamesItAndLeaveNothing)
{
    TestFolder t;
    const QString fake = QString::fromStdString(WriteFakeOffice(t.Path()));
    ASSERT_TRUE(WritePdfFixture((t / "three.pdf").string(), 3));  // bitmaps of about 4 MB a page
    TestFolder::Write(t / "doc.hwp", "x");
    const fs::path out = Board(t) / "out";
    fs::create_directories(out);
    constexpr std::uint64_t kAllowance = std::uint64_t{6} << 20;
    // The seam is the allowance of every share, the program's too (each one measures the
    // disk as it opens).
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(kAllowance).c_str(), 1);
    const docrender::ConversionShare open(out.string());
    ASSERT_TRUE(open.Open());
    ASSERT_EQ(open.Bound(), kAllowance);

    ListenerWindow listener;
    const WordmillRun run =
        RunWordmill(listener.GetSafeHwnd(), (t / "doc.hwp").string(), out.string(),
                    {{"VARSK_SOFFICE", fake}, {"FAKE_OFFICE_PDF", QString::fromStdString((t / "three.pdf").string())}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(listener.packets.empty());
    EXPECT_EQ(listener.packets.back().command, stHWP_PACKETtag::kResult);
    EXPECT_EQ(listener.packets.back().text, WordmillOverLimitResult(kAllowance));
    EXPECT_TRUE(FilesIn(out).empty());
    EXPECT_EQ(open.Left(), kAllowance);
    unsetenv("VARSK_PDF_OUTPUT_BYTES");

    // The result a starter reads: the allowance, from that text alone.
    const struct {
        std::string text;
        std::optional<std::uint64_t> limit;
    } results[] = {
        {WordmillOverLimitResult(kAllowance), kAllowance},
        {"0 over-limit 1", 1},
        {"0", std::nullopt},
        {"1", std::nullopt},
        {"0 over-limit ", std::nullopt},
        {"0 over-limit -5", std::nullopt},
        {"0 over-limit 12x", std::nullopt},
        {"0 over-limit 18446744073709551616", std::nullopt},
        {"1 over-limit 5", std::nullopt},
    };
    for (const auto& r : results)
        EXPECT_EQ(WordmillOverLimit(r.text), r.limit) << r.text;

    // A ledger that cannot be used: where and why, from that text alone, cut to what a
    // report holds without splitting a character.
    const std::string trouble = "'/var/lib/varsk/ConversionAllowance/disk-2049' is a pipe, not a plain file";
    EXPECT_EQ(WordmillNoAllowance(WordmillNoAllowanceResult(trouble)), trouble);
    EXPECT_EQ(WordmillOverLimit(WordmillNoAllowanceResult(trouble)), std::nullopt);
    EXPECT_EQ(WordmillNoAllowance(WordmillOverLimitResult(kAllowance)), std::nullopt);
    EXPECT_EQ(WordmillNoAllowance("0 no-allowance "), std::nullopt);
    std::string folder;
    for (int i = 0; i < 700; ++i)
        folder += "\xEA\xB0\x80";  // a Hangul syllable, three bytes
    const std::string longer = WordmillNoAllowanceResult("'/" + folder + "' is a pipe, not a plain file");
    EXPECT_LT(longer.size(), stHWP_PACKETtag::kTextSize);
    EXPECT_TRUE(QString::fromUtf8(longer.data(), static_cast<int>(longer.size())).toUtf8().toStdString() == longer);
}
