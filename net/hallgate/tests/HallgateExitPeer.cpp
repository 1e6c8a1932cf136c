// A process with a classroom session that ends while the session reconnects:
//   hallgate_exit_peer PORT
// connects to 127.0.0.1:PORT, then returns from main as soon as a byte (or the end)
// arrives on its standard input, which tears the session down with whatever reconnect
// is under way. The test sends that byte once the server has seen the reconnect ask
// for its session back. Exit status 0 when it connected.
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
    char go = 0;
    while (read(STDIN_FILENO, &go, 1) < 0 && errno == EINTR) {
    }
    return 0;
}
