// A whole test through markscanhost, as the main program runs it: a student loads the
// site test 31 from the classroom test server, the board beside the sheet opens the
// exam paper fetched from the FTP test server, the student draws on it, answers and
// submits, the board saves the paper's page with the drawing, the page goes to the
// FTP test server and the answers into the database; then a teacher grades the essay
// of that attempt.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/PktParser.h"
#include "markscan/tests/DemoEstimates.h"
#include "markscan/tests/PaperFiles.h"
#include "net/hallgate/Hallgate.h"
#include "net/sitesql/SiteSql.h"
#include "platform/TextCodec.h"
#include "testing/ClassroomServer.h"
#include "testing/FtpServer.h"
#include "testing/PdfFixture.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "tools/markscanhost/tests/HostRun.h"

namespace fs = std::filesystem;

namespace {

const QColor kPaperBlock(30, 40, 160);

// The exam paper: one page of PdfPageColour(0) with a dark block over its top-left
// quarter, so a saved page shows where its content came from. QPdfWriter needs a
// QGuiApplication, which this test program does not otherwise have.
bool WriteExamPaper(const fs::path& path)
{
    static int argc = 1;
    static char name[] = "markscanhost_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    fs::create_directories(path.parent_path());
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), PdfPageColour(0));
    painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), kPaperBlock);
    return painter.end();
}

// Where the saved page is not white: the paper's page on the board's page.
QRect PaperBox(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) < 200)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

using Rows = std::vector<std::vector<std::wstring>>;

Rows Select(const std::wstring& sql, int columns)
{
    Rows rows;
    const unsigned port = ClassroomServer::Shared().Port();
    if (!Hallgate_ConnectToServer(L"127.0.0.1", port)) {
        ADD_FAILURE() << "no classroom session";
        return rows;
    }
    std::vector<wchar_t> reply(PKT_TEXT_LEN, L'\0');
    const BOOL ok = QuerySiteSql(demo::kSiteKey, sql.c_str(), columns, reply.data());
    Hallgate_DisconnectFromServer();
    EXPECT_TRUE(ok);
    const std::wstring text(reply.data());
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(PKT_RECORD_SEP, start);
        const std::wstring record = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        std::vector<std::wstring> fields;
        std::size_t from = 0;
        while (true) {
            const std::size_t sep = record.find(PKT_FIELD_SEP, from);
            fields.push_back(record.substr(from, sep == std::wstring::npos ? std::wstring::npos : sep - from));
            if (sep == std::wstring::npos)
                break;
            from = sep + 1;
        }
        rows.push_back(std::move(fields));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return rows;
}

// Runs one statement on the site's tables.
bool Execute(const std::wstring& sql)
{
    if (!Hallgate_ConnectToServer(L"127.0.0.1", ClassroomServer::Shared().Port()))
        return false;
    const BOOL ok = ExecuteSiteSql(demo::kSiteKey, sql.c_str());
    Hallgate_DisconnectFromServer();
    return ok != 0;
}

}  // namespace

