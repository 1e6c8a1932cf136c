// A whole test through markscanhost, as the main program runs it: a student loads the
// site test 31 from the classroom test server, the board beside the sheet holds the
// exam page (a web page it captured), the student answers and submits, the board
// saves the page, the page goes to the FTP test server and the answers into the
// database; then a teacher grades the essay of that attempt.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/PktParser.h"
#include "markscan/tests/DemoEstimates.h"
#include "net/hallgate/Hallgate.h"
#include "net/sitesql/SiteSql.h"
#include "platform/TextCodec.h"
#include "testing/ClassroomServer.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"
#include "tools/markscanhost/tests/HostRun.h"

namespace fs = std::filesystem;

namespace {

// A web server for the exam page: Python's own, which names HTML pages as such.
class PageServer {
public:
    explicit PageServer(const fs::path& root)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("--directory"), QString::fromStdString(root.string())});
        m_process.start();
        // "Serving HTTP on 127.0.0.1 port N (...)"
        const QRegularExpression pattern(QStringLiteral("port (\\d+)"));
        QByteArray out;
        while (m_port == 0 && m_process.waitForReadyRead(15000)) {
            out += m_process.readAllStandardOutput();
            const auto match = pattern.match(QString::fromUtf8(out));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
    }
    ~PageServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int Port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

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

}  // namespace

TEST(MarkscanHostEndToEnd, StudentSubmitsWithTheBoardsPagesThenTeacherGradesTheEssay)
{
    ClassroomServer& classroom = ClassroomServer::Shared();
    FtpServer ftp(demo::FtpOptions());
    ASSERT_TRUE(ftp.Running()) << ftp.Error();
    TestFolder site;
    TestFolder::Write(site.Path() / "exam.html",
                      "<html><head><title>Exam page 1</title></head><body style=\"margin:0\">"
                      "<div style=\"width:900px;height:700px;background:#e02020\"></div></body></html>");
    PageServer pages(site.Path());
    ASSERT_GT(pages.Port(), 0);
    TestFolder local;
    const std::vector<std::pair<QString, QString>> env = {
        {QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1")},
        {QStringLiteral("VARSK_LOCAL_APPDATA"), QString::fromStdString((local.Path() / "local").string())},
        {QStringLiteral("VARSK_COMMON_APPDATA"), QString::fromStdString((local.Path() / "common").string())},
        {QStringLiteral("VARSK_DOCUMENTS"), QString::fromStdString((local.Path() / "documents").string())},
    };
    const QStringList common = {QStringLiteral("--server"), QString::number(classroom.Port()),
                                QStringLiteral("--ftp"), QString::number(ftp.Port()),
                                QStringLiteral("--web-root"), QString::fromWCharArray(demo::kSiteWebRoot),
                                QStringLiteral("--member"), QStringLiteral("hanbit_s08"),
                                QStringLiteral("--name"), QStringLiteral("박지우"),
                                QStringLiteral("--submit")};

    // The student: choice 3 (right), choices 1 and 4 (wrong), "12" (right), "x+1" (right).
    const HostRun student =
        Host(common + QStringList{"--page", QStringLiteral("http://127.0.0.1:%1/exam.html").arg(pages.Port()),
                                  "--answer", "1=3", "--answer", "2=1,4", "--answer", "3=12", "--answer", "4=x+1"},
             env);
    ASSERT_EQ(student.exitCode, 0) << qPrintable(student.out) << qPrintable(student.err);
    EXPECT_TRUE(student.out.contains(QStringLiteral("box: 답안을 제출하시겠습니까?"))) << qPrintable(student.out);
    EXPECT_TRUE(student.out.contains(QStringLiteral("save 1\n")));
    EXPECT_TRUE(student.out.contains(QStringLiteral("box: 정상적으로 저장되었습니다.\nsubmit 1\n"))) << qPrintable(student.out);

    const std::wstring member = L"userid='hanbit_s08'";
    EXPECT_EQ(Select(L"select estimatedetailid,answertext,result,task from estimate_member_result where estimateid=31 "
                     L"and " + member + L" order by id",
                     4),
              (Rows{{L"1", L"3", L"Y", L"1"},
                    {L"2", L"1,4", L"N", L"1"},
                    {L"3", L"12", L"Y", L"1"},
                    {L"4", L"x+1", L"Y", L"1"},
                    {L"5", L"", L"N", L"1"}}));
    // The board's list holds a whiteboard page (row 0, never saved) and the captured page
    // (row 1): one page file, "<member>_<estimate>_<task>_002.jpg".
    const std::string folder = "home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/hanbit_s08/estimateid_31";
    const std::string file = folder + "/hanbit_s08_31_1_002.jpg";
    EXPECT_EQ(Select(L"select estimateimage,task from estimate_image where estimateid=31 and " + member, 2),
              (Rows{{platform::FromUtf8("/" + file), L"1"}}));
    ASSERT_TRUE(fs::is_regular_file(ftp.Root() / file));
    EXPECT_EQ(std::distance(fs::directory_iterator(ftp.Root() / folder), fs::directory_iterator()), 1);
    // The uploaded file is the saved exam page: the page's red block.
    QImage page;
    ASSERT_TRUE(page.load(QString::fromStdString((ftp.Root() / file).string()), "JPEG"));
    if (const char* artifacts = std::getenv("SUITE_ARTIFACT_DIR"))
        page.save(QString::fromLocal8Bit(artifacts) + QStringLiteral("/markscan_submitted_page.png"));
    const QColor inside = page.pixelColor(100, 100);
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 70);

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
