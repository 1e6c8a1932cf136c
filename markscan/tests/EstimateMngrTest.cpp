#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "markscan/BoardFiles.h"
#include "markscan/EstimateMngr.h"
#include "markscan/FtpAccount.h"
#include "markscan/TransferDeadline.h"
#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/LocalFolders.h"
#include "markscan/tests/PaperFiles.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// One reply record: fields joined by U+0001, ended by U+0002.
std::wstring Row(std::initializer_list<std::wstring> fields)
{
    std::wstring row;
    for (const std::wstring& field : fields)
        row += field + L'\x01';
    row.back() = L'\x02';
    return row;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }
fs::path P(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

// A site-schema estimate: a choice, a short answer and an essay question, and the
// member's answers of two tasks.
class EstimateMngrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.m_brand = FALSE;
        ASSERT_TRUE(mngr.SetEstimateInfo(Row({L"31", L"단원평가", L"4", L"5", L"exam\\31\\paper.pdf", L"t01", L"김선영",
                                              L"2026-03-02 09:00:00", L"40"})));
        mngr.SetEstimateDetailInfo(Row({L"11", L"31", L"1", L"N", L"3", L"2"}) + Row({L"12", L"31", L"2", L"S", L"Paris", L"3"}) +
                                   Row({L"19", L"31", L"9", L"?", L"x", L"100"}) + Row({L"13", L"31", L"3", L"D", L"", L"5"}));
        mngr.SetEstimateMemberResultInfo(
            Row({L"501", L"31", L"1", L"3", L"Y", L"(null)", L"1", L"kim", L"김민", L"5", L"t"}) +
            Row({L"502", L"31", L"2", L"paris", L"N", L"(null)", L"1", L"kim", L"김민", L"5", L"t"}) +
            Row({L"503", L"31", L"3", L"essay one", L"N", L"4", L"1", L"kim", L"김민", L"5", L"t"}) +
            Row({L"504", L"31", L"1", L"1", L"N", L"(null)", L"2", L"kim", L"김민", L"5", L"t"}) +
            Row({L"505", L"31", L"2", L"Paris", L"Y", L"(null)", L"2", L"kim", L"김민", L"5", L"t"}) +
            Row({L"506", L"31", L"3", L"essay two", L"N", L"(null)", L"2", L"kim", L"김민", L"5", L"t"}));
    }

    CMarkscanState state;
    CEstimateMngr mngr{state};
};

TEST_F(EstimateMngrTest, LoadsRowsInReplyOrderDroppingUnknownKinds)
{
    EXPECT_EQ(state.m_info.title, L"단원평가");
    EXPECT_EQ(state.m_info.paperPath, L"exam/31/paper.pdf");
    ASSERT_EQ(state.m_questions.size(), 3u);
    EXPECT_EQ(state.m_questions[0].id, 11);
    EXPECT_EQ(state.m_questions[1].id, 12);
    EXPECT_EQ(state.m_questions[2].id, 13);
    EXPECT_EQ(state.m_questions[2].kind, ESTIMATE_KIND_ESSAY);
    EXPECT_EQ(state.m_allResults.size(), 6u);
    EXPECT_FALSE(mngr.SetEstimateInfo(L""));
}

TEST_F(EstimateMngrTest, TaskSelectionCarriesEssayGradesAndSumsScores)
{
    struct Case {
        int task;
        std::vector<int> rowIds;
        const wchar_t* essayGrade;
        float total;
        float earned;
    } cases[] = {
        {1, {501, 502, 503}, L"4", 10, 2 + 0 + 4},
        {2, {504, 505, 506}, L"4", 10, 0 + 3 + 4},  // the ungraded essay shows task 1's grade
        {3, {}, nullptr, 0, 0},
        {0, {}, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mngr.SelectTaskResults(c.task), 1);
        std::vector<int> ids;
        for (const auto& row : state.m_taskResults)
            ids.push_back(row.id);
        EXPECT_EQ(ids, c.rowIds) << "task " << c.task;
        if (c.essayGrade) {
            EXPECT_EQ(state.m_taskResults.back().grade, c.essayGrade) << "task " << c.task;
        }
        const ScoreSum sum = mngr.SumScores();
        EXPECT_FLOAT_EQ(sum.total, c.total) << "task " << c.task;
        EXPECT_FLOAT_EQ(sum.earned, c.earned) << "task " << c.task;
        EXPECT_EQ(sum.rows, static_cast<int>(c.rowIds.size()));
    }
    // The stored rows keep their own grades.
    EXPECT_EQ(state.m_allResults[5].grade, L"");
}

