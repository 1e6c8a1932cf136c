#pragma once
// The server gate: each export is one named query or statement on the classroom
// databases. A call opens a session to the main or the site server, sends one
// command, waits up to 20 s for the reply, copies the reply rows (fields separated
// by U+0001, rows ended by U+0002) to the caller and closes the session.
// Out buffers hold PKT_TEXT_LEN (38400) characters unless a size is passed. A reply
// that does not fit returns 0 with the whole rows that fit in the buffer.
// Calls must not overlap: they share the gate's module-wide settings.
#include "platform/SystemTime.h"
#include "platform/WinTypes.h"

SUITE_EXPORT int Portreeve_SetServerInfo(const wchar_t* host, int port, const wchar_t* dbName);
SUITE_EXPORT int Portreeve_SetSiteServerInfo(const wchar_t* host, int port, const wchar_t* dbName);

SUITE_EXPORT int Portreeve_GetUserInfo(const wchar_t* identification, const wchar_t* password, wchar_t* out,
                                       int outChars);
SUITE_EXPORT int Portreeve_GetTutorList(const wchar_t* school, wchar_t* out, int outChars);
SUITE_EXPORT int Portreeve_GetStudentList(const wchar_t* school, int unused1, int unused2, wchar_t* out,
                                          int outChars);
SUITE_EXPORT int Portreeve_GetQVUserList(const wchar_t* nameFilter, wchar_t* out);
// One record: e-mail, name, status, sequence, administrator index. Without a member
// row an administrator's record is built from the administrator table: e-mail, the
// administrator's name, status 1, and the administrator index as both sequence and
// index. A member with status 3 gets the index from the administrator table, any
// other member -1.
SUITE_EXPORT int Portreeve_GetQVUserInfo(const wchar_t* email, const wchar_t* password, wchar_t* out,
                                         int checkPassword);
SUITE_EXPORT int Portreeve_GetQVUserInfo(const wchar_t* email, wchar_t* out);
SUITE_EXPORT int Portreeve_GetQVRTeacherList(const wchar_t* email, wchar_t* out);
// 1 with the server's time; 0 with the local time when the server gave none or an
// impossible one (a month, day, hour, minute or second out of range).
SUITE_EXPORT int Portreeve_GetServerTime(SYSTEMTIME& time);
SUITE_EXPORT int Portreeve_GetQuestionInfo(int sequence, wchar_t* out);
SUITE_EXPORT int Portreeve_AddQuestionAnswer(const wchar_t* videoPath, const wchar_t* regId, const wchar_t* regName,
                                             int questionSequence, const wchar_t* room);

SUITE_EXPORT int Portreeve_GetSiteQuestionInfo(const wchar_t* siteKey, int id, wchar_t* out);
SUITE_EXPORT int Portreeve_AddSiteAnswerInfo(const wchar_t* siteKey, int questionsId, int academyId,
                                             const wchar_t* text, const wchar_t* secondImage, const wchar_t* tutorId,
                                             const wchar_t* tutorName);
SUITE_EXPORT int Portreeve_AddSiteSelfLectureInfo(const wchar_t* siteKey, int academyId, int categoryId,
                                                  const wchar_t* subject, const wchar_t* videoUrl,
                                                  const wchar_t* userId, const wchar_t* userName);
SUITE_EXPORT int Portreeve_GetQuestionCategoryList(const wchar_t* siteKey, wchar_t* out);
SUITE_EXPORT int Portreeve_AddQuestionInfo(const wchar_t* siteKey, const wchar_t* title, const wchar_t* text,
                                           const wchar_t* image, const wchar_t* type, int academyId, int categoryId,
                                           const wchar_t* userId, const wchar_t* userName);
