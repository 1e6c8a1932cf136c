// Every export of the gate against the classroom test server and its demo data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "net/portreeve/Portreeve.h"
#include "net/portreeve/Statements.h"
#include "common/PktParser.h"
#include "net/sitesql/SiteSql.h"
#include "testing/ClassroomServer.h"
#include "testing/ShortSessionPauses.h"

namespace {

constexpr const wchar_t* kSite = L"demo-academy";

struct Buffer {
    std::vector<wchar_t> chars = std::vector<wchar_t>(PKT_TEXT_LEN, L'#');
    wchar_t* data() { return chars.data(); }
    std::wstring Text() const { return std::wstring(chars.data()); }
    bool Untouched() const { return chars[0] == L'#'; }
};

class PortreeveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Clear();
        Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"PRODUCT");
        Portreeve_SetSiteServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"VELQUOR");
    }

    // Reads rows straight from a database over a session of its own.
    std::wstring MainRows(const std::wstring& sql, int columns)
    {
        Session session(server.Port());
        WORD command = 0;
        WORD sub = 0;
        int chars = 0;
        Buffer reply;
        const std::wstring request = portreeve::DatabaseQueryRequest(sql, columns, L"VELQUOR");
        const int ok = QUOServer_SendPacket(CMD_SQL_QUERY, 1, request.c_str(), 0, command, sub, reply.data(), chars, 1,
                                            5000);
        EXPECT_TRUE(ok && sub == CMD_SUB_SUCCESS) << "main query failed";
        return reply.Text();
    }
    std::wstring SiteRows(const std::wstring& sql, int columns)
    {
        Session session(server.Port());
        Buffer reply;
        EXPECT_TRUE(QuerySiteSql(kSite, sql.c_str(), columns, reply.data())) << "site query failed";
        return reply.Text();
    }

    struct Session {
        explicit Session(unsigned port) { EXPECT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", port), 1); }
        ~Session() { Hallgate_DisconnectFromServer(); }
    };

    ClassroomServer& server = ClassroomServer::Shared();
};

const std::wstring kMinjun = L"hanbit\x01" L"2\x01" L"1\x01" L"0\x01KR\x01middle\x01이민준\x01" L"3\x01HANBIT-S01\x02";

}  // namespace

TEST_F(PortreeveTest, UserTableQueries)
{
    Buffer out;
    ASSERT_EQ(Portreeve_GetUserInfo(L"HANBIT-S01", L"student-pass", out.data(), PKT_TEXT_LEN), 1);
    EXPECT_EQ(out.Text(), kMinjun);
    EXPECT_EQ(server.Last("620"),
              "SELECT school, grade, class, istutor, contry, category, name, num, identification FROM user WHERE "
              "identification='HANBIT-S01' AND password='student-pass'\x01" "9\x01" "5\x02");

    Buffer tutors;
    ASSERT_EQ(Portreeve_GetTutorList(L"hanbit", tutors.data(), PKT_TEXT_LEN), 1);
    EXPECT_EQ(tutors.Text(), L"hanbit\x01" L"0\x01" L"0\x01" L"1\x01KR\x01math\x01김선영\x01" L"1\x01HANBIT-T01\x02"
                             L"hanbit\x01" L"0\x01" L"0\x01" L"1\x01KR\x01" L"english\x01Grace Park\x01" L"2\x01HANBIT-T02\x02");

    Buffer students;
    ASSERT_EQ(Portreeve_GetStudentList(L"hanbit", 7, 9, students.data(), PKT_TEXT_LEN), 1);
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(students.data(), PKT_TEXT_LEN);
    ASSERT_EQ(fields.m_tokens.size(), 4u * 9u);
    EXPECT_STREQ(fields.GetAt(6), L"최지호");      // grade 1, class 2
    EXPECT_STREQ(fields.GetAt(9 + 6), L"박서연");  // grade 1, class 3
    EXPECT_STREQ(fields.GetAt(27 + 1), L"2");

    // A buffer too small for the whole reply gets the rows that fit, never half a
    // row, and the call says the reply was cut.
    Buffer small;
    const int firstRow = static_cast<int>(std::wstring(L"hanbit\x01" L"0\x01" L"0\x01" L"1\x01KR\x01math\x01김선영\x01"
                                                       L"1\x01HANBIT-T01\x02").size());
    ASSERT_EQ(Portreeve_GetTutorList(L"hanbit", small.data(), firstRow + 5), 0);
    EXPECT_EQ(static_cast<int>(small.Text().size()), firstRow);
    // Not even one row fits: 0, never taken for a reply with no rows.
    Buffer tiny;
    EXPECT_EQ(Portreeve_GetTutorList(L"hanbit", tiny.data(), 5), 0);
    EXPECT_EQ(tiny.Text(), L"");
    Buffer none;
    EXPECT_EQ(Portreeve_GetTutorList(L"no-such-school", none.data(), 5), 1);
    EXPECT_EQ(none.Text(), L"");
}

