// A process with a classroom session that ends while the session reconnects:
//   hallgate_exit_peer PORT
// connects to 127.0.0.1:PORT and writes "up" to its standard output once a request on
// the session has been answered; then returns from main as soon as a byte (or the
// end) arrives on its standard input, which tears the session down with whatever
// reconnect is under way. The test sends that byte once the server has seen the
// reconnect ask for its session back. Exit status 0 when it connected.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "net/hallgate/Hallgate.h"
#include "platform/SessionTimings.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    // A reconnect try that is waited out would keep the process far longer than the
    // test allows for its exit.
    platform::SessionTimings timings;
    timings.sessionIdWaitMs = 60000;
    platform::SetSessionTimings(timings);
    const unsigned port = static_cast<unsigned>(std::atoi(argv[1]));
    if (Hallgate_ConnectToServer(L"127.0.0.1", port) != 1)
        return 3;
    // Once a request has been answered the session is up: a drop from now on is met
    // by a reconnect.
    WORD replyCommand = 0;
    WORD replySub = 0;
    int replyChars = 0;
    if (QUOServer_SendPacket(CMD_KEEP_ALIVE, CMD_SUB_REQUEST, nullptr, 0, replyCommand, replySub, nullptr, replyChars,
                             1, 10000) != 1)
        return 4;
    if (write(STDOUT_FILENO, "up", 2) != 2)
        return 5;
    char go = 0;
    while (read(STDIN_FILENO, &go, 1) < 0 && errno == EINTR) {
    }
    return 0;
}
