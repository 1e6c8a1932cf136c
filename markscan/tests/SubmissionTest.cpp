// Submissions through the library's exports, against the classroom test server (its
// MariaDB holds both table sets) and a real FTP server: the answer and page rows
// that land in the database, the page files on the FTP server, the result boxes, and
// what a failed submission leaves behind. The library keeps one state per process,
// so each test loads its own member.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "markscan/Markscan.h"
#include "markscan/Submission.h"
#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/DemoServersTest.h"
#include "markscan/tests/ModalBoxes.h"
#include "markscan/tests/TransferTimings.h"
#include "net/hallgate/Hallgate.h"
#include "net/sitesql/SiteSql.h"
#include "common/PktParser.h"
#include "common/SqlText.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/SessionTimings.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kSaved = L"정상적으로 저장되었습니다.";
const std::wstring kUploadFailed = L"답안 파일을 서버에 올리지 못했습니다.\n다시 제출해 주세요.";
const std::wstring kAnswersFailed = L"답안을 저장하지 못했습니다.\n다시 시도해 주세요.";
const std::wstring kAnswersBack =
    L"이 평가를 앞서 시작했을 때 입력한 답안이 제출되지 않았습니다. 그 답안을 답안지에 다시 채웠습니다. 제출해야 제출됩니다.";

class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this) { resize(340, 640); }

protected:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

// The rows of the answer window, in question order.
std::vector<QWidget*> Rows(QWidget& host)
{
    std::vector<QWidget*> rows;
    for (QWidget* child : host.findChildren<QWidget*>())
        if (platform::GetDlgCtrlID(child) == 4112)
            rows.push_back(child);
    std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return rows;
}

// The sheet's title once it shows a score: the label's text (its accessible name).
std::wstring TitleText(QWidget& host)
{
    for (QWidget* child : host.findChildren<QWidget*>()) {
        const std::wstring text = child->accessibleName().toStdWString();
        if (text.find(L'\n') != std::wstring::npos && text.find(L'/') != std::wstring::npos)
            return text;
    }
    return {};
}

QAbstractButton* SubmitButton(QWidget& host)
{
    for (QWidget* child : host.findChildren<QWidget*>())
        if (platform::GetDlgCtrlID(child) == 4103)
            return qobject_cast<QAbstractButton*>(child);
    return nullptr;
}

void ClickChoice(QWidget* row, int choice)
{
    QWidget* circle = row->childAt(53 + 25 * (choice - 1) + 9, 17);
    ASSERT_NE(circle, nullptr);
    QTest::mouseClick(circle, Qt::LeftButton, {}, QPoint(9, 9));
}

void Type(QWidget* row, const QString& text)
{
    auto* box = row->findChild<QPlainTextEdit*>();
    ASSERT_NE(box, nullptr);
    box->setPlainText(text);
}