TEST_F(EstimateMngrTest, CarryTakesTheLastGradeOfTheTaskBeforeAndKeepsGivenGrades)
{
    mngr.SetEstimateMemberResultInfo(Row({L"507", L"31", L"3", L"again", L"N", L"4.5", L"1", L"kim", L"김민", L"5", L"t"}) +
                                     Row({L"508", L"31", L"3", L"third", L"N", L"  ", L"3", L"kim", L"김민", L"5", L"t"}));
    mngr.SelectTaskResults(2);
    EXPECT_EQ(state.m_taskResults.back().grade, L"4.5");
    mngr.SelectTaskResults(3);
    EXPECT_EQ(state.m_taskResults.back().grade, L"");  // task 2 had no grade to carry

    state.m_allResults[5].grade = L"2";
    mngr.SelectTaskResults(2);
    EXPECT_EQ(state.m_taskResults.back().grade, L"2");
    EXPECT_FLOAT_EQ(mngr.SumScores().earned, 3 + 2);
}

TEST(EstimateMngrBrand, ResultsResolveAgainstTheQuestionsIgnoringCase)
{
    CMarkscanState state;  // the brand tables are in force until the site is set
    CEstimateMngr mngr(state);
    mngr.SetEstimateDetailInfo(Row({L"77", L"31", L"1", L"주관식 단답형", L"Paris", L"2"}) +
                               Row({L"78", L"31", L"2", L"주관식 서술형", L"", L"8"}) +
                               Row({L"79", L"31", L"3", L"N", L"1", L"1"}));
    ASSERT_EQ(state.m_questions.size(), 2u);
    mngr.SetEstimateMemberResultInfo(Row({L"77", L"kim@x.example", L"PARIS", L"0.000000", L"t"}) +
                                     Row({L"78", L"kim@x.example", L"긴 글", L"(null)", L"t"}));
    ASSERT_EQ(state.m_allResults.size(), 2u);
    EXPECT_EQ(state.m_allResults[0].sort, 1);
    EXPECT_EQ(state.m_allResults[0].wrong, 0);
    EXPECT_EQ(state.m_allResults[1].grade, L"0");
    mngr.SelectTaskResults(1);
    const ScoreSum sum = mngr.SumScores();
    EXPECT_FLOAT_EQ(sum.total, 10);
    EXPECT_FLOAT_EQ(sum.earned, 2);
}

TEST(EstimateContentMngr, KeepsOneEntryPerExactPath)
{
    CEstimateContentMngr list;
    list.Add(L"/tmp/a.jpg");
    list.Add(L"/tmp/b.jpg");
    list.Add(L"/tmp/a.jpg");
    list.Add(L"/tmp/A.jpg");
    list.Add(L"");
    list.Add(std::wstring(260, L'x'));
    list.Add(std::wstring(259, L'y'));
    ASSERT_EQ(list.Contents().size(), 4u);
    EXPECT_EQ(list.Contents()[0].localPath, L"/tmp/a.jpg");
    EXPECT_EQ(list.Contents()[2].localPath, L"/tmp/A.jpg");
    EXPECT_EQ(list.Contents()[0].serverPath, L"");
    list.Clear();
    EXPECT_TRUE(list.Contents().empty());
}

