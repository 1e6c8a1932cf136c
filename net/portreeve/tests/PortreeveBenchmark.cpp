// One gate query round trip against the classroom test server, beside the same
// statement run directly on the server's MariaDB. Run by hand:
//   build/bin/portreeve_benchmark
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <string>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "net/portreeve/Portreeve.h"
#include "net/portreeve/Statements.h"
#include "common/PktParser.h"
#include "platform/TextCodec.h"
#include "testing/ClassroomServer.h"

namespace {

constexpr int kSequence = 5001;

ClassroomServer& Server()
{
    static ClassroomServer& server = [] () -> ClassroomServer& {
        auto& s = ClassroomServer::Shared();
        Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(s.Port()), L"VELQUOR");
        return s;
    }();
    return server;
}

std::string Statement() { return platform::ToUtf8(*portreeve::QuestionInfoStatement(kSequence)); }

// The export as the client shell calls it: connect, query, disconnect.
void BM_PortreeveGetQuestionInfo(benchmark::State& state)
{
    Server();
    std::vector<wchar_t> out(PKT_TEXT_LEN);
    for (auto _ : state) {
        if (!Portreeve_GetQuestionInfo(kSequence, out.data()))
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PortreeveGetQuestionInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same request on a session that stays open: the packet round trip alone.
void BM_SessionQuery(benchmark::State& state)
{
    const unsigned port = Server().Port();
    if (!Hallgate_ConnectToServer(L"127.0.0.1", port)) {
        state.SkipWithError("connect failed");
        return;
    }
    const std::wstring request =
        portreeve::DatabaseQueryRequest(*portreeve::QuestionInfoStatement(kSequence), 11, L"VELQUOR");
    std::vector<wchar_t> reply(PKT_TEXT_LEN);
    for (auto _ : state) {
        WORD command = 0;
        WORD sub = 0;
        int chars = 0;
        if (!QUOServer_SendPacket(CMD_SQL_QUERY, 1, request.c_str(), 0, command, sub, reply.data(), chars, 1, 20000) ||
            sub != CMD_SUB_SUCCESS)
            state.SkipWithError("request failed");
    }
    Hallgate_DisconnectFromServer();
}
BENCHMARK(BM_SessionQuery)->Unit(benchmark::kMicrosecond)->UseRealTime();

MYSQL* ConnectDirect()
{
    const std::string socket = (Server().Folder() / "data" / "mariadb.sock").string();
    MYSQL* db = mysql_init(nullptr);
    if (!mysql_real_connect(db, nullptr, "root", nullptr, "classroom_main", 0, socket.c_str(), 0)) {
        mysql_close(db);
        return nullptr;
    }
    mysql_set_character_set(db, "utf8mb4");
    return db;
}

bool RunDirect(MYSQL* db, const std::string& sql)
{
    if (mysql_real_query(db, sql.data(), sql.size()) != 0)
        return false;
    MYSQL_RES* result = mysql_store_result(db);
    if (!result)
        return false;
    while (MYSQL_ROW row = mysql_fetch_row(result))
        benchmark::DoNotOptimize(row);
    mysql_free_result(result);
    return true;
}

// The statement on MariaDB over its socket, on one open connection.
void BM_MariaDBDirect(benchmark::State& state)
{
    MYSQL* db = ConnectDirect();
    if (!db) {
        state.SkipWithError("MariaDB connect failed");
        return;
    }
    const std::string sql = Statement();
    for (auto _ : state)
        if (!RunDirect(db, sql))
            state.SkipWithError("query failed");
    mysql_close(db);
}
BENCHMARK(BM_MariaDBDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Connect, run, close: the direct counterpart of one gate call.
void BM_MariaDBConnectQueryClose(benchmark::State& state)
{
    const std::string sql = Statement();
    for (auto _ : state) {
        MYSQL* db = ConnectDirect();
        if (!db || !RunDirect(db, sql))
            state.SkipWithError("query failed");
        if (db)
            mysql_close(db);
    }
}
BENCHMARK(BM_MariaDBConnectQueryClose)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
