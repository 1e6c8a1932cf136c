// The estimate manager against the classroom test server (MariaDB with the demo
// estimates) and a real FTP server holding the demo papers and pages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "net/sitesql/SiteSql.h"
#include "markscan/EstimateMngr.h"
#include "markscan/FtpAccount.h"
#include "markscan/ServerHandler.h"
#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/DemoServersTest.h"
#include "markscan/tests/LocalFolders.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// A loopback port that nothing listens on.
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::vector<std::wstring> Names(const std::vector<std::wstring>& paths)
{
    std::vector<std::wstring> names;
    for (const std::wstring& path : paths)
        names.push_back(path.substr(path.rfind(L'/') + 1));
    return names;
}

class EstimateLoadTest : public DemoServersTest {
protected:
    void SetUp() override
    {
        DemoServersTest::SetUp();
        if (HasFatalFailure())
            return;
        // The brand account is a setting; here it names the one account of the test server.
        const std::wstring settings = markscan::MarkscanSettingsFile();
        const FtpServer::Options account = demo::FtpOptions();
        platform::WritePrivateProfileStringW(L"FTP", L"BrandUser", platform::FromUtf8(account.user).c_str(),
                                             settings.c_str());
        platform::WritePrivateProfileStringW(L"FTP", L"BrandPassword", platform::FromUtf8(account.password).c_str(),
                                             settings.c_str());
        state.m_relayHost = L"127.0.0.1";
        state.m_relayPort = static_cast<int>(server.Port());
        state.m_ftpHost = s_ftp->HostW();
        state.m_ftpPort = s_ftp->Port();
    }

    void UseSite()
    {
        state.m_siteCode = demo::kSiteKey;
        state.m_webRoot = demo::kSiteWebRoot;
        state.m_brand = FALSE;
    }
    // What LoadSubmittedFiles needs of a load.
    void SetMember(const std::wstring& member, int estimate)
    {
        state.m_memberId = member;
        state.m_estimateId = estimate;
    }
    // The member's stored answers read again, with the questions of the last load.
    void ReloadResults()
    {
        const CServerHandler handler(state);
        const auto reply = state.m_brand ? handler.GetEstimateMemberResultAllOstra(state.m_questions, state.m_memberId)
                                         : handler.GetEstimateMemberResultInfo(state.m_estimateId, state.m_memberId);
        ASSERT_TRUE(reply.has_value());
        state.m_allResults.clear();
        mngr.SetEstimateMemberResultInfo(*reply);
    }
    void UseBrand()
    {
        state.m_siteCode = demo::kBrandKey;
        state.m_webRoot = demo::kBrandWebRoot;
        state.m_brand = TRUE;
    }

    CMarkscanState state;
    CEstimateMngr mngr{state};
};

TEST_F(EstimateLoadTest, SiteTestWithTasksCarriedGradesAndScores)
{
    UseSite();
    ASSERT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 3, 1));
    EXPECT_EQ(state.m_estimateMode, 1);  // the load's mode decides the view
    EXPECT_EQ(server.Last("622"),
              "demo-academy\x01select id,estimateid,estimatedetailid,answertext,result,answer,task,userid,username,"
              "academyid,createat from estimate_member_result where estimateid=31 and userid='HANBIT-S01'\x01" "11\x02");
    EXPECT_EQ(server.Count("622"), 4);  // the estimate, its questions, how many there are, the answers
    EXPECT_EQ(state.m_info.title, L"1학기 중간 평가 (수학)");
    EXPECT_EQ(state.m_info.paperPath, L"/home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/paper.pdf");
    EXPECT_EQ(state.m_info.limitTime, 40);
    EXPECT_EQ(state.m_questions.size(), 5u);  // the row of an unknown kind is dropped
    EXPECT_EQ(state.m_allResults.size(), 10u);

    struct Case { int task; int rows; const wchar_t* essayGrade; float total; float earned; } cases[] = {
        {1, 5, L"7", 20, 2 + 0 + 3 + 0 + 7},
        {2, 5, L"7", 20, 2 + 2 + 3 + 3 + 7},  // task 2's essay is ungraded: task 1's grade shows
        {3, 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        mngr.SelectTaskResults(c.task);
        ASSERT_EQ(state.m_taskResults.size(), static_cast<std::size_t>(c.rows)) << "task " << c.task;
        if (c.essayGrade) {
            EXPECT_EQ(state.m_taskResults[4].sort, 5);
            EXPECT_EQ(state.m_taskResults[4].grade, c.essayGrade);
        }
        const ScoreSum sum = mngr.SumScores();
        EXPECT_FLOAT_EQ(sum.total, c.total) << "task " << c.task;
        EXPECT_FLOAT_EQ(sum.earned, c.earned) << "task " << c.task;
    }

    // A second load replaces what the first one loaded.
    ASSERT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 3, 0));
    EXPECT_EQ(state.m_questions.size(), 5u);
    EXPECT_EQ(state.m_allResults.size(), 10u);
}