TEST(BoardFiles, NamesFromServerPathsStayInTheFolder)
{
    struct Case { const wchar_t* serverPath; std::optional<std::wstring> name; } cases[] = {
        {L"/answers/kim/estimateid_31/p_001.jpg", L"p_001.jpg"},
        {L"paper.pdf", L"paper.pdf"},
        {L"/a/..\\..\\evil.jpg", L"evil.jpg"},
        {L"/a/b/", std::nullopt},
        {L"/a/..", std::nullopt},
        {L"/a/.", std::nullopt},
        {L"..", std::nullopt},
        {L"", std::nullopt},
        {L"/a/..evil", L"..evil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(markscan::LocalFileName(c.serverPath), c.name) << c.serverPath;
    EXPECT_EQ(markscan::FileExtension(L"p.1.jpg"), L"jpg");
    EXPECT_EQ(markscan::FileExtension(L"noext"), L"");
    EXPECT_EQ(markscan::FileExtension(L"dot."), L"");
}

TEST(BoardFiles, FolderIsCreatedUnderLocalAppData)
{
    LocalFolders folders;
    EXPECT_FALSE(fs::exists(folders.BoardFiles()));
    EXPECT_EQ(P(markscan::GetBoardFilesFolder()), folders.BoardFiles());
    EXPECT_TRUE(fs::is_directory(folders.BoardFiles()));
    fs::remove_all(folders.Root() / "local");
    EXPECT_EQ(P(markscan::GetBoardFilesFolder()), folders.BoardFiles());  // made again when asked
}

std::wstring Shipped(const wchar_t* key) { return platform::FromUtf8(demo::ShippedFtpSetting(key)); }

TEST(FtpAccount, SettingsWithTheShippedAccountsAsDefaults)
{
    LocalFolders folders;
    auto brand = markscan::FtpAccountFor(EstimateSchema::Brand);
    auto site = markscan::FtpAccountFor(EstimateSchema::Site);
    for (const wchar_t* key : {L"BrandUser", L"BrandPassword", L"SiteUser", L"SitePassword"})
        EXPECT_FALSE(Shipped(key).empty()) << "the shipped Markscan.ini lacks a key";
    EXPECT_EQ(brand.user, Shipped(L"BrandUser"));
    EXPECT_EQ(brand.password, Shipped(L"BrandPassword"));
    EXPECT_EQ(site.user, Shipped(L"SiteUser"));
    EXPECT_EQ(site.password, Shipped(L"SitePassword"));

    const std::wstring file = markscan::MarkscanSettingsFile();
    EXPECT_EQ(P(file), folders.Root() / "common" / "Markscan.ini");
    platform::WritePrivateProfileStringW(L"FTP", L"SiteUser", L"academy", file.c_str());
    platform::WritePrivateProfileStringW(L"FTP", L"SitePassword", L"s3cret", file.c_str());
    platform::WritePrivateProfileStringW(L"FTP", L"BrandPassword", L"other", file.c_str());
    brand = markscan::FtpAccountFor(EstimateSchema::Brand);
    site = markscan::FtpAccountFor(EstimateSchema::Site);
    EXPECT_EQ(brand.user, Shipped(L"BrandUser"));
    EXPECT_EQ(brand.password, L"other");
    EXPECT_EQ(site.user, L"academy");
    EXPECT_EQ(site.password, L"s3cret");
}

// Downloads against a real FTP server that knows the site account.
class EstimateFtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        state.m_brand = FALSE;
        state.m_ftpHost = server.HostW();
        state.m_ftpPort = server.Port();
        state.m_info.paperPath = L"/exam/31/paper.pdf";
        Put("exam/31/paper.pdf", "%PDF-1.4 paper");
    }

    void Put(const std::string& serverPath, const std::string& bytes)
    {
        fs::create_directories((server.Root() / serverPath).parent_path());
        TestFolder::Write(server.Root() / serverPath, bytes);
    }

    std::vector<std::string> BoardFileNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folders.BoardFiles()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    LocalFolders folders;
    FtpServer server{demo::FtpOptions()};
    CMarkscanState state;
    CEstimateMngr mngr{state};
};