TEST_F(PortreeveTest, ValuesAreEscapedNotInjected)
{
    // The classic injection finds nothing instead of every user.
    Buffer out;
    ASSERT_EQ(Portreeve_GetUserInfo(L"x' OR '1'='1", L"x' OR '1'='1", out.data(), PKT_TEXT_LEN), 1);
    EXPECT_EQ(out.Text(), L"");
    Buffer none;
    EXPECT_EQ(Portreeve_GetQVUserInfo(L"x' OR '1'='1", L"x' OR '1'='1", none.data(), 1), 0);
    EXPECT_TRUE(none.Untouched());

    // A name with an apostrophe is found as typed.
    Buffer oneil;
    ASSERT_EQ(Portreeve_GetUserInfo(L"HANBIT-S04", L"student-pass", oneil.data(), PKT_TEXT_LEN), 1);
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(oneil.data(), PKT_TEXT_LEN);
    ASSERT_EQ(fields.m_tokens.size(), 9u);
    EXPECT_STREQ(fields.GetAt(6), L"O'Neil Dana");
}

TEST_F(PortreeveTest, QVUserList)
{
    Buffer all;
    ASSERT_EQ(Portreeve_GetQVUserList(L"", all.data()), 1);
    EXPECT_EQ(server.Last("620"), "select email, name from qv_user\x01" "2\x01" "3\x01VELQUOR\x02");
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(all.data(), PKT_TEXT_LEN);
    EXPECT_EQ(fields.m_tokens.size(), 12u);

    Buffer park;
    ASSERT_EQ(Portreeve_GetQVUserList(L"Park", park.data()), 1);
    EXPECT_EQ(park.Text(), L"teacher.park@hanbit.example\x01Grace Park\x02");
    EXPECT_EQ(server.Last("620"),
              "select email, name from qv_user where name like '%Park%'\x01" "2\x01" "3\x01VELQUOR\x02");
}

TEST_F(PortreeveTest, QVUserInfo)
{
    const struct {
        const char* name;
        const wchar_t* email;
        const wchar_t* password;
        int checkPassword;
        int result;
        const wchar_t* record;
    } table[] = {
        {"member", L"minjun@hanbit.example", L"ignored", 0, 1,
         L"minjun@hanbit.example\x01이민준\x01" L"1\x01" L"103\x01-1\x02"},
        {"member, right password", L"minjun@hanbit.example", L"minjun-pass", 1, 1,
         L"minjun@hanbit.example\x01이민준\x01" L"1\x01" L"103\x01-1\x02"},
        {"member, wrong password", L"minjun@hanbit.example", L"nope", 1, 0, nullptr},
        {"status 3 with administrator row", L"chief@hanbit.example", L"", 0, 1,
         L"chief@hanbit.example\x01윤교장\x01" L"3\x01" L"105\x01" L"7\x02"},
        {"status 3 without administrator row", L"orphan.admin@hanbit.example", L"", 0, 0, nullptr},
        {"administrator only", L"office@hanbit.example", L"", 0, 1,
         L"office@hanbit.example\x01행정실\x01" L"1\x01" L"9\x01" L"9\x02"},
        {"nobody", L"nobody@hanbit.example", L"", 0, 0, nullptr},
    };
    for (const auto& row : table) {
        Buffer out;
        EXPECT_EQ(Portreeve_GetQVUserInfo(row.email, row.password, out.data(), row.checkPassword), row.result)
            << row.name;
        if (row.record)
            EXPECT_EQ(out.Text(), row.record) << row.name;
        else
            EXPECT_TRUE(out.Untouched()) << row.name;
    }

    Buffer plain;
    ASSERT_EQ(Portreeve_GetQVUserInfo(L"seoyeon@hanbit.example", plain.data()), 1);
    EXPECT_EQ(plain.Text(), L"seoyeon@hanbit.example\x01박서연\x01" L"1\x01" L"104\x02");
}

