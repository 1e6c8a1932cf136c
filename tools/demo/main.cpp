// What ./scripts/run shows until the main program exists: the login and the user
// lists of the client shell, run through the server gate against a classroom server
// (by default the test server that scripts/run starts), with what came back.
//   suite_demo HOST PORT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/portreeve/Portreeve.h"
#include "common/PktParser.h"
#include "platform/Module.h"
#include "platform/TextCodec.h"

namespace {

constexpr const wchar_t* kSiteKey = L"demo-academy";

std::string Utf8(const wchar_t* text) { return platform::ToUtf8(text ? text : L""); }

// Prints the reply rows of a query, `columns` fields per row under their names.
void PrintRows(const char* title, int ok, const std::vector<wchar_t>& reply, const std::vector<const char*>& names)
{
    std::printf("\n%s: %s\n", title, ok ? "ok" : "FAILED");
    if (!ok)
        return;
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(reply.data(), PKT_TEXT_LEN);
    const std::size_t columns = names.size();
    if (fields.m_tokens.empty())
        std::printf("  (no rows)\n");
    for (std::size_t row = 0; row + columns <= fields.m_tokens.size(); row += columns) {
        std::printf(" ");
        for (std::size_t c = 0; c < columns; ++c)
            std::printf(" %s=%s", names[c], Utf8(fields.GetAt(static_cast<int>(row + c))).c_str());
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s HOST PORT\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keeps our lines in order with the log lines
    const std::wstring host = platform::FromUtf8(argv[1]);
    const int port = std::atoi(argv[2]);

    // The session library logs its connects through Logger, on the console.
    if (auto logger = platform::Module::Load("Logger")) {
        using UseConsoleFn = void (*)(int, short, short);
        if (const auto useConsole = logger->ResolveAs<UseConsoleFn>("Logger_UseConsole"))
            useConsole(1, 150, 4000);
    }

    Portreeve_SetServerInfo(host.c_str(), port, L"VELQUOR");
    Portreeve_SetSiteServerInfo(host.c_str(), port, L"VELQUOR");
    std::vector<wchar_t> reply(PKT_TEXT_LEN);
    const std::vector<const char*> userColumns = {"school", "grade", "class", "istutor", "contry",
                                                  "category", "name", "num", "id"};
    int failures = 0;
    // Like the client shell, every query gets a zeroed buffer: the rows are read
    // by parsing the whole buffer.
    auto zeroed = [&] {
        std::fill(reply.begin(), reply.end(), L'\0');
        return reply.data();
    };
    auto run = [&](const char* title, int ok, const std::vector<const char*>& names) {
        PrintRows(title, ok, reply, names);
        failures += ok ? 0 : 1;
    };

    SYSTEMTIME now{};
    const int timeOk = Portreeve_GetServerTime(now);
    std::printf("\nserver time: %s %04u-%02u-%02u %02u:%02u:%02u\n", timeOk ? "ok" : "FAILED (local time)", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    failures += timeOk ? 0 : 1;

    run("login hanbit_t01", Portreeve_GetUserInfo(L"hanbit_t01", L"tutor-pass", zeroed(), PKT_TEXT_LEN),
        userColumns);
    run("login with a wrong password", Portreeve_GetUserInfo(L"hanbit_t01", L"wrong", zeroed(), PKT_TEXT_LEN),
        userColumns);
    run("tutors of hanbit", Portreeve_GetTutorList(L"hanbit", zeroed(), PKT_TEXT_LEN), userColumns);
    run("students of hanbit", Portreeve_GetStudentList(L"hanbit", 0, 0, zeroed(), PKT_TEXT_LEN), userColumns);
    run("QV login minjun@hanbit.example",
        Portreeve_GetQVUserInfo(L"minjun@hanbit.example", L"minjun-pass", zeroed(), 1),
        {"email", "name", "status", "sequence", "admin"});
    run("QV login office@hanbit.example (administrator)",
        Portreeve_GetQVUserInfo(L"office@hanbit.example", L"", zeroed(), 0),
        {"email", "name", "status", "admin", "admin"});
    run("QV users named like 'Park'", Portreeve_GetQVUserList(L"Park", zeroed()), {"email", "name"});
    run("teachers of minjun@hanbit.example", Portreeve_GetQVRTeacherList(L"minjun@hanbit.example", zeroed()),
        {"id", "name"});
    run("question categories of demo-academy", Portreeve_GetQuestionCategoryList(kSiteKey, zeroed()),
        {"id", "name", "depth", "parent", "gubun", "sort"});
    std::printf("\n%s\n", failures == 0 ? "done" : "done, with failures");
    return failures == 0 ? 0 : 1;
}