TEST(MarkscanHostEndToEnd, StudentSubmitsWithTheBoardsPagesThenTeacherGradesTheEssay)
{
    ClassroomServer& classroom = ClassroomServer::Shared();
    FtpServer ftp(demo::FtpOptions());
    ASSERT_TRUE(ftp.Running()) << ftp.Error();
    ASSERT_TRUE(WriteExamPaper(ftp.Root() / demo::kSitePaper));
    // The member sits the test for the first time, also when the test runs again.
    ASSERT_TRUE(Execute(L"delete from estimate_member_result where estimateid=31 and userid='HANBIT-S08'"));
    ASSERT_TRUE(Execute(L"delete from estimate_image where estimateid=31 and userid='HANBIT-S08'"));
    TestFolder local;
    const std::vector<std::pair<QString, QString>> env = {
        {QStringLiteral("VARSK_LOCAL_APPDATA"), QString::fromStdString((local.Path() / "local").string())},
        {QStringLiteral("VARSK_COMMON_APPDATA"), QString::fromStdString((local.Path() / "common").string())},
        {QStringLiteral("VARSK_DOCUMENTS"), QString::fromStdString((local.Path() / "documents").string())},
    };
    const QStringList common = {QStringLiteral("--server"), QString::number(classroom.Port()),
                                QStringLiteral("--ftp"), QString::number(ftp.Port()),
                                QStringLiteral("--web-root"), QString::fromWCharArray(demo::kSiteWebRoot),
                                QStringLiteral("--member"), QStringLiteral("HANBIT-S08"),
                                QStringLiteral("--name"), QStringLiteral("박지우"),
                                QStringLiteral("--submit")};

    // The student: choice 3 (right), choices 1 and 4 (wrong), "12" (right), "x+1" (right).
    QElapsedTimer clock;
    clock.start();
    const HostRun student = Host(common + QStringList{"--board", "--draw", "--answer", "1=3", "--answer", "2=1,4", "--answer",
                                                      "3=12", "--answer", "4=x+1"},
                                 env);
    const qint64 studentMs = clock.elapsed();
    ASSERT_EQ(student.exitCode, 0) << qPrintable(student.out) << qPrintable(student.err);
    EXPECT_TRUE(student.out.contains(QStringLiteral("paper: 1 pages\ndrawn\n"))) << qPrintable(student.out);
    EXPECT_TRUE(student.out.contains(QStringLiteral("box: 답안을 제출하시겠습니까?"))) << qPrintable(student.out);
    EXPECT_TRUE(student.out.contains(QStringLiteral("save 1\n")));
    EXPECT_TRUE(student.out.contains(QStringLiteral("box: 정상적으로 저장되었습니다.\nsubmit 1\n"))) << qPrintable(student.out);
    std::printf("student's run: %lld ms\n", static_cast<long long>(studentMs));

    const std::wstring member = L"userid='HANBIT-S08'";
    EXPECT_EQ(Select(L"select estimatedetailid,answertext,result,task from estimate_member_result where estimateid=31 "
                     L"and " + member + L" order by id",
                     4),
              (Rows{{L"1", L"3", L"Y", L"1"},
                    {L"2", L"1,4", L"N", L"1"},
                    {L"3", L"12", L"Y", L"1"},
                    {L"4", L"x+1", L"Y", L"1"},
                    {L"5", L"", L"N", L"1"}}));
    // The board's list holds a whiteboard page (row 0, never saved) and the paper's page
    // (row 1): one page file, "<member>_<estimate>_<task>_002.jpg".
    const std::string folder = "home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/HANBIT-S08/estimateid_31";
    const std::string file = folder + "/HANBIT-S08_31_1_002.jpg";
    EXPECT_EQ(Select(L"select estimateimage,task from estimate_image where estimateid=31 and " + member, 2),
              (Rows{{platform::FromUtf8("/" + file), L"1"}}));
    ASSERT_TRUE(fs::is_regular_file(ftp.Root() / file));
    EXPECT_EQ(std::distance(fs::directory_iterator(ftp.Root() / folder), fs::directory_iterator()), 1);
    // The uploaded file is the board's page holding the paper's page: an A5 box of the
    // paper's colour with the dark block in its top-left quarter, white around it, and
    // the student's drawing on it.
    QImage page;
    ASSERT_TRUE(page.load(QString::fromStdString((ftp.Root() / file).string()), "JPEG"));
    SaveForReview(page, "markscan_submitted_page.png");
    const QRect paper = PaperBox(page);
    ASSERT_GT(paper.width(), 100) << "no paper on the saved page";
    EXPECT_NEAR(static_cast<double>(paper.height()) / paper.width(), 210.0 / 148.0, 0.03);
    EXPECT_TRUE(ShowsPage(page.copy(paper), 0))
        << qPrintable(page.pixelColor(paper.center()).name());
    const QColor block = page.pixelColor(paper.x() + paper.width() / 4, paper.y() + paper.height() / 4);
    EXPECT_LT(std::abs(block.red() - kPaperBlock.red()) + std::abs(block.green() - kPaperBlock.green()) +
                  std::abs(block.blue() - kPaperBlock.blue()),
              40)
        << qPrintable(block.name());
    // The student's red rectangle, drawn over the dark block, is on the saved page.
    QRect drawn;
    int red = 0;
    for (int y = paper.top(); y <= paper.bottom(); ++y)
        for (int x = paper.left(); x <= paper.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                drawn |= QRect(x, y, 1, 1);
                ++red;
            }
        }
    EXPECT_GT(red, 4000);
    EXPECT_TRUE(QRect(paper.topLeft(), paper.size() / 2).contains(drawn))
        << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();

    // The teacher grades the essay (question 5) of that attempt: 8.5 of 10.
    classroom.Clear();
    const HostRun teacher = Host(common + QStringList{"--mode", "1", "--grade", "5=8.5"}, env);
    ASSERT_EQ(teacher.exitCode, 0) << qPrintable(teacher.out) << qPrintable(teacher.err);
    EXPECT_TRUE(teacher.out.contains(QStringLiteral("box: 채점 결과를 저장하시겠습니까?"))) << qPrintable(teacher.out);
    EXPECT_TRUE(teacher.out.contains(QStringLiteral("box: 정상적으로 저장되었습니다.\nsubmit 1\n")));
    EXPECT_EQ(classroom.Count("623"), 1);
    EXPECT_EQ(Select(L"select estimatedetailid,answer from estimate_member_result where estimateid=31 and " + member +
                         L" order by id",
                     2),
              (Rows{{L"1", L""}, {L"2", L""}, {L"3", L""}, {L"4", L""}, {L"5", L"8.5"}}));
}