TEST_F(EstimateLoadTest, BrandTestResolvesAnswersAgainstItsQuestions)
{
    UseBrand();
    ASSERT_TRUE(mngr.LoadEstimate(L"minjun@hanbit.example", L"이민준", 0, demo::kBrandEstimate, 1, 0));
    EXPECT_EQ(server.Last("622"),
              "VELQUOR\x01select estimatedetail,email,answer,score,createdat from qv_estimate_result where "
              "(estimatedetail=9001 OR estimatedetail=9002 OR estimatedetail=9003 OR estimatedetail=9004) and "
              "email='minjun@hanbit.example'\x01" "5\x02");
    EXPECT_EQ(state.m_info.title, L"English Check-up 3");
    EXPECT_EQ(state.m_info.tutorName, L"teacher.park@hanbit.example");
    EXPECT_EQ(state.m_info.paperPath, L"/home/ubuntu/tomcat/webapps/velquor/upload/quiz/501/paper.pdf");
    ASSERT_EQ(state.m_questions.size(), 4u);
    ASSERT_EQ(state.m_allResults.size(), 4u);
    mngr.SelectTaskResults(1);
    ASSERT_EQ(state.m_taskResults.size(), 4u);
    EXPECT_EQ(state.m_taskResults[1].answerText, L"paris");
    EXPECT_EQ(state.m_taskResults[1].wrong, 0);  // "paris" for "Paris": case is ignored on load
    EXPECT_EQ(state.m_taskResults[3].wrong, 1);
    const ScoreSum sum = mngr.SumScores();
    EXPECT_FLOAT_EQ(sum.total, 1.5f + 2 + 5 + 2);
    EXPECT_FLOAT_EQ(sum.earned, 1.5f + 2 + 4 + 0);

    // An ungraded essay (score NULL) loads with the grade "0".
    ASSERT_TRUE(mngr.LoadEstimate(L"seoyeon@hanbit.example", L"박서연", 0, demo::kBrandEstimate, 1, 0));
    ASSERT_EQ(state.m_allResults.size(), 1u);
    EXPECT_EQ(state.m_allResults[0].sort, 3);
    EXPECT_EQ(state.m_allResults[0].grade, L"0");
}

TEST_F(EstimateLoadTest, MemberTextsAreEscaped)
{
    UseSite();
    ASSERT_TRUE(mngr.LoadEstimate(L"o'neil.dana", L"O'Neil Dana", 5, demo::kSiteEstimate, 1, 0));
    ASSERT_EQ(state.m_allResults.size(), 5u);
    EXPECT_EQ(state.m_allResults[4].answerText, L"It's half of base times height.");
    EXPECT_EQ(state.m_allResults[4].grade, L"9.5");

    state.m_memberId = L"x' OR '1'='1";
    ReloadResults();
    EXPECT_TRUE(state.m_allResults.empty());
}

