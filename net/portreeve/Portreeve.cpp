#include "net/portreeve/Portreeve.h"

#include <cwchar>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "net/portreeve/Statements.h"
#include "common/PktParser.h"
#include "net/sitesql/SiteSql.h"
#include "platform/Format.h"

using namespace portreeve;

namespace {

constexpr int kTimeoutMs = 20000;

struct Server {
    std::wstring host;
    int port = 0;
};

// The two servers and the one database name that both setters write.
struct Settings {
    std::mutex mutex;
    Server main{L"127.0.0.1", 443};
    Server site;
    std::wstring database;
};

Settings& TheSettings()
{
    static Settings settings;
    return settings;
}

Server MainServer()
{
    std::lock_guard lock(TheSettings().mutex);
    return TheSettings().main;
}

Server SiteServer()
{
    std::lock_guard lock(TheSettings().mutex);
    return TheSettings().site;
}

std::wstring Database()
{
    std::lock_guard lock(TheSettings().mutex);
    return TheSettings().database;
}

int StoreServer(Server Settings::*which, const wchar_t* host, int port, const wchar_t* dbName)
{
    std::lock_guard lock(TheSettings().mutex);
    TheSettings().*which = Server{host ? host : L"", port};
    TheSettings().database = dbName ? dbName : L"";
    return 1;
}

std::wstring_view Arg(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

// A decimal number at the start of a reply field, 0 when there is none.
int ToInt(const wchar_t* text)
{
    if (!text)
        return 0;
    const long value = std::wcstol(text, nullptr, 10);
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

// A calendar date and time of day that SYSTEMTIME can hold (years 1601 to 30827).
bool IsPossibleTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= days && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// One session to a server, opened for the life of the object.
class Session {
public:
    explicit Session(const Server& server)
    {
        if (server.port < 0 || server.port > 0xFFFF)
            return;
        const unsigned port = static_cast<unsigned>(server.port);
        m_open = Hallgate_ConnectToServer(server.host.c_str(), port) != 0;
    }
    ~Session()
    {
        if (m_open)
            Hallgate_DisconnectFromServer();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open = false;
};

struct Reply {
    // Hallgate hands out at most PKT_TEXT_LEN characters with the terminator.
    std::vector<wchar_t> text = std::vector<wchar_t>(PKT_TEXT_LEN, L'\0');
    int chars = 0;
    std::wstring_view View() const { return {text.data(), static_cast<std::size_t>(chars)}; }
};

// Sends one request on the open session; true when the reply sub is 2.
bool Send(WORD command, const std::wstring& request, Reply& reply)
{
    WORD replyCommand = 0;
    WORD replySub = 0;
    return QUOServer_SendPacket(command, CMD_SUB_REQUEST, request.c_str(), static_cast<int>(request.size()),
                                replyCommand, replySub, reply.text.data(), reply.chars, 1, kTimeoutMs) != 0 &&
           replySub == CMD_SUB_SUCCESS;
}

// Copies the reply rows into a buffer of `outChars` characters. Only whole rows are
// copied. False when the reply does not fit: the buffer then holds the rows that
// do, and the caller can tell a cut reply from one with no rows.
bool CopyRows(wchar_t* out, int outChars, std::wstring_view rows)
{
    const std::size_t room = static_cast<std::size_t>(outChars) - 1;
    const bool whole = rows.size() <= room;
    if (!whole) {
        const std::size_t lastEnd = rows.substr(0, room).rfind(PKT_RECORD_SEP);
        rows = lastEnd == std::wstring_view::npos ? std::wstring_view() : rows.substr(0, lastEnd + 1);
    }
    rows.copy(out, rows.size());
    out[rows.size()] = L'\0';
    return whole;
}

// One request in a session of its own to the main server.
bool MainRequest(WORD command, const std::wstring& request, Reply& reply)
{
    if (request.empty())
        return false;
    Session session(MainServer());
    return session && Send(command, request, reply);
}

// A query on the main server; the reply rows go to `out`.
int MainQuery(WORD command, const std::wstring& request, wchar_t* out, int outChars)
{
    if (!out || outChars <= 0)
        return 0;
    Reply reply;
    if (!MainRequest(command, request, reply))
        return 0;
    return CopyRows(out, outChars, reply.View()) ? 1 : 0;
}

int UserTableQuery(const Statement& statement, wchar_t* out, int outChars)
{
    return statement ? MainQuery(CMD_SQL_QUERY, UserTableQueryRequest(*statement), out, outChars) : 0;
}

int DatabaseQuery(const Statement& statement, int columns, wchar_t* out)
{
    return statement ? MainQuery(CMD_SQL_QUERY, DatabaseQueryRequest(*statement, columns, Database()), out, PKT_TEXT_LEN)
                     : 0;
}

int SiteQuery(const wchar_t* siteKey, const Statement& statement, int columns, wchar_t* out)
{
    if (!statement || !out)
        return 0;
    Session session(SiteServer());
    if (!session)
        return 0;
    return QuerySiteSql(siteKey, statement->c_str(), columns, out) ? 1 : 0;
}

int SiteExecute(const wchar_t* siteKey, const Statement& statement)
{
    if (!statement)
        return 0;
    Session session(SiteServer());
    if (!session)
        return 0;
    return ExecuteSiteSql(siteKey, statement->c_str()) ? 1 : 0;
}

constexpr const wchar_t* kQVUserRecord = L"%s%c%s%c%s%c%s%c%d%c";

}  // namespace

int Portreeve_SetServerInfo(const wchar_t* host, int port, const wchar_t* dbName)
{
    return StoreServer(&Settings::main, host, port, dbName);
}

int Portreeve_SetSiteServerInfo(const wchar_t* host, int port, const wchar_t* dbName)
{
    return StoreServer(&Settings::site, host, port, dbName);
}

int Portreeve_GetUserInfo(const wchar_t* identification, const wchar_t* password, wchar_t* out, int outChars)
{
    return UserTableQuery(UserInfoStatement(Arg(identification), Arg(password)), out, outChars);
}

int Portreeve_GetTutorList(const wchar_t* school, wchar_t* out, int outChars)
{
    return UserTableQuery(TutorListStatement(Arg(school)), out, outChars);
}

int Portreeve_GetStudentList(const wchar_t* school, int, int, wchar_t* out, int outChars)
{
    return UserTableQuery(StudentListStatement(Arg(school)), out, outChars);
}

int Portreeve_GetQVUserList(const wchar_t* nameFilter, wchar_t* out)
{
    return DatabaseQuery(QVUserListStatement(Arg(nameFilter)), 2, out);
}

int Portreeve_GetQVUserInfo(const wchar_t* email, const wchar_t* password, wchar_t* out, int checkPassword)
{
    const Statement member = checkPassword ? QVMemberWithPasswordStatement(Arg(email), Arg(password))
                                           : QVMemberStatement(Arg(email));
    const Statement admin = QVAdminStatement(Arg(email));
    if (!out || !member || !admin)
        return 0;
    const std::wstring database = Database();
    const std::wstring memberRequest = DatabaseQueryRequest(*member, 4, database);
    const std::wstring adminRequest = DatabaseQueryRequest(*admin, 2, database);
    if (memberRequest.empty() || adminRequest.empty())
        return 0;

    Session session(MainServer());
    if (!session)
        return 0;
    Reply reply;
    if (!Send(CMD_SQL_QUERY, memberRequest, reply))
        return 0;
    CPktParser memberRow(PKT_FIELD_SEP, PKT_RECORD_SEP);
    memberRow.Parse(reply.text.data(), reply.chars);

    CPktParser adminRow(PKT_FIELD_SEP, PKT_RECORD_SEP);
    if (memberRow.m_tokens.size() < 4) {
        // No member: an administrator signs in with status 1 and the index twice.
        if (!Send(CMD_SQL_QUERY, adminRequest, reply))
            return 0;
        adminRow.Parse(reply.text.data(), reply.chars);
        if (adminRow.m_tokens.size() < 2)
            return 0;
        platform::FormatToBuffer(out, PKT_TEXT_LEN, kQVUserRecord, email ? email : L"", PKT_FIELD_SEP,
                                 adminRow.GetAt(1), PKT_FIELD_SEP, L"1", PKT_FIELD_SEP, adminRow.GetAt(0),
                                 PKT_FIELD_SEP, ToInt(adminRow.GetAt(0)), PKT_RECORD_SEP);
        return 1;
    }

    int adminIndex = -1;
    if (ToInt(memberRow.GetAt(2)) == 3) {
        if (!Send(CMD_SQL_QUERY, adminRequest, reply))
            return 0;
        adminRow.Parse(reply.text.data(), reply.chars);
        if (adminRow.m_tokens.empty())
            return 0;
        adminIndex = ToInt(adminRow.GetAt(0));
    }
    platform::FormatToBuffer(out, PKT_TEXT_LEN, kQVUserRecord, memberRow.GetAt(0), PKT_FIELD_SEP, memberRow.GetAt(1),
                             PKT_FIELD_SEP, memberRow.GetAt(2), PKT_FIELD_SEP, memberRow.GetAt(3), PKT_FIELD_SEP,
                             adminIndex, PKT_RECORD_SEP);
    return 1;
}

int Portreeve_GetQVUserInfo(const wchar_t* email, wchar_t* out)
{
    return DatabaseQuery(QVMemberStatement(Arg(email)), 4, out);
}

int Portreeve_GetQVRTeacherList(const wchar_t* email, wchar_t* out)
{
    return DatabaseQuery(QVRTeacherListStatement(Arg(email)), 2, out);
}

int Portreeve_GetServerTime(SYSTEMTIME& time)
{
    bool fromServer = false;
    {
        Session session(MainServer());
        Reply reply;
        if (session && Send(CMD_SERVER_TIME, std::wstring(), reply)) {
            CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
            fields.Parse(reply.text.data(), reply.chars);
            if (fields.m_tokens.size() >= 6) {
                int values[6];
                for (int i = 0; i < 6; ++i)
                    values[i] = ToInt(fields.GetAt(i));
                if (IsPossibleTime(values[0], values[1], values[2], values[3], values[4], values[5])) {
                    time.wYear = static_cast<WORD>(values[0]);
                    time.wMonth = static_cast<WORD>(values[1]);
                    time.wDay = static_cast<WORD>(values[2]);
                    time.wHour = static_cast<WORD>(values[3]);
                    time.wMinute = static_cast<WORD>(values[4]);
                    time.wSecond = static_cast<WORD>(values[5]);
                    fromServer = true;
                }
            }
        }
    }
    if (fromServer)
        return 1;
    GetLocalTime(&time);
    return 0;
}

int Portreeve_GetQuestionInfo(int sequence, wchar_t* out)
{
    return DatabaseQuery(QuestionInfoStatement(sequence), 11, out);
}

int Portreeve_AddQuestionAnswer(const wchar_t* videoPath, const wchar_t* regId, const wchar_t* regName,
                                int questionSequence, const wchar_t* room)
{
    const Statement statement =
        AddQuestionAnswerStatement(Arg(videoPath), Arg(regId), Arg(regName), questionSequence, Arg(room));
    Reply reply;
    return statement && MainRequest(CMD_SQL_EXECUTE, ExecuteRequest(*statement), reply) ? 1 : 0;
}

int Portreeve_GetSiteQuestionInfo(const wchar_t* siteKey, int id, wchar_t* out)
{
    return SiteQuery(siteKey, SiteQuestionInfoStatement(id), 10, out);
}

int Portreeve_AddSiteAnswerInfo(const wchar_t* siteKey, int questionsId, int academyId, const wchar_t* text,
                                const wchar_t* secondImage, const wchar_t* tutorId, const wchar_t* tutorName)
{
    return SiteExecute(siteKey, AddSiteAnswerInfoStatement(questionsId, academyId, Arg(text), Arg(secondImage),
                                                           Arg(tutorId), Arg(tutorName)));
}

int Portreeve_AddSiteSelfLectureInfo(const wchar_t* siteKey, int academyId, int categoryId, const wchar_t* subject,
                                     const wchar_t* videoUrl, const wchar_t* userId, const wchar_t* userName)
{
    return SiteExecute(siteKey, AddSiteSelfLectureInfoStatement(academyId, categoryId, Arg(subject), Arg(videoUrl),
                                                                Arg(userId), Arg(userName)));
}

int Portreeve_GetQuestionCategoryList(const wchar_t* siteKey, wchar_t* out)
{
    return SiteQuery(siteKey, QuestionCategoryListStatement(), 6, out);
}

int Portreeve_AddQuestionInfo(const wchar_t* siteKey, const wchar_t* title, const wchar_t* text, const wchar_t* image,
                              const wchar_t* type, int academyId, int categoryId, const wchar_t* userId,
                              const wchar_t* userName)
{
    return SiteExecute(siteKey, AddQuestionInfoStatement(Arg(title), Arg(text), Arg(image), Arg(type), academyId,
                                                         categoryId, Arg(userId), Arg(userName)));
}