// The classroom server runs the attempt's commit, then the link goes before its answer
// arrives. Whether the commit landed is looked up at once on a new link, by the rows it
// sent: they are there, so the submission is saved. The next start of the program
// (another process of the same user) counts the task as submitted (the sheet's submit
// button is off) and the rows stay as they are: never removed, never stored twice.
TEST(MarkscanHostEndToEnd, AttemptWhoseCommitWasNotConfirmedIsFoundStoredByItsRows)
{
    ClassroomServer& classroom = ClassroomServer::Shared();
    FtpServer ftp(demo::FtpOptions());
    ASSERT_TRUE(ftp.Running()) << ftp.Error();
    ASSERT_TRUE(Execute(L"delete from estimate_member_result where estimateid=31 and userid='HANBIT-S11'"));
    TestFolder local;
    const std::vector<std::pair<QString, QString>> env = {
        {QStringLiteral("VARSK_LOCAL_APPDATA"), QString::fromStdString((local.Path() / "local").string())},
        {QStringLiteral("VARSK_COMMON_APPDATA"), QString::fromStdString((local.Path() / "common").string())},
        {QStringLiteral("VARSK_DOCUMENTS"), QString::fromStdString((local.Path() / "documents").string())},
    };
    const QStringList student = {QStringLiteral("--server"), QString::number(classroom.Port()),
                                 QStringLiteral("--ftp"), QString::number(ftp.Port()),
                                 QStringLiteral("--web-root"), QString::fromWCharArray(demo::kSiteWebRoot),
                                 QStringLiteral("--member"), QStringLiteral("HANBIT-S11"),
                                 QStringLiteral("--answer"), QStringLiteral("1=3"),
                                 QStringLiteral("--answer"), QStringLiteral("3=12"),
                                 QStringLiteral("--reply-wait"), QStringLiteral("1000"),
                                 QStringLiteral("--submit")};
    const std::wstring rows =
        L"select estimatedetailid,answertext from estimate_member_result where estimateid=31 and userid='HANBIT-S11' "
        L"order by id";
    const Rows answers = {{L"1", L"3"}, {L"2", L""}, {L"3", L"12"}, {L"4", L""}, {L"5", L""}};

    classroom.Clear();
    classroom.SetSessionId(0);  // the link that goes does not come back
    classroom.DropUnansweredNth("623", 7);  // the transaction's start, 5 answers, the commit
    const HostRun lost = Host(student, env);
    EXPECT_EQ(lost.exitCode, 0) << qPrintable(lost.out) << qPrintable(lost.err);
    EXPECT_TRUE(lost.out.contains(QStringLiteral("box: 정상적으로 저장되었습니다.\nsubmit 1\n"))) << qPrintable(lost.out);
    classroom.Clear();
    EXPECT_EQ(Select(rows, 2), answers) << "the server ran the commit";

    const HostRun again = Host(student, env);
    EXPECT_EQ(again.exitCode, 3) << qPrintable(again.out) << qPrintable(again.err);
    EXPECT_FALSE(again.out.contains(QStringLiteral("submit"))) << qPrintable(again.out);
    EXPECT_EQ(classroom.Count("623"), 0) << "a statement removed or stored the rows again";
    EXPECT_EQ(Select(rows, 2), answers);
}

