#pragma once
// Who is logged in, and the class lists the login needs: the students of a tutor's
// school and the tutors of a student's school, read from the user replies of the
// server gate. A user reply holds one record per user with the nine columns school,
// grade, class, istutor, contry, category, name, num and identification.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stSCHOOL_USERtag {
    bool istutor = false;
    std::wstring school;
    std::int32_t grade = 0;
    std::int32_t classNum = 0;
    std::wstring identification;
    std::wstring name;  // the user name, or the display name
    std::wstring num;
    std::wstring contry;
    std::wstring category;
};

using SchoolUserList = std::vector<stSCHOOL_USERtag>;

// How the shell shows a student: "[%d학년 %d반]%s" with grade, class and name.
std::wstring StudentDisplayName(std::int32_t grade, std::int32_t classNum, std::wstring_view name);

class CSchoolUser {
public:
    // Appends the students of `school` (in grade and class order); 0, with the list
    // unchanged, when the gate fails. The number is not used by the gate.
    static int LoadStudentList(SchoolUserList& list, int unused, const std::wstring& school);
    // Appends the tutors of `school`; 0, with the list unchanged, when the gate fails.
    static int LoadTutorList(const std::wstring& school, SchoolUserList& list);
    // What the classroom server said to an id and password.
    enum class Lookup {
        Found,       // the user, read into `user`
        NoSuchUser,  // the server answered, and no user has this id and password
        NoAnswer,    // the server did not answer (not reached, no reply in time, a failed query)
    };
    // Reads the user with this id and password into `user`, keeping `identification`
    // as given; `user` is left as it was unless the user is found.
    static Lookup LoadUserInfo(const std::wstring& password, const std::wstring& identification,
                               stSCHOOL_USERtag& user);

    // Appends the complete records of a reply (nine fields), students with their
    // display name, tutors with their plain name.
    static void AddPacket(SchoolUserList& list, std::wstring_view reply);
    static void AddTutorPacket(SchoolUserList& list, std::wstring_view reply);
    // Writes the records of a reply into one record: each record's fields overwrite
    // the ones it carries, so the last record wins; the name is the display name.
    static void SetUserPacket(stSCHOOL_USERtag& user, std::wstring_view reply);

    stSCHOOL_USERtag m_user;
    SchoolUserList m_students;
    SchoolUserList m_tutors;
};

// The logged-in user and the class lists, for the whole run.
extern CSchoolUser g_schoolUser;
