// Every statement of the gate, letter for letter, with plain and with hostile values.
#include <gtest/gtest.h>

#include "net/portreeve/Statements.h"
#include "net/sitesql/SiteSql.h"
#include "common/SqlText.h"

using namespace portreeve;

namespace {

struct Golden {
    const char* name;
    Statement built;
    const wchar_t* expected;
};

}  // namespace

TEST(Statements, GoldenTable)
{
    const Golden table[] = {
        {"user info", UserInfoStatement(L"HANBIT-S01", L"pw"),
         L"SELECT school, grade, class, istutor, contry, category, name, num, identification FROM user WHERE "
         L"identification='HANBIT-S01' AND password='pw'"},
        {"user info, injection", UserInfoStatement(L"x' OR '1'='1", L"x' OR '1'='1"),
         L"SELECT school, grade, class, istutor, contry, category, name, num, identification FROM user WHERE "
         L"identification='x'' OR ''1''=''1' AND password='x'' OR ''1''=''1'"},
        {"tutor list", TutorListStatement(L"hanbit"),
         L"SELECT school, grade, class, istutor, contry, category, name, num, identification FROM user WHERE "
         L"school='hanbit' AND istutor=1"},
        {"student list", StudentListStatement(L"한빛"),
         L"SELECT school, grade, class, istutor, contry, category, name, num, identification FROM user WHERE "
         L"school='한빛' AND istutor=0 ORDER BY grade, class"},
        {"QV user list, no filter", QVUserListStatement(L""), L"select email, name from qv_user"},
        {"QV user list, filter", QVUserListStatement(L"ab"),
         L"select email, name from qv_user where name like '%ab%'"},
        {"QV user list, backslash", QVUserListStatement(L"a\\"),
         L"select email, name from qv_user where name like '%a\\\\%'"},
        {"QV member", QVMemberStatement(L"minjun@hanbit.example"),
         L"select email, name, status, sequence from qv_user where email='minjun@hanbit.example'"},
        {"QV member with password", QVMemberWithPasswordStatement(L"a@b", L"it's"),
         L"select email, name, status, sequence from qv_user where email='a@b' and pass='it''s'"},
        {"QV admin", QVAdminStatement(L"chief@hanbit.example"),
         L"select admin_idx, admin_name from qv_admin where admin_id='chief@hanbit.example'"},
        {"QV teacher list", QVRTeacherListStatement(L"m@x"),
         L"select \towner_email as Teacher_ID, (select u.name from qv_user u where u.email = owner_email) as "
         L"Teacher_NAME from qv_room where room in ( select g.room from ((select room from qv_lesson_signup where "
         L"email = 'm@x') union (select room from qv_video_signup where email = 'm@x')) g) and email = owner_email"},
        {"question info", QuestionInfoStatement(5001),
         L"select sequence, room, title, cont_text, cont_image, cont_video, created_id, created_name, created_date, "
         L"subject, type from qv_tovala_question where sequence=5001"},
        {"question info, negative", QuestionInfoStatement(-7),
         L"select sequence, room, title, cont_text, cont_image, cont_video, created_id, created_name, created_date, "
         L"subject, type from qv_tovala_question where sequence=-7"},
        {"add question answer", AddQuestionAnswerStatement(L"/v/a b.mp4", L"kim", L"O'Neil", 5001, L"R-1"),
         L"insert into qv_tovala_answer(video_path,regid,regname,regdate,ques_seq,room) values ('/v/a b.mp4','kim',"
         L"'O''Neil',(SELECT DATE_FORMAT(NOW(),'%Y%m%d%H%i%s')),5001,'R-1')"},
        {"add question answer, percent values", AddQuestionAnswerStatement(L"%s", L"%d", L"%%", 1, L"%n"),
         L"insert into qv_tovala_answer(video_path,regid,regname,regdate,ques_seq,room) values ('%s','%d','%%',"
         L"(SELECT DATE_FORMAT(NOW(),'%Y%m%d%H%i%s')),1,'%n')"},
        {"site question info", SiteQuestionInfoStatement(301),
         L"select id,title,conttext,contimage,level,academyid,categoryid,userid,username,createat from questions "
         L"where id=301"},
        {"category list", QuestionCategoryListStatement(),
         L"select id,name,depth,parent,gubun,sort from student_side_menu"},
        {"add site answer", AddSiteAnswerInfoStatement(301, 12, L"답: 12", L"/a/2.png", L"t01", L"김선영"),
         L"insert into answers (questionsId, academyId, conttext, contImage, contimage2, contImage3, tutorId, "
         L"tutorName, createat) values(301,12,'답: 12','','/a/2.png','','t01','김선영',now())"},
        {"add self lecture", AddSiteSelfLectureInfoStatement(12, 21, L"도형", L"http://v/1", L"u1", L"이민준"),
         L"insert into self_lecture (subject,videourl,userid,username,academyid,categoryid,eval,createat) values "
         L"('도형','http://v/1','u1','이민준',12,21,'',now())"},
        {"add question", AddQuestionInfoStatement(L"T", L"C\\n", L"I", L"text", 12, 21, L"u1", L"N"),
         L"insert into questions (title, conttext, contimage, type, academyid, categoryid, userid, username, "
         L"createat) values('T','C\\\\n','I','text',12,21,'u1','N',now())"},
    };
    for (const Golden& row : table) {
        ASSERT_TRUE(row.built.has_value()) << row.name;
        EXPECT_EQ(*row.built, row.expected) << row.name;
    }
}

