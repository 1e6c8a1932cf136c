#pragma once
// The teachers of a web-login member: the owners of the rooms the member signed up for,
// as lessons or as videos, read from the server gate.
#include <string>
#include <string_view>
#include <vector>

#include "inkvale/shell/FixedText.h"
#include "platform/WinTypes.h"

struct stTEACHER_INFOtag {
    FixedText<40> Teacher_ID;
    FixedText<192> Teacher_NAME;
};

class CQVTeacherMngr {
public:
    // Empties the list and reads the member's teachers; FALSE only when the gate fails.
    BOOL LoadTeacherList(const std::wstring& memberId);
    // Appends one teacher per record that carries both the id and the name column (id
    // and name cut to their fields); returns how many were added.
    int SetInfo(std::wstring_view reply);

    const std::vector<stTEACHER_INFOtag>& Teachers() const { return m_teachers; }
    std::size_t GetCount() const { return m_teachers.size(); }

private:
    std::vector<stTEACHER_INFOtag> m_teachers;
};