TEST_F(EstimateFtpTest, ExamPaperReplacesAnEarlierCopy)
{
    fs::create_directories(folders.BoardFiles());
    TestFolder::Write(folders.BoardFiles() / "paper.pdf", "stale copy of an earlier run");
    std::wstring path;
    ASSERT_TRUE(mngr.DownloadExamPaper(path));
    EXPECT_EQ(P(path), folders.BoardFiles() / "paper.pdf");
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "paper.pdf"), "%PDF-1.4 paper");
}

TEST_F(EstimateFtpTest, ExamPaperFailures)
{
    std::wstring path = L"unchanged";
    state.m_info.paperPath = L"/exam/31/missing.pdf";
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    state.m_info.paperPath = L"/exam/31/..";
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    state.m_info.paperPath = L"";
    EXPECT_FALSE(mngr.DownloadExamPaper(path));

    state.m_info.paperPath = L"/exam/31/paper.pdf";
    state.m_brand = TRUE;  // the brand account is unknown to this server
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    state.m_brand = FALSE;
    server.Stop();
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    EXPECT_EQ(path, L"unchanged");
}

TEST_F(EstimateFtpTest, AccountFromTheSettings)
{
    platform::WritePrivateProfileStringW(L"FTP", L"SitePassword", L"wrong", markscan::MarkscanSettingsFile().c_str());
    std::wstring path;
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    platform::WritePrivateProfileStringW(L"FTP", L"SitePassword", Shipped(L"SitePassword").c_str(),
                                         markscan::MarkscanSettingsFile().c_str());
    EXPECT_TRUE(mngr.DownloadExamPaper(path));
}

// The FTP wrapper writes a console line and a daily log line per operation; the
// account appears in neither.
TEST_F(EstimateFtpTest, AccountNeverReachesALog)
{
    ::testing::internal::CaptureStderr();
    std::wstring path;
    const BOOL ok = mngr.DownloadExamPaper(path);
    state.m_brand = TRUE;
    mngr.DownloadExamPaper(path);  // a refused log-on
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok);
    for (const auto& entry : fs::recursive_directory_iterator(folders.Root() / "documents")) {
        if (entry.is_regular_file())
            logged += TestFolder::Read(entry.path());  // UTF-16LE: ASCII shows with NULs between
    }
    std::string narrowed;
    for (const char ch : logged) {
        if (ch != '\0')
            narrowed += ch;
    }
    EXPECT_NE(narrowed.find("paper.pdf"), std::string::npos);  // something was logged
    for (const wchar_t* key : {L"SiteUser", L"SitePassword", L"BrandUser", L"BrandPassword"}) {
        const std::string secret = demo::ShippedFtpSetting(key);
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(narrowed.find(secret), std::string::npos) << "the log holds " << platform::ToUtf8(key);
    }
}

TEST_F(EstimateFtpTest, SubmittedPagesAreNumberedInReplyOrder)
{
    Put("answers/kim/estimateid_31/b.png", "page b");
    Put("answers/kim/estimateid_31/a.jpg", "page a");
    Put("answers/kim/estimateid_31/noext", "page c");
    Put("answers/kim/estimateid_31/페이지-006.jpg", "page d");
    mngr.GetSubmittedContentFileList(L"/answers/kim/estimateid_31/b.png\x02/answers/kim/estimateid_31/a.jpg\x02\x02"
                                     L"/answers/kim/estimateid_31/missing.jpg\x02/answers/kim/estimateid_31/noext\x02"
                                     L"/answers/kim/estimateid_31/페이지-006.jpg\x02");
    const fs::path folder = folders.BoardFiles();
    const std::vector<std::wstring> expected = {W(folder / "페이지-001.png"), W(folder / "페이지-002.jpg"),
                                                W(folder / "페이지-005."), W(folder / "페이지-006.jpg")};
    EXPECT_EQ(state.m_submittedFiles, expected);
    EXPECT_EQ(TestFolder::Read(folder / "페이지-001.png"), "page b");
    EXPECT_EQ(TestFolder::Read(folder / "페이지-002.jpg"), "page a");
    EXPECT_EQ(TestFolder::Read(folder / "페이지-005."), "page c");
    EXPECT_EQ(TestFolder::Read(folder / "페이지-006.jpg"), "page d");
    // Only the renamed pages are left.
    EXPECT_EQ(BoardFileNames(), (std::vector<std::string>{"페이지-001.png", "페이지-002.jpg", "페이지-005.", "페이지-006.jpg"}));
}