TEST(Statements, EscapeKeepsEveryValueInsideItsLiteral)
{
    const struct {
        const wchar_t* value;
        const wchar_t* escaped;
    } table[] = {
        {L"", L""},
        {L"plain", L"plain"},
        {L"O'Neil", L"O''Neil"},
        {L"''", L"''''"},
        {L"\\", L"\\\\"},
        {L"\\'", L"\\\\''"},
        {L"x' OR '1'='1", L"x'' OR ''1''=''1"},
        {L"한'글", L"한''글"},
    };
    for (const auto& row : table)
        EXPECT_EQ(SqlEscape(row.value), row.escaped) << row.value;
}

TEST(Statements, TooLongStatementIsRefusedNotCut)
{
    EXPECT_TRUE(TutorListStatement(std::wstring(3900, L'a')).has_value());
    EXPECT_FALSE(TutorListStatement(std::wstring(4000, L'a')).has_value());
    // Escaping doubles apostrophes, and the doubled length is what counts.
    EXPECT_FALSE(TutorListStatement(std::wstring(2000, L'\'')).has_value());
}

TEST(Statements, RequestTexts)
{
    EXPECT_EQ(DatabaseQueryRequest(L"select 1", 2, L"VELQUOR"), L"select 1\x01" L"2\x01" L"3\x01VELQUOR\x02");
    EXPECT_EQ(DatabaseQueryRequest(L"s", 11, L""), L"s\x01" L"11\x01" L"3\x01\x02");
    EXPECT_EQ(UserTableQueryRequest(L"SELECT x"), L"SELECT x\x01" L"9\x01" L"5\x02");
    EXPECT_EQ(ExecuteRequest(L"insert y"), L"insert y\x02");
    EXPECT_EQ(SiteQueryRequest(L"demo-academy", L"select 1", 10), L"demo-academy\x01select 1\x01" L"10\x02");
    EXPECT_EQ(SiteExecuteRequest(L"k", L"insert z"), L"k\x01insert z\x02");
    // The statement is carried as text: format characters in it stay as they are.
    EXPECT_EQ(ExecuteRequest(L"%s%d%n"), L"%s%d%n\x02");
    // A request that cannot fit into one packet with its terminator is refused.
    EXPECT_TRUE(ExecuteRequest(std::wstring(38398, L'a')).size() == 38399);
    EXPECT_TRUE(ExecuteRequest(std::wstring(38399, L'a')).empty());
    EXPECT_TRUE(SiteQueryRequest(L"k", std::wstring(38400, L'a'), 1).empty());
}