// Rows of a query on the database of a site key, each as its fields.
std::vector<std::vector<std::wstring>> Select(unsigned port, const wchar_t* siteKey, const std::wstring& sql,
                                              int columns)
{
    std::vector<std::vector<std::wstring>> rows;
    if (!Hallgate_ConnectToServer(L"127.0.0.1", port)) {
        ADD_FAILURE() << "no classroom session";
        return rows;
    }
    std::vector<wchar_t> reply(PKT_TEXT_LEN, L'\0');
    const BOOL ok = QuerySiteSql(siteKey, sql.c_str(), columns, reply.data());
    Hallgate_DisconnectFromServer();
    EXPECT_TRUE(ok) << platform::ToUtf8(sql);
    std::wstring_view text(reply.data());
    while (!text.empty()) {
        const std::size_t end = text.find(L'\x02');
        std::wstring_view record = text.substr(0, end);
        std::vector<std::wstring> fields;
        while (true) {
            const std::size_t sep = record.find(L'\x01');
            fields.emplace_back(record.substr(0, sep));
            if (sep == std::wstring_view::npos)
                break;
            record.remove_prefix(sep + 1);
        }
        rows.push_back(std::move(fields));
        if (end == std::wstring_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return rows;
}

// A submission whose link goes on the way: a statement sent before the loss is
// noticed waits for its reply, 1 s here. The boxes it showed.
std::vector<std::wstring> SubmitIntoALinkThatGoes(int& result)
{
    const platform::SessionTimings saved = platform::GetSessionTimings();
    platform::SessionTimings shortReplies = saved;
    shortReplies.siteSqlReplyMs = 1000;
    platform::SetSessionTimings(shortReplies);
    const std::vector<std::wstring> boxes = Boxes([&] { result = Markscan_OMRSubmit(); });
    platform::SetSessionTimings(saved);
    return boxes;
}

struct Page {
    std::wstring registered;  // as the board registers it
    std::string name;
    std::string bytes;
};

class SubmissionTest : public DemoServersTest {
protected:
    void SetUp() override
    {
        DemoServersTest::SetUp();
        if (HasFatalFailure())
            return;
        platform::SetThreadUILanguage(1042);
        // The brand account reaches the same test FTP server.
        const std::wstring settings = platform::SpecialFolderW(platform::Folder::CommonAppData) + L"/Markscan.ini";
        platform::WritePrivateProfileStringW(L"FTP", L"BrandUser", s_ftp->UserW().c_str(), settings.c_str());
        platform::WritePrivateProfileStringW(L"FTP", L"BrandPassword", s_ftp->PasswordW().c_str(), settings.c_str());
        Markscan_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()));
        host.show();
    }
    void TearDown() override { Markscan_OMRDeleteWindow(); }

    // The sheet of a member's first sitting: no answers of an earlier load show on it.
    void OpenFreshSheet(const std::wstring& member)
    {
        Markscan_SetEstimateMode(host.GetSafeHwnd(), 0);
        Markscan_SetSubmittedCurTask(0);
        ASSERT_TRUE(Markscan_GetEstimate(member.c_str(), L"학생", 5, demo::kSiteEstimate, 1, 0));
        Markscan_GetEstimateMemberResultTask(1);
        Markscan_OMRCreateWindow(&host, RECT{0, 0, 340, 640});
        Markscan_OMRCreateQuestion();
    }

    void UseSite(bool brand) { UseSite(brand, *s_ftp); }
    // The site's files on another FTP server (one that misbehaves).
    void UseSite(bool brand, const FtpServer& ftp)
    {
        m_brand = brand;
        Markscan_SetSite(brand ? demo::kBrandKey : demo::kSiteKey, ftp.HostW().c_str(), ftp.Port(),
                         brand ? demo::kBrandWebRoot : demo::kSiteWebRoot);
    }
    const wchar_t* SiteKey() const { return m_brand ? demo::kBrandKey : demo::kSiteKey; }

    // Loads the estimate for the member and opens its sheet in the host.
    void OpenSheet(const std::wstring& member, int estimate, int task, int mode)
    {
        Markscan_SetEstimateMode(host.GetSafeHwnd(), mode);
        Markscan_SetSubmittedCurTask(0);  // a new attempt
        ASSERT_TRUE(Markscan_GetEstimate(member.c_str(), L"학생", 5, estimate, task, mode));
        Markscan_OMRCreateWindow(&host, RECT{0, 0, 340, 640});
        Markscan_OMRCreateQuestion();
    }

    // The board's saved pages: written locally and registered, the second one with '\'.
    std::vector<Page> SavePages(const std::wstring& member, int estimate, int task)
    {
        std::vector<Page> pages;
        Markscan_DeleteContentFilePath();
        for (int i = 0; i < 2; ++i) {
            Page page;
            page.name = platform::ToUtf8(member) + "_" + std::to_string(estimate) + "_" + std::to_string(task) + "_00" +
                        std::to_string(2 * i) + ".jpg";
            page.bytes = "\xFF\xD8 page " + std::to_string(i) + std::string(3000 + i, static_cast<char>('a' + i));
            const fs::path file = folders.Root() / "writing" / page.name;
            fs::create_directories(file.parent_path());
            TestFolder::Write(file, page.bytes);
            page.registered = platform::FromUtf8(file.string());
            if (i == 1)
                std::replace(page.registered.begin(), page.registered.end(), L'/', L'\\');
            Markscan_AddContentFilePath(page.registered.c_str());
            pages.push_back(page);
        }
        return pages;
    }

    std::string ServerFolder(const std::string& member, int estimate) const
    {
        return (m_brand ? "/home/ubuntu/tomcat/webapps/velquor/upload/quiz/"
                        : "/home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/") +
               std::to_string(estimate) + "/" + member + "/estimateid_" + std::to_string(estimate);
    }

    // (question key, answer, result or score, task) of the member's answer rows.
    std::vector<std::vector<std::wstring>> AnswerRows(const std::wstring& member, int estimate)
    {
        if (m_brand)
            return Select(server.Port(), SiteKey(),
                          L"select estimatedetail,answer,ifnull(score,'-') from qv_estimate_result where email='" +
                              SqlEscape(member) + L"' order by sequence",
                          3);
        return Select(server.Port(), SiteKey(),
                      L"select estimatedetailid,answertext,result,task from estimate_member_result where estimateid=" +
                          std::to_wstring(estimate) + L" and userid='" + SqlEscape(member) + L"' order by id",
                      4);
    }
    std::vector<std::vector<std::wstring>> ImageRows(const std::wstring& member, int estimate)
    {
        return Select(server.Port(), SiteKey(),
                      std::wstring(L"select estimateimage,task from ") + (m_brand ? L"qv_estimate_image" : L"estimate_image") +
                          L" where estimateid=" + std::to_wstring(estimate) + L" and userid='" + SqlEscape(member) + L"' order by " +
                          (m_brand ? L"sequence" : L"id"),
                      2);
    }

    // The sheet's answers, kept through the failures, are stored by the next try on the
    // demo FTP server.
    // A member's first sitting of the site test: answered and its pages saved.
    void SitTheSiteTest(const std::wstring& member);
    // A submission whose upload fails: box 1616, not one statement, no answer row, and
    // the sheet open for another try.
    void ExpectTheUploadFails(const std::wstring& member);
    void ExpectTheNextTrySaves(const std::wstring& member);

    HostWindow host;
    bool m_brand = false;
};

using Rows_t = std::vector<std::vector<std::wstring>>;

// The student's answers of the site estimate 31: choice 3 (right), choice 2 (wrong),
// "12" (right), "X+1" (differs in case: wrong), the essay left to the teacher.
void AnswerSiteEstimate(QWidget& host)
{
    const std::vector<QWidget*> rows = Rows(host);
    ASSERT_EQ(rows.size(), 5u);
    ClickChoice(rows[0], 3);
    ClickChoice(rows[1], 2);
    Type(rows[2], QStringLiteral("12"));
    Type(rows[3], QStringLiteral("X+1"));
}

const Rows_t kSiteAnswerRows = {{L"1", L"3", L"Y", L"1"}, {L"2", L"2", L"N", L"1"}, {L"3", L"12", L"Y", L"1"},
                                {L"4", L"X+1", L"N", L"1"}, {L"5", L"", L"N", L"1"}};

void SubmissionTest::SitTheSiteTest(const std::wstring& member)
{
    UseSite(false);
    OpenFreshSheet(member);
    AnswerSiteEstimate(host);
    SavePages(member, demo::kSiteEstimate, 1);
}

void SubmissionTest::ExpectTheUploadFails(const std::wstring& member)
{
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kUploadFailed});
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(server.Count("623"), 0);
    EXPECT_TRUE(AnswerRows(member, demo::kSiteEstimate).empty());
    EXPECT_TRUE(SubmitButton(host)->isEnabled());
}

void SubmissionTest::ExpectTheNextTrySaves(const std::wstring& member)
{
    UseSite(false);
    server.Clear();
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSaved});
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), kSiteAnswerRows);
    EXPECT_EQ(ImageRows(member, demo::kSiteEstimate).size(), 2u);
}

}  // namespace

