// The user readers: reply tables, then the loaders against the classroom test server
// and its demo school "hanbit" (4 students, 2 tutors).
#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "common/filetransfer/ServerFolderNames.h"
#include "inkvale/shell/QVTeacherMngr.h"
#include "inkvale/shell/SchoolUser.h"
#include "net/portreeve/Portreeve.h"
#include "testing/ClassroomServer.h"
#include "testing/ShortSessionPauses.h"

namespace {

// One user record of a reply, with the given number of its nine columns.
std::wstring Record(int columns, const std::wstring& name = L"Kim", const std::wstring& id = L"S01",
                    const std::wstring& grade = L"3", const std::wstring& classNum = L"2")
{
    const std::wstring fields[] = {L"A", grade, classNum, L"0", L"K", L"1", name, L"17", id};
    std::wstring record;
    for (int i = 0; i < columns; ++i)
        record += fields[i] + (i + 1 < columns ? L"\x01" : L"\x02");
    return record;
}

std::vector<std::wstring> Names(const SchoolUserList& list)
{
    std::vector<std::wstring> names;
    for (const auto& user : list)
        names.push_back(user.name);
    return names;
}

std::vector<std::wstring> Ids(const SchoolUserList& list)
{
    std::vector<std::wstring> ids;
    for (const auto& user : list)
        ids.push_back(user.identification);
    return ids;
}

}  // namespace

TEST(SchoolUserReplies, StudentsTutorsAndTheUser)
{
    struct Case {
        const char* name;
        std::wstring reply;
        std::vector<std::wstring> students;  // names after AddPacket
        std::vector<std::wstring> tutors;    // names after AddTutorPacket
    } cases[] = {
        {"nine fields", Record(9), {L"[3학년 2반]Kim"}, {L"Kim"}},
        {"eight fields", Record(8), {}, {}},
        {"ten fields", Record(9).substr(0, Record(9).size() - 1) + L"\x01" L"extra\x02", {L"[3학년 2반]Kim"}, {L"Kim"}},
        {"two records, an empty record between", Record(9) + L"\x02" + Record(9, L"Lee", L"S02", L"x", L"1"),
         {L"[3학년 2반]Kim", L"[0학년 1반]Lee"}, {L"Kim", L"Lee"}},
        {"empty reply", L"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchoolUserList students, tutors;
        CSchoolUser::AddPacket(students, c.reply);
        CSchoolUser::AddTutorPacket(tutors, c.reply);
        EXPECT_EQ(Names(students), c.students);
        EXPECT_EQ(Names(tutors), c.tutors);
    }

    SchoolUserList list;
    CSchoolUser::AddPacket(list, Record(9));
    ASSERT_EQ(list.size(), 1u);
    const stSCHOOL_USERtag& kim = list[0];
    EXPECT_EQ(kim.school, L"A");
    EXPECT_EQ(kim.grade, 3);
    EXPECT_EQ(kim.classNum, 2);
    EXPECT_FALSE(kim.istutor);
    EXPECT_EQ(kim.contry, L"K");
    EXPECT_EQ(kim.category, L"1");
    EXPECT_EQ(kim.num, L"17");
    EXPECT_EQ(kim.identification, L"S01");
}

TEST(SchoolUserReplies, UserRecordLastOneWins)
{
    stSCHOOL_USERtag user;
    CSchoolUser::SetUserPacket(user, Record(9) + Record(9, L"Lee", L"S02", L"1", L"4"));
    EXPECT_EQ(user.name, L"[1학년 4반]Lee");
    EXPECT_EQ(user.identification, L"S02");
    EXPECT_EQ(user.grade, 1);

    // A record that stops before the name changes what it carries; the name is not
    // wrapped a second time.
    CSchoolUser::SetUserPacket(user, Record(3, L"", L"", L"2", L"5"));
    EXPECT_EQ(user.grade, 2);
    EXPECT_EQ(user.classNum, 5);
    EXPECT_EQ(user.name, L"[1학년 4반]Lee");
    EXPECT_EQ(user.identification, L"S02");

    // A teacher's record (its tutor column 1, no grade nor class): the name as it is.
    std::wstring teacher = Record(9, L"김선영", L"T01", L"0", L"0");
    teacher.replace(teacher.find(L"\x01" L"0\x01" L"K"), 4, L"\x01" L"1\x01" L"K");
    stSCHOOL_USERtag tutor;
    CSchoolUser::SetUserPacket(tutor, teacher);
    EXPECT_TRUE(tutor.istutor);
    EXPECT_EQ(tutor.name, L"김선영");
}

class SchoolUserServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Clear();
        Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()), L"PRODUCT");
    }
    ClassroomServer& server = ClassroomServer::Shared();
};