// The student's own timed task reads the classroom server's clock with its load: what
// counts the time between two starts of the attempt. A teacher's view and a later task
// count no time and do not ask.
TEST_F(EstimateLoadTest, TheStudentsTimedTaskReadsTheServersClock)
{
    UseSite();
    ASSERT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
    ASSERT_GT(state.m_info.limitTime, 0);
    ASSERT_TRUE(state.m_serverClock.has_value());
    EXPECT_GT(state.m_serverClock->seconds, 1'700'000'000);
    // The reading is the server's time in UTC, whatever zone its database keeps: with
    // the database nine hours east of UTC (and five west), it is still this computer's
    // UTC time, give or take the time the load took.
    const auto setZone = [&](const std::string& zone) {
        const std::string command = "mariadb --no-defaults -u root --socket='" + server.DatabaseSocket().string() +
                                    "' -e \"set global time_zone='" + zone + "'\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    for (const char* zone : {"+09:00", "-05:00"}) {
        SCOPED_TRACE(zone);
        setZone(zone);
        ASSERT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
        setZone("SYSTEM");
        ASSERT_TRUE(state.m_serverClock.has_value());
        EXPECT_LT(std::llabs(state.m_serverClock->seconds - static_cast<long long>(std::time(nullptr))), 600);
    }
    for (const auto& [task, mode] : {std::pair{1, 1}, std::pair{2, 0}}) {
        ASSERT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, task, mode));
        EXPECT_FALSE(state.m_serverClock.has_value()) << task << " " << mode;
    }
}

TEST_F(EstimateLoadTest, FailuresStopTheLoad)
{
    UseSite();
    EXPECT_FALSE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, 999, 1, 0));  // unknown estimate
    EXPECT_EQ(server.Count("622"), 1);
    EXPECT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEmptyEstimate, 1, 0));
    EXPECT_TRUE(state.m_questions.empty());

    UseBrand();
    server.Clear();
    // No questions: the result query would be "where () and ...", so it is not sent.
    EXPECT_FALSE(mngr.LoadEstimate(L"minjun@hanbit.example", L"이민준", 0, demo::kBrandEmptyEstimate, 1, 0));
    EXPECT_EQ(server.Count("622"), 3);
    EXPECT_EQ(state.m_info.title, L"Draft without questions");  // what loaded before the failure stays

    server.Clear();
    server.Reply("622", 4, "");  // any status but 2 fails, even with the reply in time
    EXPECT_FALSE(mngr.LoadEstimate(L"minjun@hanbit.example", L"이민준", 0, demo::kBrandEstimate, 1, 0));
    EXPECT_EQ(server.Count("622"), 1);

    server.Clear();
    EXPECT_FALSE(mngr.LoadEstimate(std::wstring(64, L'k'), L"n", 0, demo::kBrandEstimate, 1, 0));
    EXPECT_EQ(server.Count("622"), 0);
}

// A test with more questions than one reply holds (about 1,500 of these rows fit):
// every question is loaded, in question order, each once.
TEST_F(EstimateLoadTest, LongQuestionListIsLoadedWhole)
{
    UseSite();
    constexpr int kEstimate = 7001;
    constexpr int kQuestions = 3000;
    const auto execute = [&](const std::wstring& sql) {
        ASSERT_TRUE(Hallgate_ConnectToServer(L"127.0.0.1", server.Port()));
        EXPECT_TRUE(ExecuteSiteSql(demo::kSiteKey, sql.c_str())) << platform::ToUtf8(sql.substr(0, 80));
        Hallgate_DisconnectFromServer();
    };
    execute(L"delete from estimate_detail where estimateid=7001");
    execute(L"delete from estimate where id=7001");
    execute(L"insert into estimate (id,name,createat) values (7001,'긴 시험',now())");
    for (int first = 1; first <= kQuestions; first += 1000) {
        std::wstring sql = L"insert into estimate_detail (estimateid,sort,kind,answer,score) values ";
        for (int sort = first; sort < first + 1000 && sort <= kQuestions; ++sort)
            sql += (sort == first ? L"" : L",") + std::wstring(L"(7001,") + std::to_wstring(sort) + L",'S','a" +
                   std::to_wstring(sort) + L"',1)";
        execute(sql);
    }

    server.Clear();
    ASSERT_TRUE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, kEstimate, 1, 0));
    ASSERT_EQ(state.m_questions.size(), static_cast<std::size_t>(kQuestions));
    for (int i = 0; i < kQuestions; ++i) {
        ASSERT_EQ(state.m_questions[i].sort, i + 1);
        ASSERT_EQ(state.m_questions[i].answer, L"a" + std::to_wstring(i + 1));
    }
    EXPECT_GT(server.Count("622"), 5) << "the list came in parts";
}