TEST_F(SubmissionTest, StudentSubmissionOfBothSchemas)
{
    for (const bool brand : {false, true}) {
        SCOPED_TRACE(brand ? "brand" : "site");
        UseSite(brand);
        const std::wstring member = brand ? L"seo.jin@hanbit.example" : L"HANBIT-S05";
        const int estimate = brand ? demo::kBrandEstimate : demo::kSiteEstimate;
        OpenSheet(member, estimate, 1, 0);
        const std::vector<QWidget*> rows = Rows(host);
        Rows_t expected;
        if (brand) {
            // Choice 2 (right, 1.5), "paris" for "Paris" (0), the essay (no score), "London" (right, 2).
            ASSERT_EQ(rows.size(), 4u);
            ClickChoice(rows[0], 2);
            Type(rows[1], QStringLiteral("paris"));
            Type(rows[3], QStringLiteral("London"));
            expected = {{L"9001", L"2", L"1.50"}, {L"9002", L"paris", L"0.00"}, {L"9003", L"", L"-"},
                        {L"9004", L"London", L"2.00"}};
        } else {
            AnswerSiteEstimate(host);
            expected = kSiteAnswerRows;
        }
        const std::vector<Page> pages = SavePages(member, estimate, 1);
        server.Clear();

        int result = 0;
        EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSaved});
        EXPECT_EQ(result, TRUE);
        EXPECT_EQ(AnswerRows(member, estimate), expected);

        // One image row per page, naming the uploaded file; the file is the page, byte for byte.
        const std::string folder = ServerFolder(platform::ToUtf8(member), estimate);
        Rows_t images;
        for (const Page& page : pages) {
            images.push_back({platform::FromUtf8(folder + "/" + page.name), L"1"});
            EXPECT_EQ(TestFolder::Read(s_ftp->Root() / (folder.substr(1) + "/" + page.name)), page.bytes) << page.name;
        }
        EXPECT_EQ(ImageRows(member, estimate), images);

        // The score shown is the one of the stored rows, read again after the
        // submission (brand: 1.5, 2 and 2 of 1.5 + 2 + 5 + 2, an answer that differs in
        // case counting as right, as the brand rows are read; site: 2 of question 1 and 3
        // of question 3, of 2 + 2 + 3 + 3 + 10).
        EXPECT_EQ(TitleText(host), brand ? std::wstring(L"English Check-up 3\n(5.5 / 10.5)")
                                         : std::wstring(L"1학기 중간 평가 (수학) (1차)\n(5.0 / 20.0)"));

        // The sheet is closed: the button reads its caption and is off.
        QAbstractButton* submit = SubmitButton(host);
        ASSERT_NE(submit, nullptr);
        EXPECT_FALSE(submit->isEnabled());
        EXPECT_EQ(submit->text().toStdWString(), L"답안지 제출");
        Markscan_OMRDeleteWindow();
    }
}

// The refused statement (the server answers the Nth statement of the session with a
// failure) removes what the attempt stored and shows 1617; the sheet keeps the answers
// and the same submission then succeeds. The site removal names the task, so o'neil.dana's
// first attempt stays.
TEST_F(SubmissionTest, RefusedStatementRollsBackAndTheNextTrySucceeds)
{
    for (const bool brand : {false, true}) {
        SCOPED_TRACE(brand ? "brand" : "site");
        UseSite(brand);
        const std::wstring member = brand ? L"o'hara@hanbit.example" : L"o'neil.dana";
        const int estimate = brand ? demo::kBrandEstimate : demo::kSiteEstimate;
        const int task = brand ? 1 : 2;
        OpenSheet(member, estimate, task, 0);
        const Rows_t before = AnswerRows(member, estimate);
        const std::vector<QWidget*> rows = Rows(host);
        if (brand) {
            ClickChoice(rows[0], 2);
            Type(rows[1], QStringLiteral("Paris"));
        } else {
            AnswerSiteEstimate(host);
        }
        SavePages(member, estimate, task);

        // The attempt's transaction opens first, then 2 pages and the answers (brand 4,
        // site 5). Brand: the seventh statement (the last answer) fails. Site: the third
        // statement (the second page) fails.
        server.Clear();
        server.FailNth("623", brand ? 7 : 3);
        int result = -1;
        EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kAnswersFailed});
        EXPECT_EQ(result, FALSE);
        EXPECT_EQ(AnswerRows(member, estimate), before);
        EXPECT_TRUE(ImageRows(member, estimate).empty());
        QAbstractButton* submit = SubmitButton(host);
        ASSERT_NE(submit, nullptr);
        EXPECT_TRUE(submit->isEnabled());
        EXPECT_EQ(rows[brand ? 1 : 2]->findChild<QPlainTextEdit*>()->toPlainText(),
                  brand ? QStringLiteral("Paris") : QStringLiteral("12"));

        server.Clear();
        EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSaved});
        EXPECT_EQ(result, TRUE);
        const Rows_t after = AnswerRows(member, estimate);
        ASSERT_EQ(after.size(), before.size() + (brand ? 4u : 5u));
        if (!brand) {
            for (std::size_t i = 0; i < kSiteAnswerRows.size(); ++i) {
                Rows_t::value_type row = kSiteAnswerRows[i];
                row[3] = L"2";
                EXPECT_EQ(after[before.size() + i], row);
            }
        } else {
            EXPECT_EQ(after[1], (std::vector<std::wstring>{L"9002", L"Paris", L"2.00"}));
        }
        EXPECT_EQ(ImageRows(member, estimate).size(), 2u);
        Markscan_OMRDeleteWindow();
    }
}

