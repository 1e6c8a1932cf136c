#pragma once
// SQL on a site database through the classroom session that is open at the moment
// (Hallgate): command 622 for a query, 623 for a statement that returns no rows.
// Callers build the SQL text themselves and escape text values with SqlEscape.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// Each waits for its reply for SessionTimings::siteSqlReplyMs (20 s in the suite).
// Runs a query; TRUE when the server answered with status 2, and then `out`
// (PKT_TEXT_LEN characters) holds the reply rows. FALSE leaves `out` untouched.
BOOL QuerySiteSql(const wchar_t* siteKey, const wchar_t* sql, int columns, wchar_t* out);
// The same with its own reply wait (at most `timeoutMs`, never more than siteSqlReplyMs).
BOOL QuerySiteSql(const wchar_t* siteKey, const wchar_t* sql, int columns, wchar_t* out, int timeoutMs);
// Runs a statement; TRUE when the server answered with status 2.
BOOL ExecuteSiteSql(const wchar_t* siteKey, const wchar_t* sql);
// The same with its own reply wait, for a caller whose whole task has a deadline:
// the wait is at most `timeoutMs` (and never more than siteSqlReplyMs).
BOOL ExecuteSiteSql(const wchar_t* siteKey, const wchar_t* sql, int timeoutMs);

// The request texts of the two commands: site key, U+0001, SQL, [U+0001, column
// count,] U+0002. Empty when the text would not fit into one session packet.
std::wstring SiteQueryRequest(std::wstring_view siteKey, std::wstring_view sql, int columns);
std::wstring SiteExecuteRequest(std::wstring_view siteKey, std::wstring_view sql);
