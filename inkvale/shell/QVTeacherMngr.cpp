#include "inkvale/shell/QVTeacherMngr.h"

#include <vector>

#include "inkvale/shell/ReplyRecords.h"
#include "net/portreeve/Portreeve.h"
#include "platform/ModuleLog.h"

BOOL CQVTeacherMngr::LoadTeacherList(const std::wstring& memberId)
{
    m_teachers.clear();
    const auto reply = GateReply([&](wchar_t* out) { return Portreeve_GetQVRTeacherList(memberId.c_str(), out); });
    if (!reply)
        return FALSE;
    SetInfo(*reply);
    return TRUE;
}

int CQVTeacherMngr::SetInfo(std::wstring_view reply)
{
    reply = reply.substr(0, reply.find(L'\0'));
    platform::LogWriteln(FALSE, L"CQVTeacherMngr::SetInfo : %s", std::wstring(reply).c_str());
    int added = 0;
    for (const std::wstring_view record : ReplyRecords(reply)) {
        const std::vector<std::wstring_view> fields = RecordFields(record);
        if (fields.size() < 2)
            continue;
        m_teachers.push_back({fields[0], fields[1]});
        ++added;
    }
    return added;
}