TEST_F(EstimateLoadTest, ServerDown)
{
    UseSite();
    state.m_relayPort = ClosedPort();
    EXPECT_FALSE(mngr.LoadEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));
    EXPECT_EQ(mngr.LoadSubmittedFiles(1), -1);
    EXPECT_EQ(server.Count("622"), 0);
}

TEST_F(EstimateLoadTest, SubmittedPagesOfATask)
{
    UseSite();
    SetMember(L"HANBIT-S01", demo::kSiteEstimate);
    EXPECT_EQ(mngr.LoadSubmittedFiles(1), 2);
    EXPECT_EQ(Names(state.m_submittedFiles), (std::vector<std::wstring>{L"페이지-001.jpg", L"페이지-002.png"}));
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "페이지-002.png"), "task 1 page 2");
    EXPECT_EQ(mngr.LoadSubmittedFiles(2), 1);
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "페이지-001.jpg"), "task 2 page 1");
    EXPECT_EQ(mngr.LoadSubmittedFiles(3), 0);
    EXPECT_TRUE(state.m_submittedFiles.empty());

    UseBrand();
    SetMember(L"minjun@hanbit.example", demo::kBrandEstimate);
    EXPECT_EQ(mngr.LoadSubmittedFiles(1), 1);
    EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "페이지-001.jpg"), "brand page 1");

    server.Reply("622", 3, "");
    EXPECT_EQ(mngr.LoadSubmittedFiles(1), -1);
}

TEST_F(EstimateLoadTest, ExamPaper)
{
    for (const bool brand : {false, true}) {
        brand ? UseBrand() : UseSite();
        const auto info = CServerHandler(state).GetEstimateInfo(brand ? demo::kBrandEstimate : demo::kSiteEstimate);
        ASSERT_TRUE(info && mngr.SetEstimateInfo(*info));
        std::wstring path;
        ASSERT_TRUE(mngr.DownloadExamPaper(path));
        EXPECT_EQ(fs::path(platform::ToUtf8(path)), folders.BoardFiles() / "paper.pdf");
        EXPECT_EQ(TestFolder::Read(folders.BoardFiles() / "paper.pdf"),
                  brand ? "%PDF-1.4 brand paper 501" : "%PDF-1.4 site paper 31");
    }
}

TEST_F(EstimateLoadTest, FtpRefused)
{
    UseSite();
    SetMember(L"HANBIT-S01", demo::kSiteEstimate);
    state.m_info.paperPath = platform::FromUtf8("/" + demo::kSitePaper);
    state.m_ftpPort = ClosedPort();
    std::wstring path = L"unchanged";
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    EXPECT_EQ(path, L"unchanged");
    EXPECT_EQ(mngr.LoadSubmittedFiles(1), 0);

    state.m_ftpPort = s_ftp->Port();
    platform::WritePrivateProfileStringW(L"FTP", L"SitePassword", L"not the password",
                                         markscan::MarkscanSettingsFile().c_str());
    EXPECT_FALSE(mngr.DownloadExamPaper(path));
    EXPECT_EQ(mngr.LoadSubmittedFiles(1), 0);
}