// A stopped FTP server: box 1616, no statement sent, nothing stored; once it is back
// the same submission succeeds.
TEST_F(SubmissionTest, StoppedFtpServerStoresNothingAndTheNextTrySucceeds)
{
    UseSite(false);
    const std::wstring member = L"HANBIT-S06";
    OpenSheet(member, demo::kSiteEstimate, 1, 0);
    AnswerSiteEstimate(host);
    SavePages(member, demo::kSiteEstimate, 1);
    s_ftp->Stop();
    server.Clear();
    ExpectTheUploadFails(member);

    s_ftp = std::make_unique<FtpServer>(demo::FtpOptions());
    ASSERT_TRUE(s_ftp->Running());
    ExpectTheNextTrySaves(member);
}

// A member id that is no single folder name never becomes a server folder: the upload
// fails before any connection and nothing is stored or written.
TEST_F(SubmissionTest, MemberIdThatIsNoFolderNameIsRefused)
{
    UseSite(false);
    for (const std::wstring member : {L"../escape", L"a/b", L"a\\b", L"..", L"tab\tid"}) {
        SCOPED_TRACE(platform::ToUtf8(member));
        OpenSheet(member, demo::kSiteEstimate, 1, 0);
        SavePages(L"page", demo::kSiteEstimate, 1);
        server.Clear();
        int result = -1;
        EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kUploadFailed});
        EXPECT_EQ(result, FALSE);
        EXPECT_EQ(server.Count("623"), 0);
        Markscan_OMRDeleteWindow();
    }
    EXPECT_FALSE(fs::exists(s_ftp->Root() / "home/q4915dmwt/tomcat/webapps/ROOT/upload/escape"));
    EXPECT_FALSE(fs::exists(s_ftp->Root() / "home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/a"));
}

// A teacher view without essay rows: 1615 and not one statement.
TEST_F(SubmissionTest, TeacherWithNothingToGradeSendsNoStatement)
{
    UseSite(false);
    OpenSheet(L"HANBIT-S02", demo::kSiteEstimate, 1, 1);
    Markscan_GetEstimateMemberResultTask(1);
    Markscan_DeleteContentFilePath();
    server.Clear();
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSaved});
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(server.Count("623"), 0);
}

TEST(SubmissionWithoutWindow, Fails) { EXPECT_EQ(Markscan_OMRSubmit(), FALSE); }

// The classroom connection drops in the middle of the statements (after the second
// answer): 1617, nothing of the attempt is stored, so a fresh load does not count the
// task as submitted; the sheet keeps the answers and stays open, and the next try
// stores each answer once.
TEST_F(SubmissionTest, DroppedConnectionLosesNothingAndTheNextTryStoresEachAnswerOnce)
{
    UseSite(false);
    const std::wstring member = L"HANBIT-S07";
    OpenSheet(member, demo::kSiteEstimate, 1, 0);
    AnswerSiteEstimate(host);
    SavePages(member, demo::kSiteEstimate, 1);
    server.Clear();
    server.SetSessionId(0);  // a session the server does not take back: the drop is final
    server.DropAfterNth("623", 3);  // the transaction's start and two answers
    int result = -1;
    EXPECT_EQ(SubmitIntoALinkThatGoes(result), std::vector<std::wstring>{kAnswersFailed});
    EXPECT_EQ(result, FALSE);
    server.Clear();
    EXPECT_TRUE(AnswerRows(member, demo::kSiteEstimate).empty());
    QAbstractButton* submit = SubmitButton(host);
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(Rows(host)[2]->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("12"));

    server.Clear();
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSaved});
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), kSiteAnswerRows);
    EXPECT_EQ(ImageRows(member, demo::kSiteEstimate).size(), 2u);
}

// The site's result tables stored without transactions (each statement is kept at
// once, a rollback undoes nothing), and back when the scope ends.
class TablesWithoutTransactions {
public:
    TablesWithoutTransactions(ClassroomServer& server, bool on) : m_server(server), m_on(on) { Switch("MyISAM"); }
    ~TablesWithoutTransactions() { Switch("InnoDB"); }
    TablesWithoutTransactions(const TablesWithoutTransactions&) = delete;
    TablesWithoutTransactions& operator=(const TablesWithoutTransactions&) = delete;

private:
    void Switch(const std::string& engine) const
    {
        if (m_on)
            for (const char* table : {"estimate_member_result", "estimate_image"})
                m_server.SetEngine("site", table, engine);
    }
    ClassroomServer& m_server;
    bool m_on;
};

// The files this computer keeps for the member's attempts: the answer sheets kept as
// they are answered ("Sheets") or the marks of attempts not yet settled ("Rollbacks"),
// those that name the member.
std::vector<fs::path> KeptFiles(const char* kind, const std::wstring& member)
{
    std::vector<fs::path> files;
    const fs::path folder = fs::path(platform::SpecialFolder(platform::Folder::LocalAppData)) / "MARKSCAN" / kind;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (TestFolder::Read(entry.path()).find(platform::ToUtf8(member)) != std::string::npos)
            files.push_back(entry.path());
    return files;
}