TEST_F(SchoolUserServer, StudentsOfASchoolInGradeAndClassOrder)
{
    SchoolUserList students;
    ASSERT_EQ(CSchoolUser::LoadStudentList(students, -1, L"hanbit"), 1);
    ASSERT_EQ(students.size(), 4u);
    EXPECT_EQ(Names(students)[0], L"[1학년 2반]최지호");
    EXPECT_EQ(Names(students)[1], L"[1학년 3반]박서연");
    for (const auto& student : students) {
        EXPECT_FALSE(student.istutor);
        EXPECT_EQ(student.school, L"hanbit");
    }
    const std::vector<std::wstring> ids = Ids(students);
    EXPECT_EQ(ids[0], L"HANBIT-S03");
    EXPECT_EQ(ids[1], L"HANBIT-S02");
    // Grade 2, class 1 holds two students; the server orders by grade and class only.
    EXPECT_EQ(std::set<std::wstring>(ids.begin() + 2, ids.end()), (std::set<std::wstring>{L"HANBIT-S01", L"HANBIT-S04"}));
    EXPECT_EQ(students[2].name.substr(0, 8), L"[2학년 1반]");

    // The loaders append.
    ASSERT_EQ(CSchoolUser::LoadStudentList(students, -1, L"sejong"), 1);
    EXPECT_EQ(students.size(), 5u);
    EXPECT_EQ(students.back().name, L"[3학년 2반]한유진");
}

// Every demo account can work with the server folders: its id is the one the login makes
// of it (upper case, within the user id's 39 characters), and a server item named after
// it ("lesson.pdf_<id>") splits back to it as the owner.
TEST_F(SchoolUserServer, DemoIdsNameTheOwnersOfServerItems)
{
    SchoolUserList users;
    for (const wchar_t* school : {L"hanbit", L"sejong"}) {
        ASSERT_EQ(CSchoolUser::LoadStudentList(users, -1, school), 1);
        ASSERT_EQ(CSchoolUser::LoadTutorList(school, users), 1);
    }
    ASSERT_GE(users.size(), 8u);
    for (const std::wstring& id : Ids(users)) {
        SCOPED_TRACE(std::string(id.begin(), id.end()));
        EXPECT_FALSE(id.empty());
        EXPECT_LE(id.size(), 39u);
        std::wstring upper = id;
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(std::towupper(c));
        EXPECT_EQ(upper, id);
        std::wstring display, owner;
        ASSERT_EQ(SplitAtLastUnderscore(L"lesson.pdf_" + id, display, owner), 1);
        EXPECT_EQ(display, L"lesson.pdf");
        EXPECT_EQ(owner, id);
    }
}

TEST_F(SchoolUserServer, TutorsOfASchoolWithPlainNames)
{
    SchoolUserList tutors;
    ASSERT_EQ(CSchoolUser::LoadTutorList(L"hanbit", tutors), 1);
    EXPECT_EQ(Names(tutors), (std::vector<std::wstring>{L"김선영", L"Grace Park"}));
    EXPECT_EQ(Ids(tutors), (std::vector<std::wstring>{L"HANBIT-T01", L"HANBIT-T02"}));
    EXPECT_TRUE(tutors[0].istutor);
}

