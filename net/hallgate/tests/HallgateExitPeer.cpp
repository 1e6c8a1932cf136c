// A process with a classroom session that ends while the session reconnects:
//   hallgate_exit_peer PORT
// connects to 127.0.0.1:PORT, waits until the link drops, then returns from main,
// which tears the session down with a reconnect under way. Exit status 0 when it
// connected and saw the drop.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "net/hallgate/Hallgate.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const unsigned port = static_cast<unsigned>(std::atoi(argv[1]));
    if (Hallgate_ConnectToServer(L"127.0.0.1", port) != 1)
        return 3;
    for (int i = 0; i < 500 && Hallgate_IsConnected(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Hallgate_IsConnected())
        return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the reconnect is now waiting
    return 0;
}
