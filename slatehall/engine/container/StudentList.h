#pragma once
// The module's student list: (id, name) pairs in the order added, unique by id compared
// without regard to case. It lives for the whole process; the server folders read it.
#include <string>
#include <utility>
#include <vector>

void AddStudent(const wchar_t* id, const wchar_t* name);
const std::vector<std::pair<std::wstring, std::wstring>>& GetStudents();
