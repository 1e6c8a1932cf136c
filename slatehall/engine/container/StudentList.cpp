#include "slatehall/engine/container/StudentList.h"

#include "platform/PathText.h"

namespace {

std::vector<std::pair<std::wstring, std::wstring>>& Students()
{
    static std::vector<std::pair<std::wstring, std::wstring>> students;
    return students;
}

}  // namespace

void AddStudent(const wchar_t* id, const wchar_t* name)
{
    const std::wstring key = id ? id : L"";
    for (const auto& student : Students()) {
        if (platform::EqualNoCase(student.first, key))
            return;
    }
    Students().emplace_back(key, name ? name : L"");
}

const std::vector<std::pair<std::wstring, std::wstring>>& GetStudents() { return Students(); }