// The answer to the attempt's commit is lost (the server ran it, then the link went).
// Whether the commit landed is looked up by the rows it sent: where the server answers
// again at once, the submission finds them and is saved; where the server is gone
// until the next start (it holds the answer, then stops answering anyone), the student
// is told the answers were not saved, the rows do not count yet and the sheet stays
// kept, and the next start, the server back with its rows, keeps them and counts the
// task as submitted. The stored answers are never deleted, never stored twice.
TEST_F(SubmissionTest, CommitWhoseAnswerIsLostIsSettledByTheRowsItSent)
{
    UseSite(false);
    const struct {
        const char* what;
        const wchar_t* member;
        bool serverGoes;
    } cases[] = {{"the server answers again at once", L"HANBIT-S10", false},
                 {"the server is gone until the next start", L"HANBIT-S11", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring member = c.member;
        OpenSheet(member, demo::kSiteEstimate, 1, 0);
        AnswerSiteEstimate(host);
        SavePages(member, demo::kSiteEstimate, 1);
        EXPECT_EQ(KeptFiles("Sheets", member).size(), 1u) << "the sheet is kept as it is answered";
        server.Clear();
        server.SetSessionId(0);  // a session the server does not take back: the drop is final
        std::thread goes;
        if (c.serverGoes) {
            // The commit (start, 2 pages, 5 answers, commit) runs, its answer held; then
            // the server answers no one: no session for a new link, the held one cut.
            server.HoldNth("623", 9);
            goes = std::thread([&] {
                EXPECT_TRUE(PollUntil([&] { return server.Count("623") >= 9; }, std::chrono::seconds(60)));
                server.Refuse("RCOP");
                server.DropClients();
            });
        } else {
            server.DropUnansweredNth("623", 9);
        }
        int result = -1;
        const std::vector<std::wstring> boxes = SubmitIntoALinkThatGoes(result);
        if (goes.joinable())
            goes.join();
        server.Clear();
        EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), kSiteAnswerRows) << "the commit ran";
        EXPECT_EQ(ImageRows(member, demo::kSiteEstimate).size(), 2u);
        if (c.serverGoes) {
            EXPECT_EQ(boxes, std::vector<std::wstring>{kAnswersFailed});
            EXPECT_EQ(result, FALSE);
            EXPECT_FALSE(Markscan_IsSubmitted(1));
            EXPECT_EQ(KeptFiles("Sheets", member).size(), 1u);
            EXPECT_EQ(KeptFiles("Rollbacks", member).size(), 1u);
            // The next start, the server back with its rows.
            Markscan_OMRDeleteWindow();
            ASSERT_TRUE(Markscan_GetEstimate(member.c_str(), L"학생", 5, demo::kSiteEstimate, 1, 0));
        } else {
            EXPECT_EQ(boxes, std::vector<std::wstring>{kSaved});
            EXPECT_EQ(result, TRUE);
            Markscan_OMRDeleteWindow();
            ASSERT_TRUE(Markscan_GetEstimate(member.c_str(), L"학생", 5, demo::kSiteEstimate, 1, 0));
        }
        EXPECT_TRUE(Markscan_IsSubmitted(1));
        EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), kSiteAnswerRows);
        EXPECT_EQ(ImageRows(member, demo::kSiteEstimate).size(), 2u);
        EXPECT_TRUE(KeptFiles("Sheets", member).empty());
        EXPECT_TRUE(KeptFiles("Rollbacks", member).empty());
    }
}

// An attempt left unsettled with only part of its rows stored (tables without
// transactions, the link gone after the fourth answer) is taken back at the next
// start: the part is removed, the task does not count, and the kept sheet puts the
// answers back, which the next try stores once.
TEST_F(SubmissionTest, PartOfAnAttemptIsTakenBackAtTheNextStartAndItsAnswersOfferedAgain)
{
    const TablesWithoutTransactions tables(server, true);
    UseSite(false);
    const std::wstring member = L"HANBIT-S14";
    OpenSheet(member, demo::kSiteEstimate, 1, 0);
    AnswerSiteEstimate(host);
    SavePages(member, demo::kSiteEstimate, 1);
    server.Clear();
    server.SetSessionId(0);
    server.HoldNth("623", 7);  // start, 2 page rows, 4 answers
    std::thread goes([&] {
        EXPECT_TRUE(PollUntil([&] { return server.Count("623") >= 7; }, std::chrono::seconds(60)));
        server.Refuse("RCOP");
        server.DropClients();
    });
    int result = -1;
    EXPECT_EQ(SubmitIntoALinkThatGoes(result), std::vector<std::wstring>{kAnswersFailed});
    goes.join();
    EXPECT_EQ(result, FALSE);
    server.Clear();
    EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), Rows_t(kSiteAnswerRows.begin(), kSiteAnswerRows.begin() + 4))
        << "each statement is kept at once";
    EXPECT_EQ(ImageRows(member, demo::kSiteEstimate).size(), 2u);

    // The next start.
    Markscan_OMRDeleteWindow();
    std::vector<std::wstring> boxes = Boxes([&] { OpenFreshSheet(member); });
    EXPECT_EQ(boxes, std::vector<std::wstring>{kAnswersBack});
    EXPECT_FALSE(Markscan_IsSubmitted(1));
    EXPECT_TRUE(AnswerRows(member, demo::kSiteEstimate).empty());
    EXPECT_TRUE(ImageRows(member, demo::kSiteEstimate).empty());
    EXPECT_TRUE(KeptFiles("Rollbacks", member).empty());
    EXPECT_EQ(Rows(host)[2]->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("12"));
    SavePages(member, demo::kSiteEstimate, 1);
    ExpectTheNextTrySaves(member);
    EXPECT_TRUE(KeptFiles("Sheets", member).empty());
}

// A mark of an attempt owed a rollback, written by hand as anyone who uses the
// student's account can: <local application data>/MARKSCAN/Rollbacks/<64-bit FNV-1a of
// the attempt's key in hex>, each field its length in UTF-8 bytes, ':' and its bytes:
// the key, the number of answers, each answer's question number and text, the pages.
void WriteRollbackMark(const std::wstring& member, const std::vector<std::pair<int, std::string>>& answers,
                       const std::vector<std::string>& pages)
{
    const std::string key = platform::ToUtf8(demo::kSiteKey) + "\x01" + std::to_string(demo::kSiteEstimate) +
                            "\x01" "1" "\x01" + platform::ToUtf8(member);
    std::vector<std::string> fields{key, std::to_string(answers.size())};
    for (const auto& [number, answer] : answers) {
        fields.push_back(std::to_string(number));
        fields.push_back(answer);
    }
    fields.insert(fields.end(), pages.begin(), pages.end());
    std::string text;
    for (const std::string& field : fields)
        text += std::to_string(field.size()) + ":" + field;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    const fs::path folder = fs::path(platform::SpecialFolder(platform::Folder::LocalAppData)) / "MARKSCAN" / "Rollbacks";
    fs::create_directories(folder);
    TestFolder::Write(folder / name, text);
}

