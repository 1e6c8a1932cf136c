#include "slatehall/engine/packets/BoardWirePort.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_portMutex;
std::shared_ptr<IBoardWirePort> g_port;

std::shared_ptr<IBoardWirePort> InstalledPort()
{
    std::lock_guard lock(g_portMutex);
    return g_port;
}

}  // namespace

void SetBoardWirePort(std::shared_ptr<IBoardWirePort> port)
{
    std::lock_guard lock(g_portMutex);
    g_port = std::move(port);
}

bool BoardWireRequest(WORD command, std::wstring_view text, std::chrono::milliseconds timeout, std::wstring* reply)
{
    // The port is held for the request only: a port replaced meanwhile finishes it.
    const std::shared_ptr<IBoardWirePort> port = InstalledPort();
    return port && port->Request(command, text, timeout, reply);
}