TEST_F(SchoolUserServer, UserByIdAndPassword)
{
    stSCHOOL_USERtag user;
    EXPECT_EQ(CSchoolUser::LoadUserInfo(L"wrong-pass", L"hanbit-s01", user), CSchoolUser::Lookup::NoSuchUser);
    EXPECT_TRUE(user.identification.empty());

    ASSERT_EQ(CSchoolUser::LoadUserInfo(L"student-pass", L"hanbit-s01", user), CSchoolUser::Lookup::Found);
    EXPECT_EQ(user.identification, L"hanbit-s01");  // as given, not as the server spells it
    EXPECT_EQ(user.name, L"[2학년 1반]이민준");
    EXPECT_EQ(user.school, L"hanbit");

    stSCHOOL_USERtag tutor;
    ASSERT_EQ(CSchoolUser::LoadUserInfo(L"tutor-pass", L"hanbit-t02", tutor), CSchoolUser::Lookup::Found);
    EXPECT_TRUE(tutor.istutor);
    EXPECT_EQ(tutor.name, L"Grace Park");  // a teacher has no grade nor class to show
}

TEST_F(SchoolUserServer, GateFailureChangesNothing)
{
    server.FailNth("620", 1);
    SchoolUserList list(1);
    EXPECT_EQ(CSchoolUser::LoadStudentList(list, -1, L"hanbit"), 0);
    EXPECT_EQ(CSchoolUser::LoadTutorList(L"hanbit", list), 0);
    EXPECT_EQ(list.size(), 1u);
    stSCHOOL_USERtag user;
    user.name = L"before";
    // A query that got no answer checked nothing: it is not taken for a user unknown.
    EXPECT_EQ(CSchoolUser::LoadUserInfo(L"student-pass", L"hanbit-s01", user), CSchoolUser::Lookup::NoAnswer);
    EXPECT_EQ(user.name, L"before");
}

TEST(TeacherReplies, RecordsWithIdAndName)
{
    struct Case {
        const char* name;
        std::wstring reply;
        int added;
        std::vector<std::wstring> ids;
    } cases[] = {
        {"two teachers", L"t1\x01Kim\x02t2\x01Lee\x02", 2, {L"t1", L"t2"}},
        {"id column only", L"t1\x02t2\x02", 0, {}},
        {"empty name", L"t1\x01\x02", 1, {L"t1"}},
        {"id cut to its field", std::wstring(45, L'x') + L"\x01N\x02", 1, {std::wstring(39, L'x')}},
        {"empty", L"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQVTeacherMngr teachers;
        EXPECT_EQ(teachers.SetInfo(c.reply), c.added);
        std::vector<std::wstring> ids;
        for (const auto& t : teachers.Teachers())
            ids.push_back(t.Teacher_ID.str());
        EXPECT_EQ(ids, c.ids);
    }
    CQVTeacherMngr teachers;
    teachers.SetInfo(L"t\x01" + std::wstring(200, L'n') + L"\x02");
    EXPECT_EQ(teachers.Teachers().at(0).Teacher_NAME.size(), 191u);
}

TEST_F(SchoolUserServer, TeachersOfAMember)
{
    CQVTeacherMngr teachers;
    ASSERT_TRUE(teachers.LoadTeacherList(L"minjun@hanbit.example"));
    ASSERT_EQ(teachers.GetCount(), 2u);
    EXPECT_EQ(teachers.Teachers()[0].Teacher_ID, L"teacher.kim@hanbit.example");
    EXPECT_EQ(teachers.Teachers()[0].Teacher_NAME, L"김선영");
    EXPECT_EQ(teachers.Teachers()[1].Teacher_NAME, L"Grace Park");

    // Every load starts from an empty list.
    ASSERT_TRUE(teachers.LoadTeacherList(L"nobody@hanbit.example"));
    EXPECT_EQ(teachers.GetCount(), 0u);

    ASSERT_TRUE(teachers.LoadTeacherList(L"seoyeon@hanbit.example"));
    EXPECT_EQ(teachers.GetCount(), 1u);
    server.FailNth("620", 1);
    EXPECT_FALSE(teachers.LoadTeacherList(L"minjun@hanbit.example"));
}