const std::vector<std::pair<int, std::string>> kSiteAnswers = {{1, "3"}, {2, "2"}, {3, "12"}, {4, "X+1"}, {5, ""}};

// A submission stored whole stays whatever a mark on this computer says: a mark naming
// the stored answers with another page, or the stored rows and one page more (as if
// part of it had not landed), and a mark of another attempt. The next start keeps
// every row, counts the task as submitted and drops the mark.
TEST_F(SubmissionTest, AStoredSubmissionStaysWhateverARollbackMarkOnThisComputerSays)
{
    struct Case {
        const char* what;
        const wchar_t* member;
        bool storedAnswers;
        bool storedPages;
        bool morePage;
    } cases[] = {
        {"the stored answers and another page", L"HANBIT-S20", true, false, true},
        {"the stored rows and one page more", L"HANBIT-S21", true, true, true},
        {"another attempt's answers", L"HANBIT-S22", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring member = c.member;
        SitTheSiteTest(member);
        ExpectTheNextTrySaves(member);
        const Rows_t images = ImageRows(member, demo::kSiteEstimate);
        std::vector<std::string> pages;
        if (c.storedPages)
            for (const auto& row : images)
                pages.push_back(platform::ToUtf8(row.at(0)));
        if (c.morePage)
            pages.push_back(ServerFolder(platform::ToUtf8(member), demo::kSiteEstimate) + "/other_000.jpg");
        WriteRollbackMark(member, c.storedAnswers ? kSiteAnswers : std::vector<std::pair<int, std::string>>{{1, "1"}, {3, "7"}},
                          pages);
        ASSERT_EQ(KeptFiles("Rollbacks", member).size(), 1u);

        Markscan_OMRDeleteWindow();
        ASSERT_TRUE(Markscan_GetEstimate(member.c_str(), L"학생", 5, demo::kSiteEstimate, 1, 0));
        EXPECT_TRUE(Markscan_IsSubmitted(1));
        EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), kSiteAnswerRows);
        EXPECT_EQ(ImageRows(member, demo::kSiteEstimate), images);
        EXPECT_TRUE(KeptFiles("Rollbacks", member).empty());
    }
}

const std::wstring kSubmittedElsewhere =
    L"이미 제출한 평가입니다 (다른 컴퓨터에서 또는 앞서 시작했을 때). 이 답안은 제출되지 않았으며, 제출한 답안은 그대로 남아 있습니다.";

// The same student's test open on two computers (two runtime folders), both sheets
// loaded before either is submitted: the first submission is stored; the second is
// refused in words before its pages go up, so the stored pages stay the first's, and
// no row is stored twice or replaced.
TEST_F(SubmissionTest, TheSecondComputerOfOneStudentIsRefusedAndTheFirstSubmissionStays)
{
    const std::wstring member = L"HANBIT-S23";
    SitTheSiteTest(member);
    ExpectTheNextTrySaves(member);
    const std::string folder = ServerFolder(platform::ToUtf8(member), demo::kSiteEstimate).substr(1);
    const std::string page = platform::ToUtf8(member) + "_31_1_000.jpg";
    const std::string firstPage = TestFolder::Read(s_ftp->Root() / folder / page);
    ASSERT_FALSE(firstPage.empty());

    // The other computer's sheet, loaded before the first submission was stored.
    Markscan_OMRDeleteWindow();
    OpenFreshSheet(member);
    AnswerSiteEstimate(host);
    Type(Rows(host)[2], QStringLiteral("427"));
    SavePages(member, demo::kSiteEstimate, 1);
    TestFolder::Write(folders.Root() / "writing" / page, "\xFF\xD8 the other computer's page");
    server.Clear();
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSubmittedElsewhere});
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(AnswerRows(member, demo::kSiteEstimate), kSiteAnswerRows);
    EXPECT_EQ(ImageRows(member, demo::kSiteEstimate).size(), 2u);
    EXPECT_EQ(TestFolder::Read(s_ftp->Root() / folder / page), firstPage);
    EXPECT_EQ(server.Count("623"), 0) << "no statement of the refused attempt";
}

// Another computer's session on the classroom database: the mariadb client on the test
// server's socket, fed one statement at a time; what it prints goes to a file.
class OtherComputer {
public:
    explicit OtherComputer(const ClassroomServer& server) : m_out(server.Folder() / "other-computer.out")
    {
        const std::string command = "mariadb --no-defaults -u root -N -B --unbuffered --socket='" +
                                    server.DatabaseSocket().string() + "' classroom_site >'" +
                                    m_out.string() + "' 2>&1";
        m_pipe = ::popen(command.c_str(), "w");
    }
    ~OtherComputer()
    {
        if (m_pipe)
            ::pclose(m_pipe);
    }
    OtherComputer(const OtherComputer&) = delete;
    OtherComputer& operator=(const OtherComputer&) = delete;
    void Send(const std::string& statement)
    {
        ASSERT_NE(m_pipe, nullptr);
        std::fputs((statement + ";\n").c_str(), m_pipe);
        std::fflush(m_pipe);
    }
    std::string Output() const { return TestFolder::Read(m_out); }

private:
    fs::path m_out;
    FILE* m_pipe = nullptr;
};