// The statements of a submission on the held session; the server fails the Nth
// statement of the connection so that a rollback can be seen.
TEST_F(EstimateLoadTest, StatementsAndRollback)
{
    for (const bool brand : {false, true}) {
        SCOPED_TRACE(brand ? "brand" : "site");
        brand ? UseBrand() : UseSite();
        const std::wstring member = brand ? L"kim'test@x.example" : L"kim'test";
        const int estimate = brand ? demo::kBrandEstimate : demo::kSiteEstimate;
        const int keys[] = {brand ? 9001 : 1, brand ? 9003 : 5};
        server.Clear();
        server.FailNth("623", 3);
        const unsigned port = server.Port();
        ASSERT_TRUE(Hallgate_ConnectToServer(L"127.0.0.1", port));
        EXPECT_TRUE(mngr.InsertEstimateMemberResult(estimate, keys[0], brand ? L"2" : L"3", 5, 2.0f, L"1", L"K'im", L"Y",
                                                    member));
        EXPECT_TRUE(mngr.InsertEstimateMemberResult(estimate, keys[1], L"it's mine", 5, -1.0f, L"1", L"K'im", L"N",
                                                    member));
        EXPECT_FALSE(mngr.InsertEstimateMemberImage(member, 1, L"/a/b/c.jpg", estimate));  // the third statement fails
        EXPECT_TRUE(mngr.InsertEstimateMemberImage(member, 1, L"/a/b/d.jpg", estimate));
        Hallgate_DisconnectFromServer();

        ASSERT_TRUE(mngr.LoadEstimate(member, L"K'im", 5, estimate, 1, 1));
        ASSERT_EQ(state.m_allResults.size(), 2u);
        EXPECT_EQ(state.m_allResults[1].answerText, L"it's mine");
        mngr.SelectTaskResults(1);
        EXPECT_FLOAT_EQ(mngr.SumScores().earned, brand ? 1.5f : 2.0f);  // site: the result letter counts
        const auto images = CServerHandler(state).GetEstimateMemberImageList(estimate, 1, member);
        ASSERT_TRUE(images.has_value());
        EXPECT_EQ(*images, L"/a/b/d.jpg\x02");

        // The teacher grades the essay; a brand grade goes in unquoted and must be a number.
        server.Clear();
        ASSERT_TRUE(Hallgate_ConnectToServer(L"127.0.0.1", port));
        EXPECT_EQ(mngr.UpdateEstimateMemberGradeValue(L"8 or 1=1", member, estimate, keys[1], 1), brand ? FALSE : TRUE);
        EXPECT_TRUE(mngr.UpdateEstimateMemberGradeValue(L"8.5", member, estimate, keys[1], 1));
        EXPECT_EQ(server.Count("623"), brand ? 1 : 2);
        Hallgate_DisconnectFromServer();
        ReloadResults();
        mngr.SelectTaskResults(1);
        EXPECT_FLOAT_EQ(mngr.SumScores().earned, (brand ? 1.5f : 2.0f) + 8.5f);

        // Rollback: the site removes the member's rows of one task, the brand one question's row.
        ASSERT_TRUE(Hallgate_ConnectToServer(L"127.0.0.1", port));
        for (const int key : keys) {
            EXPECT_TRUE(mngr.DeleteEstimateMemberResult(brand ? key : estimate, 1, member));
            if (!brand)
                break;
        }
        EXPECT_TRUE(mngr.DeleteEstimateMemberImage(estimate, 1, member));
        Hallgate_DisconnectFromServer();
        ReloadResults();
        EXPECT_TRUE(state.m_allResults.empty());
        EXPECT_EQ(CServerHandler(state).GetEstimateMemberImageList(estimate, 1, member), std::wstring());
    }
}

}  // namespace
