#include "inkvale/shell/SchoolUser.h"

#include <algorithm>
#include <vector>

#include "common/PktParser.h"
#include "inkvale/shell/ReplyRecords.h"
#include "inkvale/shell/ShellText.h"
#include "net/portreeve/Portreeve.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"

CSchoolUser g_schoolUser;

namespace {

enum UserColumn { kSchool, kGrade, kClass, kIsTutor, kContry, kCategory, kName, kNum, kIdentification, kColumns };

// Writes the fields the record carries into `user`; returns how many columns it carried.
int ReadUserRecord(std::wstring_view record, stSCHOOL_USERtag& user)
{
    platform::LogWriteln(FALSE, L"CSchoolUser::AddPacket : pszPacket=%s", std::wstring(record).c_str());
    const std::vector<std::wstring_view> fields = RecordFields(record);
    const int count = std::min(static_cast<int>(fields.size()), static_cast<int>(kColumns));
    for (int i = 0; i < count; ++i) {
        const std::wstring_view field = fields[static_cast<std::size_t>(i)];
        switch (i) {
        case kSchool: user.school = field; break;
        case kGrade: user.grade = Wtol(field); break;
        case kClass: user.classNum = Wtol(field); break;
        case kIsTutor: user.istutor = Wtol(field) != 0; break;
        case kContry: user.contry = field; break;
        case kCategory: user.category = field; break;
        case kName: user.name = field; break;
        case kNum: user.num = field; break;
        case kIdentification: user.identification = field; break;
        default: break;
        }
    }
    return count;
}

enum class NameForm { Display, Plain };

void AppendUsers(SchoolUserList& list, std::wstring_view reply, NameForm form)
{
    for (const std::wstring_view record : ReplyRecords(reply)) {
        stSCHOOL_USERtag user;
        if (ReadUserRecord(record, user) < kColumns)
            continue;
        if (form == NameForm::Display)
            user.name = StudentDisplayName(user.grade, user.classNum, user.name);
        list.push_back(std::move(user));
    }
}

}  // namespace

std::wstring StudentDisplayName(std::int32_t grade, std::int32_t classNum, std::wstring_view name)
{
    return platform::FormatW(L"[%d학년 %d반]%s", grade, classNum, std::wstring(name).c_str());
}

int CSchoolUser::LoadStudentList(SchoolUserList& list, int unused, const std::wstring& school)
{
    const auto reply = GateReply([&](wchar_t* out) {
        return Portreeve_GetStudentList(school.c_str(), unused, unused, out, PKT_TEXT_LEN);
    });
    if (!reply)
        return 0;
    AddPacket(list, *reply);
    return 1;
}

int CSchoolUser::LoadTutorList(const std::wstring& school, SchoolUserList& list)
{
    const auto reply = GateReply([&](wchar_t* out) { return Portreeve_GetTutorList(school.c_str(), out, PKT_TEXT_LEN); });
    if (!reply)
        return 0;
    AddTutorPacket(list, *reply);
    return 1;
}

CSchoolUser::Lookup CSchoolUser::LoadUserInfo(const std::wstring& password, const std::wstring& identification,
                                              stSCHOOL_USERtag& user)
{
    const auto reply = GateReply([&](wchar_t* out) {
        return Portreeve_GetUserInfo(identification.c_str(), password.c_str(), out, PKT_TEXT_LEN);
    });
    // Only an answer without rows means that no user has this id and password: a query
    // that got no answer checked nothing.
    if (!reply)
        return Lookup::NoAnswer;
    if (reply->empty())
        return Lookup::NoSuchUser;
    SetUserPacket(user, *reply);
    user.identification = identification;
    return Lookup::Found;
}

void CSchoolUser::AddPacket(SchoolUserList& list, std::wstring_view reply)
{
    AppendUsers(list, reply, NameForm::Display);
}

void CSchoolUser::AddTutorPacket(SchoolUserList& list, std::wstring_view reply)
{
    AppendUsers(list, reply, NameForm::Plain);
}

void CSchoolUser::SetUserPacket(stSCHOOL_USERtag& user, std::wstring_view reply)
{
    for (const std::wstring_view record : ReplyRecords(reply)) {
        // Only a name read from this record is put into the display form: a record
        // without one keeps the name as it is, never wrapped twice. A teacher has no
        // grade nor class: the teacher's name is shown as it is.
        if (ReadUserRecord(record, user) > kName && !user.istutor)
            user.name = StudentDisplayName(user.grade, user.classNum, user.name);
    }
}
