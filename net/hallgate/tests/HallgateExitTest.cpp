// A process that ends while its session reconnects: the reconnect thread belongs to
// the session, which stops and joins it at once instead of waiting it out.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/SpecialFolders.h"
#include "testing/ClassroomServer.h"

using namespace std::chrono_literals;

extern char** environ;

TEST(HallgateExit, AProcessEndsPromptlyWhileItsSessionReconnects)
{
    ClassroomServer& server = ClassroomServer::Shared();
    server.Clear();
    server.SetSessionId(4242);  // a non-zero session id switches reconnecting on
    server.Refuse("RCON");      // each reconnect try waits the whole session-id wait (5 s)

    const std::string peer = platform::ProgramFolder() + "/hallgate_exit_peer";
    const std::string port = std::to_string(server.Port());
    char* args[] = {const_cast<char*>(peer.c_str()), const_cast<char*>(port.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, peer.c_str(), nullptr, nullptr, args, environ), 0);
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Clients() == 1 && server.Count("RCOP") == 1; }, 10s));
    ASSERT_EQ(server.DropClients(), 1);
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("RCON") >= 1; }, 10s));

    // The peer returns from main about 0.7 s after the drop, with the reconnect waiting.
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - start < 8s)
        std::this_thread::sleep_for(10ms);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the process was still waiting for its reconnect to give up";
    }
    // A reconnect try that is waited out takes 5 s; a busy machine may add a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
