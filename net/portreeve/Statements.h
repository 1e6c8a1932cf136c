#pragma once
// The gate's SQL statements and request texts. Every text value goes into its quoted
// literal escaped (SqlEscape); numbers are formatted as numbers. A statement longer
// than kMaxStatementChars is refused (empty result) rather than cut.
#include <optional>
#include <string>
#include <string_view>

#include "common/SqlText.h"

namespace portreeve {

using Statement = SqlStatement;

// Main server, user-table form.
Statement UserInfoStatement(std::wstring_view identification, std::wstring_view password);
Statement TutorListStatement(std::wstring_view school);
Statement StudentListStatement(std::wstring_view school);
// Main server, database form.
Statement QVUserListStatement(std::wstring_view nameFilter);
Statement QVMemberStatement(std::wstring_view email);
Statement QVMemberWithPasswordStatement(std::wstring_view email, std::wstring_view password);
Statement QVAdminStatement(std::wstring_view email);
Statement QVRTeacherListStatement(std::wstring_view email);
Statement QuestionInfoStatement(int sequence);
// Main server, execute form.
Statement AddQuestionAnswerStatement(std::wstring_view videoPath, std::wstring_view regId, std::wstring_view regName,
                                     int questionSequence, std::wstring_view room);
// Site server.
Statement SiteQuestionInfoStatement(int id);
Statement QuestionCategoryListStatement();
Statement AddSiteAnswerInfoStatement(int questionsId, int academyId, std::wstring_view text,
                                     std::wstring_view secondImage, std::wstring_view tutorId,
                                     std::wstring_view tutorName);
Statement AddSiteSelfLectureInfoStatement(int academyId, int categoryId, std::wstring_view subject,
                                          std::wstring_view videoUrl, std::wstring_view userId,
                                          std::wstring_view userName);
Statement AddQuestionInfoStatement(std::wstring_view title, std::wstring_view text, std::wstring_view image,
                                   std::wstring_view type, int academyId, int categoryId, std::wstring_view userId,
                                   std::wstring_view userName);

// Request texts of command 620 and 621 (the site forms are built by SiteSql).
// Empty when the text would not fit into one session packet.
std::wstring DatabaseQueryRequest(std::wstring_view statement, int columns, std::wstring_view database);
std::wstring UserTableQueryRequest(std::wstring_view statement);
std::wstring ExecuteRequest(std::wstring_view statement);

}  // namespace portreeve