// Two computers of one student submit at once: the other one holds the attempt lock,
// has uploaded its pages and is storing its answers when this one submits. This one
// waits for the lock before its pages go up, then finds the other's answers stored
// whole: refused in words; the task holds exactly one set of answers, the other's, and
// the server folder keeps the other's pages.
TEST_F(SubmissionTest, TheAttemptLockHoldsASecondSubmissionUntilTheFirstIsStored)
{
    const std::string member = "HANBIT-S24";
    SitTheSiteTest(platform::FromUtf8(member));
    OtherComputer other(server);
    const std::string lock = "concat('exam:s:31:1:',md5('" + member + "'))";
    other.Send("select get_lock(" + lock + ",0)");
    ASSERT_TRUE(PollUntil([&] { return other.Output() == "1\n"; }, std::chrono::seconds(30))) << other.Output();
    const fs::path otherPage = s_ftp->Root() / ServerFolder(member, demo::kSiteEstimate).substr(1) /
                               (member + "_31_1_000.jpg");
    const std::string otherPageBytes = "\xFF\xD8 the other computer's page";
    fs::create_directories(otherPage.parent_path());
    TestFolder::Write(otherPage, otherPageBytes);
    server.Clear();
    std::thread first([&] {
        // This submission asks for the lock (after its look at the stored rows).
        EXPECT_TRUE(PollUntil([&] { return server.Last("622").find("get_lock") != std::string::npos; },
                              std::chrono::seconds(60)));
        std::string rows;
        for (int question = 1; question <= 5; ++question)
            rows += std::string(rows.empty() ? "" : ",") + "(31," + std::to_string(question) + ",'9','N','','1','" +
                    member + "','학생',5,now())";
        other.Send("insert into estimate_member_result (estimateid,estimatedetailid,answertext,result,answer,task,"
                   "userid,username,academyid,createat) values" + rows);
        other.Send("select release_lock(" + lock + ")");
    });
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSubmittedElsewhere});
    first.join();
    EXPECT_EQ(result, FALSE);
    const Rows_t rows = AnswerRows(platform::FromUtf8(member), demo::kSiteEstimate);
    ASSERT_EQ(rows.size(), 5u) << "one set of answers";
    for (const auto& row : rows)
        EXPECT_EQ(row.at(1), L"9") << "the other computer's";
    EXPECT_TRUE(ImageRows(platform::FromUtf8(member), demo::kSiteEstimate).empty());
    EXPECT_TRUE(KeptFiles("Rollbacks", platform::FromUtf8(member)).empty());
    EXPECT_EQ(TestFolder::Read(otherPage), otherPageBytes) << "the stored submission's pages were replaced";
}

// The same student submits from another computer, which holds the attempt lock all the
// while this one waits for it: this one says so in words, stores nothing, and keeps the
// answers on this computer for another try.
TEST_F(SubmissionTest, AnAttemptLockHeldByAnotherComputerIsSaidInWords)
{
    const std::string member = "HANBIT-S25";
    SitTheSiteTest(platform::FromUtf8(member));
    OtherComputer other(server);
    other.Send("select get_lock(concat('exam:s:31:1:',md5('" + member + "')),0)");
    ASSERT_TRUE(PollUntil([&] { return other.Output() == "1\n"; }, std::chrono::seconds(30))) << other.Output();
    const platform::SessionTimings saved = platform::GetSessionTimings();
    platform::SessionTimings shortWait = saved;
    shortWait.siteSqlReplyMs = 5000;  // the lock is waited for 3 s
    platform::SetSessionTimings(shortWait);
    int result = -1;
    const std::vector<std::wstring> boxes = Boxes([&] { result = Markscan_OMRSubmit(); });
    platform::SetSessionTimings(saved);
    EXPECT_EQ(boxes, std::vector<std::wstring>{
                         L"이 평가는 지금 다른 컴퓨터에서 제출하고 있습니다. 답안은 제출되지 않았으며, 이 컴퓨터에 그대로 보관됩니다."});
    EXPECT_EQ(result, FALSE);
    EXPECT_TRUE(AnswerRows(platform::FromUtf8(member), demo::kSiteEstimate).empty());
    EXPECT_EQ(KeptFiles("Sheets", platform::FromUtf8(member)).size(), 1u) << "the answers are not kept";
}

// Without the classroom server the pages are uploaded but nothing is stored: 1617.
TEST_F(SubmissionTest, UnreachableClassroomServerStoresNothing)
{
    UseSite(false);
    const std::wstring member = L"HANBIT-S09";
    OpenSheet(member, demo::kSiteEstimate, 1, 0);
    AnswerSiteEstimate(host);
    SavePages(member, demo::kSiteEstimate, 1);
    Markscan_SetServerInfo(L"127.0.0.1", 1);
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kAnswersFailed});
    EXPECT_EQ(result, FALSE);
    Markscan_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()));
    EXPECT_TRUE(AnswerRows(member, demo::kSiteEstimate).empty());
    EXPECT_TRUE(SubmitButton(host)->isEnabled());
}

// The teacher view stores the essay grade of the shown task (task 2's ungraded essay
// shows task 1's grade, 7); a refused update shows 1618, the next try 1615.
TEST_F(SubmissionTest, TeacherGradesAreStoredAndARefusedUpdateShows1618)
{
    UseSite(false);
    OpenSheet(L"HANBIT-S01", demo::kSiteEstimate, 2, 1);
    Markscan_GetEstimateMemberResultTask(2);
    Markscan_DeleteContentFilePath();
    server.Clear();
    server.FailNth("623", 1);
    int result = -1;
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }),
              std::vector<std::wstring>{L"채점 결과를 저장하지 못했습니다.\n다시 시도해 주세요."});
    EXPECT_EQ(result, FALSE);
    server.Clear();
    EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }), std::vector<std::wstring>{kSaved});
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(server.Count("623"), 1);
    EXPECT_EQ(Select(server.Port(), demo::kSiteKey,
                     L"select task,ifnull(answer,'-') from estimate_member_result where estimateid=31 and "
                     L"userid='HANBIT-S01' and estimatedetailid=5 order by id",
                     2),
              (Rows_t{{L"1", L"7"}, {L"2", L"7"}}));
}

