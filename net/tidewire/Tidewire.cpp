#include "net/tidewire/Tidewire.h"

#include <openssl/ssl.h>

#include <memory>
#include <mutex>
#include <string>

#include "net/tidewire/NetConnection.h"
#include "platform/HostLookup.h"
#include "platform/ModuleLog.h"

using tidewire::CNetConnection;

CTidewire_transport::CTidewire_transport() = default;
CTidewire_transport::CTidewire_transport(const CTidewire_transport&) = default;
CTidewire_transport& CTidewire_transport::operator=(const CTidewire_transport&) = default;

namespace {

constexpr std::size_t kMaxHostChars = 63;

// Each connection keeps its own state and locks: no lock is shared between
// connections, so a connect waiting for its peer never holds up another connection.
std::mutex g_caFileLock;
std::string g_caFile;

std::string CaFile()
{
    std::lock_guard lock(g_caFileLock);
    return g_caFile;
}

CNetConnection* Connection(void* handle)
{
    return static_cast<CNetConnection*>(handle);
}

struct ModuleLifetime {
    ModuleLifetime()
    {
        // OpenSSL cleans up at exit in a handler it registers on first use. Using it
        // here, at load, puts that handler behind the teardown of every module that
        // loads this library, so connections still open then are closed first.
        OPENSSL_init_ssl(0, nullptr);
        platform::LogWriteln(FALSE, L"Tidewire DLL load");
    }
    ~ModuleLifetime() { platform::LogWriteln(FALSE, L"Tidewire DLL unload"); }
};
const ModuleLifetime g_lifetime;

}  // namespace

int Tidewire_Init(const char* caFile)
{
    std::lock_guard lock(g_caFileLock);
    g_caFile = caFile ? caFile : "";
    return 1;
}

void* Tidewire_Connect(int netType, const char* host, int port, CTidewire_transport* sink)
{
    if (!host || !sink)
        return nullptr;
    const std::string requestedHost(host);
    if (requestedHost.empty() || requestedHost.size() > kMaxHostChars)
        return nullptr;
    auto connection = std::make_unique<CNetConnection>(netType, CaFile());
    if (!connection->Open(platform::FirstIPv4Address(requestedHost), requestedHost, port, sink))
        return nullptr;
    return connection.release();
}

void Tidewire_Disconnect(void* handle)
{
    if (!handle)
        return;
    delete Connection(handle);
}

int Tidewire_IsConnected(void* handle)
{
    if (!handle)
        return 0;
    const auto* session = Connection(handle)->Session();
    return session && session->IsConnected() ? 1 : 0;
}

int Tidewire_SendPacket(void* handle, const char* data, int length, int queueLimit)
{
    return Tidewire_SendParts(handle, data, length, nullptr, 0, queueLimit);
}

int Tidewire_SendParts(void* handle, const char* first, int firstLength, const char* second, int secondLength,
                       int queueLimit)
{
    if (!handle || !first || firstLength <= 0 || secondLength < 0 || (secondLength > 0 && !second))
        return 0;
    auto* session = Connection(handle)->Session();
    if (!session)
        return 0;
    return session->Send({{first, static_cast<std::size_t>(firstLength)}, {second, static_cast<std::size_t>(secondLength)}},
                         queueLimit);
}

int Tidewire_WaitSent(void* handle, DWORD timeoutMs)
{
    if (!handle)
        return 0;
    auto* session = Connection(handle)->Session();
    return !session || session->WaitUntilSent(timeoutMs) ? 1 : 0;
}

void Tidewire_SetRemoteNet(void* handle, const char* host, int port)
{
    if (!handle || !host)
        return;
    if (auto* session = Connection(handle)->Session())
        session->SetRemote(host, port);
}

void Tidewire_Release()
{
}
