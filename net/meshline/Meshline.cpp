#include "net/meshline/Meshline.h"

#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/io_context.hpp>

#include "net/meshline/SessionClient.h"
#include "platform/HostLookup.h"

CMeshline_transport::CMeshline_transport() = default;
CMeshline_transport::CMeshline_transport(const CMeshline_transport&) = default;
CMeshline_transport& CMeshline_transport::operator=(const CMeshline_transport&) = default;
CMeshline_transport::~CMeshline_transport() = default;

namespace {

constexpr std::size_t kMaxHostChars = 31;

// What a Meshline handle points to.
struct Connection {
    int frameMode;
    boost::asio::io_context io;
    meshline::CSessionClient session;

    Connection(int mode, CMeshline_transport* sink) : frameMode(mode), session(io, sink) {}
};

// Every export but Meshline_Init and Meshline_Release runs under this lock, a connect
// with its wait included.
std::mutex g_moduleLock;

Connection* AsConnection(void* handle)
{
    return static_cast<Connection*>(handle);
}

}  // namespace

int Meshline_Init()
{
    return 1;
}

void* Meshline_Connect(int frameMode, const char* host, int port, CMeshline_transport* sink)
{
    if (!host || !sink)
        return nullptr;
    const std::string name(host);
    if (name.empty() || name.size() > kMaxHostChars)
        return nullptr;
    std::lock_guard lock(g_moduleLock);
    auto connection = std::make_unique<Connection>(frameMode, sink);
    if (!connection->session.Connect(platform::FirstIPv4Address(name), port))
        return nullptr;
    return connection.release();
}

void Meshline_Disconnect(void* handle)
{
    if (!handle)
        return;
    std::lock_guard lock(g_moduleLock);
    AsConnection(handle)->session.Disconnect();
    delete AsConnection(handle);
}

int Meshline_IsConnected(void* handle)
{
    if (!handle)
        return 0;
    std::lock_guard lock(g_moduleLock);
    return AsConnection(handle)->session.IsConnected() ? 1 : 0;
}

int Meshline_SendPacket(void* handle, const char* data, int length)
{
    if (!handle)
        return 0;
    std::lock_guard lock(g_moduleLock);
    Connection* connection = AsConnection(handle);
    return connection->session.Send(connection->frameMode, data, length);
}

void Meshline_Release()
{
}