TEST_F(PortreeveTest, TeacherListAndQuestion)
{
    Buffer teachers;
    ASSERT_EQ(Portreeve_GetQVRTeacherList(L"minjun@hanbit.example", teachers.data()), 1);
    EXPECT_EQ(teachers.Text(),
              L"teacher.kim@hanbit.example\x01김선영\x02teacher.park@hanbit.example\x01Grace Park\x02");

    Buffer question;
    ASSERT_EQ(Portreeve_GetQuestionInfo(5001, question.data()), 1);
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(question.data(), PKT_TEXT_LEN);
    ASSERT_EQ(fields.m_tokens.size(), 11u);
    EXPECT_STREQ(fields.GetAt(2), L"이차방정식 풀이");
    EXPECT_STREQ(fields.GetAt(10), L"t");
}

TEST_F(PortreeveTest, ServerTime)
{
    const struct {
        const char* name;
        const char* reply;  // null: the server's own clock
        int result;
    } table[] = {
        {"six fields", "2023\x01" "5\x01" "6\x01" "7\x01" "8\x01" "9\x02", 1},
        {"five fields", "2023\x01" "5\x01" "6\x01" "7\x01" "8\x02", 0},
        {"month out of range", "2023\x01" "65531\x01" "6\x01" "7\x01" "8\x01" "9\x02", 0},
        {"negative month", "2023\x01" "-5\x01" "6\x01" "7\x01" "8\x01" "9\x02", 0},
        {"hour 25", "2023\x01" "5\x01" "6\x01" "25\x01" "8\x01" "9\x02", 0},
        {"30 February", "2023\x01" "2\x01" "30\x01" "7\x01" "8\x01" "9\x02", 0},
        {"29 February of a leap year", "2024\x01" "2\x01" "29\x01" "7\x01" "8\x01" "9\x02", 1},
        {"second 60", "2023\x01" "5\x01" "6\x01" "7\x01" "8\x01" "60\x02", 0},
        {"server clock", nullptr, 1},
    };
    for (const auto& row : table) {
        server.Clear();
        if (row.reply)
            server.Reply("177", 2, row.reply);
        SYSTEMTIME time{};
        time.wMilliseconds = 777;
        EXPECT_EQ(Portreeve_GetServerTime(time), row.result) << row.name;
        SYSTEMTIME local{};
        GetLocalTime(&local);
        if (row.reply && row.result && std::string(row.name).rfind("29", 0) == 0) {
            EXPECT_EQ(time.wMonth, 2);
            EXPECT_EQ(time.wDay, 29);
        } else if (row.reply && row.result) {
            EXPECT_EQ(time.wYear, 2023) << row.name;
            EXPECT_EQ(time.wMonth, 5);
            EXPECT_EQ(time.wDay, 6);
            EXPECT_EQ(time.wHour, 7);
            EXPECT_EQ(time.wMinute, 8);
            EXPECT_EQ(time.wSecond, 9);
            EXPECT_EQ(time.wMilliseconds, 777) << "members not in the reply stay as they were";
        } else {
            EXPECT_EQ(time.wYear, local.wYear) << row.name;
            EXPECT_EQ(time.wDay, local.wDay) << row.name;
        }
    }
    // No server at all: the local time and 0.
    Portreeve_SetServerInfo(L"127.0.0.1", 1, L"PRODUCT");
    SYSTEMTIME time{};
    EXPECT_EQ(Portreeve_GetServerTime(time), 0);
    EXPECT_GE(time.wYear, 2024);
}

TEST_F(PortreeveTest, AddQuestionAnswerStoresValuesAsTyped)
{
    const wchar_t* path = L"C:\\videos\\it's \"mine\".mp4";
    ASSERT_EQ(Portreeve_AddQuestionAnswer(path, L"kim", L"O'Neil", 5002, L"R-ENG-1"), 1);
    const std::string sent = server.Last("621");
    EXPECT_NE(sent.find("(SELECT DATE_FORMAT(NOW(),'%Y%m%d%H%i%s')),5002,'R-ENG-1')\x02"), std::string::npos);

    const std::wstring rows = MainRows(L"select video_path, regname, regdate from qv_tovala_answer where ques_seq=5002", 3);
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(rows.c_str(), static_cast<int>(rows.size()));
    ASSERT_EQ(fields.m_tokens.size(), 3u);
    EXPECT_STREQ(fields.GetAt(0), path);
    EXPECT_STREQ(fields.GetAt(1), L"O'Neil");
    EXPECT_EQ(std::wstring(fields.GetAt(2)).size(), 14u);
    EXPECT_EQ(std::wstring(fields.GetAt(2)).find_first_not_of(L"0123456789"), std::wstring::npos);
}

