#include "net/sitesql/SiteSql.h"

#include <algorithm>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "common/PktParser.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"

namespace {

std::wstring SiteRequest(std::wstring_view siteKey, std::wstring_view sql, const std::wstring& tail)
{
    std::wstring request;
    request.reserve(siteKey.size() + sql.size() + tail.size() + 1);
    request.append(siteKey).append(1, PKT_FIELD_SEP).append(sql).append(tail);
    // The session packet and the reply buffers hold PKT_TEXT_LEN characters with the terminator.
    if (request.size() >= static_cast<std::size_t>(PKT_TEXT_LEN))
        return {};
    return request;
}

// Sends one request on the open session; true when the reply sub is 2.
bool Send(WORD command, const std::wstring& request, std::vector<wchar_t>* reply, int* replyChars,
          int timeoutMs = platform::GetSessionTimings().siteSqlReplyMs)
{
    WORD replyCommand = 0;
    WORD replySub = 0;
    int chars = 0;
    if (!QUOServer_SendPacket(command, CMD_SUB_REQUEST, request.c_str(), static_cast<int>(request.size()), replyCommand,
                              replySub, reply ? reply->data() : nullptr, chars, 1, timeoutMs))
        return false;
    if (replyChars)
        *replyChars = chars;
    return replySub == CMD_SUB_SUCCESS;
}

}  // namespace

std::wstring SiteQueryRequest(std::wstring_view siteKey, std::wstring_view sql, int columns)
{
    return SiteRequest(siteKey, sql, PKT_FIELD_SEP + std::to_wstring(columns) + PKT_RECORD_SEP);
}

std::wstring SiteExecuteRequest(std::wstring_view siteKey, std::wstring_view sql)
{
    return SiteRequest(siteKey, sql, std::wstring(1, PKT_RECORD_SEP));
}

BOOL QuerySiteSql(const wchar_t* siteKey, const wchar_t* sql, int columns, wchar_t* out)
{
    return QuerySiteSql(siteKey, sql, columns, out, platform::GetSessionTimings().siteSqlReplyMs);
}

BOOL QuerySiteSql(const wchar_t* siteKey, const wchar_t* sql, int columns, wchar_t* out, int timeoutMs)
{
    if (!out || timeoutMs <= 0)
        return FALSE;
    const std::wstring request = SiteQueryRequest(siteKey ? siteKey : L"", sql ? sql : L"", columns);
    if (request.empty())
        return FALSE;
    std::vector<wchar_t> reply(PKT_TEXT_LEN, L'\0');
    int replyChars = 0;
    const int wait = std::min(timeoutMs, platform::GetSessionTimings().siteSqlReplyMs);
    if (!Send(CMD_SITE_SQL_QUERY, request, &reply, &replyChars, wait))
        return FALSE;
    platform::CopyToBuffer(out, PKT_TEXT_LEN, std::wstring_view(reply.data(), static_cast<std::size_t>(replyChars)));
    return TRUE;
}

BOOL ExecuteSiteSql(const wchar_t* siteKey, const wchar_t* sql)
{
    return ExecuteSiteSql(siteKey, sql, platform::GetSessionTimings().siteSqlReplyMs);
}

BOOL ExecuteSiteSql(const wchar_t* siteKey, const wchar_t* sql, int timeoutMs)
{
    const std::wstring request = SiteExecuteRequest(siteKey ? siteKey : L"", sql ? sql : L"");
    if (request.empty() || timeoutMs <= 0)
        return FALSE;
    const int wait = std::min(timeoutMs, platform::GetSessionTimings().siteSqlReplyMs);
    return Send(CMD_SITE_SQL_EXECUTE, request, nullptr, nullptr, wait) ? TRUE : FALSE;
}