// A partner server that confirms the store of an answer page (226) it did not keep
// whole: the submission fails with 1616 before any statement, whether the server
// names the kept size (SIZE, a Unix listing, MLSD facts) or names no size at all, and
// the same submission is stored once the server keeps the pages.
TEST_F(SubmissionTest, AnswerPagesTheServerDidNotKeepWholeAreNeverReportedSaved)
{
    struct Case {
        const char* what;
        const char* refuse;
        int keepBytes;
    } cases[] = {
        {"nothing kept, SIZE answered", "", 0},
        {"100 bytes kept, SIZE answered", "", 100},
        {"100 bytes kept, the listing tells", "SIZE", 100},
        {"100 bytes kept, MLSD tells", "SIZE,LIST", 100},
        {"kept whole, but no size can be had", "SIZE,LIST,MLSD", -1},
    };
    const std::wstring member = L"HANBIT-S12";
    SitTheSiteTest(member);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options = demo::FtpOptions();
        options.refuse = c.refuse;
        options.keepBytes = c.keepBytes;
        FtpServer partner(options);
        ASSERT_TRUE(partner.Running()) << partner.Error();
        UseSite(false, partner);
        server.Clear();
        ExpectTheUploadFails(member);
    }
    ExpectTheNextTrySaves(member);
}

// The submission's deadline passes while the classroom server still owes the answer
// to one of the attempt's statements (it holds it back): to a page row's insert or to
// the commit, on tables without transactions, and to the commit on tables with them
// (the commit runs after the answer was given up). By the time the submission returns
// its outcome is settled by the rows stored: a commit that landed is saved (every row
// once, counted by a start on another computer), a part of an attempt is removed again
// (the student is told the answers were not saved, no start counts the task, the next
// sheet puts the kept answers back and the next try stores each answer once).
TEST_F(SubmissionTest, DeadlineInTheMiddleOfTheStatementsIsSettledByTheRowsStored)
{
    struct Case {
        const char* what;
        const wchar_t* member;
        bool withoutTransactions;
        int heldStatement;  // start, 2 pages, 5 answers, commit
        bool stored;
    } cases[] = {
        {"no transactions, an answer row's answer late", L"HANBIT-S15", true, 7, false},
        {"no transactions, the commit's answer late", L"HANBIT-S16", true, 9, true},
        {"transactions, the commit's answer late", L"HANBIT-S17", false, 9, true},
    };
    const fs::path marks = fs::path(platform::SpecialFolder(platform::Folder::LocalAppData)) / "MARKSCAN" / "Rollbacks";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TablesWithoutTransactions tables(server, c.withoutTransactions);
        SitTheSiteTest(c.member);
        server.Clear();
        server.HoldNth("623", c.heldStatement);
        int result = -1;
        {
            const TransferDeadlines deadlines(2500);
            EXPECT_EQ(Boxes([&] { result = Markscan_OMRSubmit(); }),
                      std::vector<std::wstring>{c.stored ? kSaved : kAnswersFailed});
        }
        EXPECT_EQ(result, c.stored ? TRUE : FALSE);
        server.Clear();
        EXPECT_EQ(AnswerRows(c.member, demo::kSiteEstimate), c.stored ? kSiteAnswerRows : Rows_t{});
        EXPECT_EQ(ImageRows(c.member, demo::kSiteEstimate).size(), c.stored ? 2u : 0u);

        // A start on another computer.
        fs::remove_all(marks);
        ASSERT_TRUE(Markscan_GetEstimate(c.member, L"학생", 5, demo::kSiteEstimate, 1, 0));
        EXPECT_EQ(Markscan_IsSubmitted(1), c.stored ? TRUE : FALSE);

        Markscan_OMRDeleteWindow();
        if (!c.stored) {
            EXPECT_EQ(Boxes([&] { OpenFreshSheet(c.member); }), std::vector<std::wstring>{kAnswersBack});
            SavePages(c.member, demo::kSiteEstimate, 1);
            ExpectTheNextTrySaves(c.member);
            Markscan_OMRDeleteWindow();
        }
    }
}

// Servers that answer, but too slowly for an exam: an FTP server that takes the page
// at 2 bytes a second, and a classroom server that answers each statement after
// 1.5 s. The submission as a whole gives up at its deadline (2.5 s here) with the
// step's box while the interface thread goes on running its timers; nothing is stored
// and the answers stay for the next try, which succeeds.
TEST_F(SubmissionTest, SlowServersEndTheSubmissionAtItsDeadlineWhileTheWindowStaysLive)
{
    struct Case {
        const char* what;
        int ftpBytesPerSecond;
        int statementDelayMs;
        std::wstring box;
    } cases[] = {
        {"FTP drip-feed", 2, 0, kUploadFailed},
        {"late classroom replies", 0, 1500, kAnswersFailed},
    };
    constexpr auto kDeadline = std::chrono::milliseconds(2500);
    const std::wstring member = L"HANBIT-S13";
    SitTheSiteTest(member);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options = demo::FtpOptions();
        options.rateBytesPerSecond = c.ftpBytesPerSecond;
        FtpServer partner(options);
        ASSERT_TRUE(partner.Running()) << partner.Error();
        UseSite(false, partner);
        server.Clear();
        if (c.statementDelayMs)
            server.Delay("623", c.statementDelayMs);
        const TransferDeadlines deadlines(static_cast<DWORD>(kDeadline.count()));
        int result = -1;
        std::vector<std::wstring> boxes;
        const auto start = std::chrono::steady_clock::now();
        const int turns = LoopTurnsDuring([&] { boxes = Boxes([&] { result = Markscan_OMRSubmit(); }); });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(boxes, std::vector<std::wstring>{c.box});
        EXPECT_EQ(result, FALSE);
        // The FTP client notices a passed deadline within about a second; the removal
        // of what the attempt stored has a wait of its own after the deadline.
        EXPECT_LT(took, kDeadline + markscan::kRemovalWait + std::chrono::milliseconds(2000));
        // The window stays live all along: the loop turns thousands of times in the
        // seconds the transfer waits.
        EXPECT_GT(turns, 100) << "the window stood still while the transfer waited";
        server.Clear();
        EXPECT_TRUE(AnswerRows(member, demo::kSiteEstimate).empty());
        EXPECT_TRUE(SubmitButton(host)->isEnabled());
    }
    ExpectTheNextTrySaves(member);
}