// Partner FTP servers that misbehave, through the whole program with the board: a
// server that confirms the answer page's store but keeps 100 bytes of it (and answers
// no SIZE), one that cuts the paper short where no size can be had, and a picture paper
// too large to decode. Each ends with its message, at once, and nothing is stored.
TEST(MarkscanHostEndToEnd, MisbehavingPartnerServersNeverLeadToASavedExam)
{
    ClassroomServer& classroom = ClassroomServer::Shared();
    ASSERT_TRUE(Execute(L"delete from estimate_member_result where estimateid=31 and userid='HANBIT-S14'"));
    struct Case {
        const char* what;
        const char* refuse;
        int keepBytes;
        int sendBytes;
        bool pdfPaper;  // else a PNG picture of 60000 x 60000 pixels
        int exitCode;
        QString says;
    } cases[] = {
        {"answer page kept in part", "SIZE", 100, -1, true, 3,
         QStringLiteral("box: 답안 파일을 서버에 올리지 못했습니다.\\n다시 제출해 주세요.\nsubmit 0\n")},
        {"paper cut short", "SIZE,LIST,MLSD", -1, 233, true, 1,
         QStringLiteral("markscanhost: the exam paper could not be fetched")},
        {"picture paper too large", "", -1, -1, false, 1,
         QStringLiteral("box: 페이지가 너무 커서 표시할 수 없습니다 (60000 x 60000 픽셀).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer::Options options = demo::FtpOptions();
        options.refuse = c.refuse;
        options.keepBytes = c.keepBytes;
        options.sendBytes = c.sendBytes;
        FtpServer ftp(options);
        ASSERT_TRUE(ftp.Running()) << ftp.Error();
        if (c.pdfPaper) {
            ASSERT_TRUE(WriteExamPaper(ftp.Root() / demo::kSitePaper));
        } else {
            fs::create_directories((ftp.Root() / demo::kSitePaper).parent_path());
            TestFolder::Write(ftp.Root() / demo::kSitePaper, paperfiles::HugePng(60000));
        }
        TestFolder local;
        const std::vector<std::pair<QString, QString>> env = {
            {QStringLiteral("VARSK_LOCAL_APPDATA"), QString::fromStdString((local.Path() / "local").string())},
            {QStringLiteral("VARSK_COMMON_APPDATA"), QString::fromStdString((local.Path() / "common").string())},
            {QStringLiteral("VARSK_DOCUMENTS"), QString::fromStdString((local.Path() / "documents").string())},
        };
        classroom.Clear();
        QElapsedTimer clock;
        clock.start();
        const HostRun run = Host({QStringLiteral("--server"), QString::number(classroom.Port()), QStringLiteral("--ftp"),
                                  QString::number(ftp.Port()), QStringLiteral("--web-root"),
                                  QString::fromWCharArray(demo::kSiteWebRoot), QStringLiteral("--member"),
                                  QStringLiteral("HANBIT-S14"), QStringLiteral("--board"), QStringLiteral("--answer"),
                                  QStringLiteral("1=3"), QStringLiteral("--submit")},
                                 env);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.out) << qPrintable(run.err);
        EXPECT_TRUE((run.out + run.err).contains(c.says)) << qPrintable(run.out) << qPrintable(run.err);
        EXPECT_FALSE(run.out.contains(QStringLiteral("정상적으로 저장되었습니다"))) << qPrintable(run.out);
        EXPECT_EQ(classroom.Count("623"), 0);
        EXPECT_LT(clock.elapsed(), 25000) << "the host waits on nothing";
        EXPECT_TRUE(Select(L"select id from estimate_member_result where estimateid=31 and userid='HANBIT-S14'", 1)
                        .empty());
    }
}
