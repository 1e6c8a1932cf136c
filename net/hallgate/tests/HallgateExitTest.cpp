// A process that ends while its session reconnects: the reconnect thread belongs to
// the session, which stops and joins it at once instead of waiting it out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    server.Refuse("RCON");      // each reconnect try waits the whole session-id wait (60 s in the peer)

    // The peer says on its standard output when its session is up, and returns from
    // main when its standard input gives it a byte.
    int go[2];
    int up[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(up, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, go[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
    const std::string peer = platform::MovableProgramFolder() + "/hallgate_exit_peer";
    const std::string port = std::to_string(server.Port());
    char* args[] = {const_cast<char*>(peer.c_str()), const_cast<char*>(port.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, peer.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(go[0]);
    close(up[1]);
    ASSERT_EQ(spawned, 0);
    pollfd said{up[0], POLLIN, 0};
    ASSERT_EQ(poll(&said, 1, 10000), 1);
    char word[2] = {};
    ASSERT_EQ(read(up[0], word, 2), 2) << "the peer ended before its session was up";
    close(up[0]);
    ASSERT_EQ(server.DropClients(), 1);
    // The reconnect now waits for the session id that never comes.
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("RCON") >= 1; }, 10s));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = -1;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - start < 20s)
        std::this_thread::sleep_for(10ms);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the process was still waiting for its reconnect to give up";
    }
    // Waited out, the reconnect try alone would take 60 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