TEST_F(EstimateFtpTest, PagesOfTheSameNameReplaceEarlierDownloads)
{
    Put("answers/kim/estimateid_31/a.jpg", "new page");
    fs::create_directories(folders.BoardFiles());
    TestFolder::Write(folders.BoardFiles() / "페이지-001.jpg", "old page");
    mngr.GetSubmittedContentFileList(L"/answers/kim/estimateid_31/a.jpg\x02");
    ASSERT_EQ(state.m_submittedFiles.size(), 1u);
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "페이지-001.jpg"), "new page");
}

TEST_F(EstimateFtpTest, ServerPathsCannotPlaceFilesOutsideTheFolder)
{
    Put("answers/evil.jpg", "evil");
    Put("answers/x/p.jpg", "fine");
    mngr.GetSubmittedContentFileList(L"/answers/x/..\x02/answers/\x02/answers/x/..\\..\\evil.jpg\x02/answers/x/p.jpg\x02");
    ASSERT_EQ(state.m_submittedFiles.size(), 1u);
    EXPECT_EQ(P(state.m_submittedFiles[0]), folders.BoardFiles() / "페이지-004.jpg");
    for (const auto& entry : fs::recursive_directory_iterator(folders.Root() / "local")) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), folders.BoardFiles());
        }
    }
}

TEST_F(EstimateFtpTest, PagesWhoseServerNamesCollideNeverOverwriteEachOtherOrThePaper)
{
    // Server names that equal a later page's final name, each other, or the paper.
    Put("answers/kim/estimateid_31/페이지-002.jpg", "page one");
    Put("answers/kim/estimateid_31/a.jpg", "page two");
    Put("answers/lee/estimateid_31/a.jpg", "page three");
    Put("answers/kim/estimateid_31/paper.pdf", "page four");
    std::wstring paper;
    ASSERT_TRUE(mngr.DownloadExamPaper(paper));
    mngr.GetSubmittedContentFileList(L"/answers/kim/estimateid_31/페이지-002.jpg\x02/answers/kim/estimateid_31/a.jpg\x02"
                                     L"/answers/lee/estimateid_31/a.jpg\x02/answers/kim/estimateid_31/paper.pdf\x02");
    const fs::path folder = folders.BoardFiles();
    ASSERT_EQ(state.m_submittedFiles.size(), 4u);
    EXPECT_EQ(TestFolder::Read(folder / "페이지-001.jpg"), "page one");
    EXPECT_EQ(TestFolder::Read(folder / "페이지-002.jpg"), "page two");
    EXPECT_EQ(TestFolder::Read(folder / "페이지-003.jpg"), "page three");
    EXPECT_EQ(TestFolder::Read(folder / "페이지-004.pdf"), "page four");
    EXPECT_EQ(TestFolder::Read(folder / "paper.pdf"), "%PDF-1.4 paper");
    EXPECT_EQ(BoardFileNames(), (std::vector<std::string>{"paper.pdf", "페이지-001.jpg", "페이지-002.jpg",
                                                          "페이지-003.jpg", "페이지-004.pdf"}));
}

TEST_F(EstimateFtpTest, NoConnectionDownloadsNothing)
{
    Put("answers/kim/estimateid_31/a.jpg", "page a");
    server.Stop();
    mngr.GetSubmittedContentFileList(L"/answers/kim/estimateid_31/a.jpg\x02");
    EXPECT_TRUE(state.m_submittedFiles.empty());
}

