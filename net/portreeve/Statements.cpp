#include "net/portreeve/Statements.h"

#include "common/PktParser.h"
#include "common/SqlText.h"
#include "platform/Format.h"

namespace portreeve {
namespace {

std::wstring Fitting(std::wstring request)
{
    if (request.size() >= static_cast<std::size_t>(PKT_TEXT_LEN))
        return {};
    return request;
}

}  // namespace

Statement UserInfoStatement(std::wstring_view identification, std::wstring_view password)
{
    return CheckedStatement(platform::FormatW(L"SELECT school, grade, class, istutor, contry, category, name, num, "
                                     L"identification FROM user WHERE identification='%s' AND password='%s'",
                                     SqlQuoted(identification).c_str(), SqlQuoted(password).c_str()));
}

Statement TutorListStatement(std::wstring_view school)
{
    return CheckedStatement(platform::FormatW(L"SELECT school, grade, class, istutor, contry, category, name, num, "
                                     L"identification FROM user WHERE school='%s' AND istutor=1",
                                     SqlQuoted(school).c_str()));
}

Statement StudentListStatement(std::wstring_view school)
{
    return CheckedStatement(platform::FormatW(L"SELECT school, grade, class, istutor, contry, category, name, num, "
                                     L"identification FROM user WHERE school='%s' AND istutor=0 ORDER BY grade, class",
                                     SqlQuoted(school).c_str()));
}

Statement QVUserListStatement(std::wstring_view nameFilter)
{
    if (nameFilter.empty())
        return CheckedStatement(L"select email, name from qv_user");
    return CheckedStatement(platform::FormatW(L"select email, name from qv_user where name like '%%%s%%'",
                                     SqlQuoted(nameFilter).c_str()));
}

Statement QVMemberStatement(std::wstring_view email)
{
    return CheckedStatement(platform::FormatW(L"select email, name, status, sequence from qv_user where email='%s'",
                                     SqlQuoted(email).c_str()));
}

Statement QVMemberWithPasswordStatement(std::wstring_view email, std::wstring_view password)
{
    return CheckedStatement(platform::FormatW(L"select email, name, status, sequence from qv_user where email='%s' and pass='%s'",
                                     SqlQuoted(email).c_str(), SqlQuoted(password).c_str()));
}

Statement QVAdminStatement(std::wstring_view email)
{
    return CheckedStatement(platform::FormatW(L"select admin_idx, admin_name from qv_admin where admin_id='%s'",
                                     SqlQuoted(email).c_str()));
}

Statement QVRTeacherListStatement(std::wstring_view email)
{
    const SqlQuoted quoted(email);
    return CheckedStatement(platform::FormatW(
        L"select \towner_email as Teacher_ID, (select u.name from qv_user u where u.email = owner_email) as "
        L"Teacher_NAME from qv_room where room in ( select g.room from ((select room from qv_lesson_signup where "
        L"email = '%s') union (select room from qv_video_signup where email = '%s')) g) and email = owner_email",
        quoted.c_str(), quoted.c_str()));
}

Statement QuestionInfoStatement(int sequence)
{
    return CheckedStatement(platform::FormatW(L"select sequence, room, title, cont_text, cont_image, cont_video, created_id, "
                                     L"created_name, created_date, subject, type from qv_tovala_question where "
                                     L"sequence=%d",
                                     sequence));
}

Statement AddQuestionAnswerStatement(std::wstring_view videoPath, std::wstring_view regId, std::wstring_view regName,
                                     int questionSequence, std::wstring_view room)
{
    // The DATE_FORMAT pattern is an argument, so it reaches the server as it stands.
    return CheckedStatement(platform::FormatW(L"insert into qv_tovala_answer(video_path,regid,regname,regdate,ques_seq,room) "
                                     L"values ('%s','%s','%s',(SELECT DATE_FORMAT(NOW(),'%s')),%d,'%s')",
                                     SqlQuoted(videoPath).c_str(), SqlQuoted(regId).c_str(), SqlQuoted(regName).c_str(),
                                     L"%Y%m%d%H%i%s", questionSequence, SqlQuoted(room).c_str()));
}

Statement SiteQuestionInfoStatement(int id)
{
    return CheckedStatement(platform::FormatW(
        L"select id,title,conttext,contimage,level,academyid,categoryid,userid,username,createat from questions where "
        L"id=%d",
        id));
}

Statement QuestionCategoryListStatement()
{
    return CheckedStatement(L"select id,name,depth,parent,gubun,sort from student_side_menu");
}

Statement AddSiteAnswerInfoStatement(int questionsId, int academyId, std::wstring_view text,
                                     std::wstring_view secondImage, std::wstring_view tutorId,
                                     std::wstring_view tutorName)
{
    return CheckedStatement(platform::FormatW(
        L"insert into answers (questionsId, academyId, conttext, contImage, contimage2, contImage3, tutorId, "
        L"tutorName, createat) values(%d,%d,'%s','%s','%s','%s','%s','%s',now())",
        questionsId, academyId, SqlQuoted(text).c_str(), L"", SqlQuoted(secondImage).c_str(), L"", SqlQuoted(tutorId).c_str(),
        SqlQuoted(tutorName).c_str()));
}

Statement AddSiteSelfLectureInfoStatement(int academyId, int categoryId, std::wstring_view subject,
                                          std::wstring_view videoUrl, std::wstring_view userId,
                                          std::wstring_view userName)
{
    return CheckedStatement(platform::FormatW(
        L"insert into self_lecture (subject,videourl,userid,username,academyid,categoryid,eval,createat) values "
        L"('%s','%s','%s','%s',%d,%d,'%s',now())",
        SqlQuoted(subject).c_str(), SqlQuoted(videoUrl).c_str(), SqlQuoted(userId).c_str(), SqlQuoted(userName).c_str(),
        academyId, categoryId, L""));
}

Statement AddQuestionInfoStatement(std::wstring_view title, std::wstring_view text, std::wstring_view image,
                                   std::wstring_view type, int academyId, int categoryId, std::wstring_view userId,
                                   std::wstring_view userName)
{
    return CheckedStatement(platform::FormatW(
        L"insert into questions (title, conttext, contimage, type, academyid, categoryid, userid, username, "
        L"createat) values('%s','%s','%s','%s',%d,%d,'%s','%s',now())",
        SqlQuoted(title).c_str(), SqlQuoted(text).c_str(), SqlQuoted(image).c_str(), SqlQuoted(type).c_str(), academyId,
        categoryId, SqlQuoted(userId).c_str(), SqlQuoted(userName).c_str()));
}

std::wstring DatabaseQueryRequest(std::wstring_view statement, int columns, std::wstring_view database)
{
    std::wstring request(statement);
    request += PKT_FIELD_SEP + std::to_wstring(columns) + PKT_FIELD_SEP + L"3" + PKT_FIELD_SEP;
    request.append(database).append(1, PKT_RECORD_SEP);
    return Fitting(std::move(request));
}

std::wstring UserTableQueryRequest(std::wstring_view statement)
{
    std::wstring request(statement);
    request += PKT_FIELD_SEP + std::wstring(L"9") + PKT_FIELD_SEP + L"5" + PKT_RECORD_SEP;
    return Fitting(std::move(request));
}

std::wstring ExecuteRequest(std::wstring_view statement)
{
    std::wstring request(statement);
    request += PKT_RECORD_SEP;
    return Fitting(std::move(request));
}

}  // namespace portreeve