TEST_F(PortreeveTest, SiteQueries)
{
    Buffer question;
    ASSERT_EQ(Portreeve_GetSiteQuestionInfo(kSite, 301, question.data()), 1);
    EXPECT_EQ(question.Text(), L"301\x01삼각형의 넓이\x01밑변 6, 높이 4인 삼각형의 넓이는?\x01/site/q301.png\x01" L"1\x01"
                               L"12\x01" L"21\x01minjun\x01이민준\x01" L"2024-03-11 09:30:00\x02");
    EXPECT_EQ(server.Last("622"), "demo-academy\x01select id,title,conttext,contimage,level,academyid,categoryid,"
                                  "userid,username,createat from questions where id=301\x01" "10\x02");

    Buffer categories;
    ASSERT_EQ(Portreeve_GetQuestionCategoryList(kSite, categories.data()), 1);
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(categories.data(), PKT_TEXT_LEN);
    EXPECT_EQ(fields.m_tokens.size(), 5u * 6u);
    EXPECT_STREQ(fields.GetAt(7), L"도형");

    // A server error reply fails and leaves the buffer alone.
    Buffer refused;
    EXPECT_EQ(Portreeve_GetSiteQuestionInfo(L"no-such-site", 301, refused.data()), 0);
    EXPECT_TRUE(refused.Untouched());
}

TEST_F(PortreeveTest, SiteStatementsStoreValuesAsTyped)
{
    const wchar_t* title = L"It's O'Brien's \\ \"test\"'); delete from questions; --";
    ASSERT_EQ(Portreeve_AddQuestionInfo(kSite, title, L"본문 '인용'", L"/img/a.png", L"text", 12, 22, L"u-77",
                                        L"한유진"),
              1);
    EXPECT_EQ(SiteRows(L"select title, conttext, categoryid from questions where userid='u-77'", 3),
              std::wstring(title) + L"\x01본문 '인용'\x01" L"22\x02");
    EXPECT_EQ(SiteRows(L"select count(*) from questions", 1), L"3\x02");

    ASSERT_EQ(Portreeve_AddSiteAnswerInfo(kSite, 301, 12, L"넓이는 12", L"/img/ans'2.png", L"t-1", L"김선영"), 1);
    EXPECT_EQ(SiteRows(L"select questionsId, academyId, conttext, contImage, contimage2, contImage3, tutorId, tutorName "
                       L"from answers where tutorId='t-1'",
                       8),
              L"301\x01" L"12\x01넓이는 12\x01\x01/img/ans'2.png\x01\x01t-1\x01김선영\x02");

    ASSERT_EQ(Portreeve_AddSiteSelfLectureInfo(kSite, 12, 21, L"도형 복습", L"http://v/1?a=1&b='2'", L"u-9", L"이민준"),
              1);
    EXPECT_EQ(SiteRows(L"select subject, videourl, academyid, categoryid, eval from self_lecture where userid='u-9'", 5),
              L"도형 복습\x01http://v/1?a=1&b='2'\x01" L"12\x01" L"21\x01\x02");
}

TEST_F(PortreeveTest, Settings)
{
    // The later setter's database name serves both servers.
    Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"FIRST");
    Portreeve_SetSiteServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"SECOND");
    Buffer out;
    ASSERT_EQ(Portreeve_GetQuestionInfo(9999, out.data()), 1);
    EXPECT_EQ(out.Text(), L"");
    const std::string sent = server.Last("620");
    EXPECT_EQ(sent.substr(sent.size() - 10), "\x01" "3\x01SECOND\x02");

    // A site query before the site server is set tries an empty host and fails.
    Portreeve_SetSiteServerInfo(L"", 0, L"VELQUOR");
    Buffer site;
    EXPECT_EQ(Portreeve_GetQuestionCategoryList(kSite, site.data()), 0);
    EXPECT_TRUE(site.Untouched());

    // A failed reply leaves the buffer untouched.
    server.Reply("620", 3, "");
    Buffer failed;
    EXPECT_EQ(Portreeve_GetQVUserList(L"", failed.data()), 0);
    EXPECT_TRUE(failed.Untouched());
}