// How often the FTP wrapper's daily logs under `documents` (UTF-16LE lines) hold `text`.
std::size_t FtpLogLines(const fs::path& documents, std::wstring_view text)
{
    std::size_t lines = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(documents, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".log")
            continue;
        const std::string bytes = TestFolder::Read(it->path());
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        const std::wstring log = platform::FromUtf16(units);
        for (std::size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + text.size()))
            ++lines;
    }
    return lines;
}

// A paper whose size the server does not name is checked by its own structure, the
// fetch's last wait, within the fetch's deadline: a deadline that passed as the
// download ended stops the check at its first question, and the paper does not count;
// the earlier copy stays and no part of the download is left. The deadline's clock
// moves on an hour once the FTP wrapper has logged the download done, so the test
// does not hang on timing; the check's questions are those after the wrapper logged
// that the server named no size, which come right before the check.
TEST(EstimateFtpDeadline, ADeadlinePassedWhenTheDownloadEndsStopsThePaperCheckAtItsFirstQuestion)
{
    LocalFolders folders;
    FtpServer::Options options = demo::FtpOptions();
    options.refuse = "SIZE,LIST,MLSD";  // no size named for any file
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    fs::create_directories(server.Root() / "exam" / "31");
    TestFolder::Write(server.Root() / "exam" / "31" / "paper.pdf", paperfiles::WholePdf(3 << 20));
    CMarkscanState state;
    state.m_brand = FALSE;
    state.m_ftpHost = server.HostW();
    state.m_ftpPort = server.Port();
    state.m_info.paperPath = L"/exam/31/paper.pdf";
    CEstimateMngr mngr(state);
    const fs::path documents = folders.Root() / "documents";
    const fs::path copy = folders.BoardFiles() / "paper.pdf";

    struct Case {
        bool passesAsTheDownloadEnds;
        BOOL fetched;
    } cases[] = {{true, FALSE}, {false, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passesAsTheDownloadEnds);
        fs::create_directories(folders.BoardFiles());
        TestFolder::Write(copy, "earlier copy");
        const std::size_t downloadsBefore = FtpLogLines(documents, L"파일 다운로드 성공");
        const std::size_t sizesBefore = FtpLogLines(documents, L"파일 크기 =>");
        int checkQuestions = 0;
        const markscan::Deadline deadline(std::chrono::hours(1), [&] {
            auto now = std::chrono::steady_clock::now();
            if (FtpLogLines(documents, L"파일 크기 =>") > sizesBefore)
                ++checkQuestions;
            if (c.passesAsTheDownloadEnds && FtpLogLines(documents, L"파일 다운로드 성공") > downloadsBefore)
                now += std::chrono::hours(2);
            return now;
        });
        state.m_deadline = &deadline;
        std::wstring path = L"unchanged";
        EXPECT_EQ(mngr.DownloadExamPaper(path), c.fetched);
        state.m_deadline = nullptr;
        ASSERT_EQ(FtpLogLines(documents, L"파일 다운로드 성공"), downloadsBefore + 1) << "the paper arrived";
        ASSERT_EQ(FtpLogLines(documents, L"파일 크기 =>"), sizesBefore + 1) << "its size was asked for";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folders.BoardFiles()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"paper.pdf"});
        if (c.passesAsTheDownloadEnds) {
            EXPECT_EQ(checkQuestions, 1) << "the check goes on after its deadline";
            EXPECT_EQ(path, L"unchanged");
            EXPECT_TRUE(TestFolder::Read(copy) == "earlier copy") << "the earlier copy stays";
        } else {
            EXPECT_GE(checkQuestions, 3) << "the check asks the deadline at least once per MiB read";
            EXPECT_EQ(P(path), copy);
            EXPECT_EQ(fs::file_size(copy), std::uintmax_t{3} << 20);
        }
    }
}

}  // namespace
