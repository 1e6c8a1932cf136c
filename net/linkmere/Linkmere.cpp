#include "net/linkmere/Linkmere.h"

#include <atomic>
#include <memory>

#include "kits/cipherwell/Cipherwell.h"
#include "net/linkmere/SessionClient.h"
#include "platform/ModuleLog.h"

using linkmere::CSessionClient;

namespace {

constexpr int kNoEncryption = -1;
// The SEED method of later connections, or kNoEncryption.
std::atomic<int> g_seedMethod{kNoEncryption};

CSessionClient* Session(void* handle)
{
    return static_cast<CSessionClient*>(handle);
}

struct ModuleLifetime {
    ModuleLifetime() { platform::LogWriteln(FALSE, L"Linkmere DLL load"); }
    ~ModuleLifetime() { platform::LogWriteln(FALSE, L"Linkmere DLL unload"); }
};
const ModuleLifetime g_lifetime;

}  // namespace

int Linkmere_Init(const char* caFile)
{
    using namespace linkmere;
    platform::LogWriteln(FALSE, L"Linkmere_Init() => PKT_HEADER_MAIN : %d", static_cast<int>(PKT_HEADER_MAIN));
    platform::LogWriteln(FALSE, L"Linkmere_Init() => PKT_HEADER_RELAY : %d", static_cast<int>(PKT_HEADER_RELAY));
    platform::LogWriteln(FALSE, L"Linkmere_Init() => PKT_HEADER_DCON : %d", static_cast<int>(PKT_HEADER_DCON));
    platform::LogWriteln(FALSE, L"Linkmere_Init() => PKT_HEADER_RCON : %d", static_cast<int>(PKT_HEADER_RCON));
    platform::LogWriteln(FALSE, L"Linkmere_Init() => PKT_HEADER_RCOP : %d", static_cast<int>(PKT_HEADER_RCOP));
    return Tidewire_Init(caFile);
}

void Linkmere_Release()
{
    Tidewire_Release();
}

void Linkmere_SetEncryptMethod(int method)
{
    g_seedMethod = method == 1 ? 0 : method == 2 ? 1 : kNoEncryption;
}

void* Linkmere_Connect(int netType, int frameMode, const char* host, int port, CLinkmere_transport* sink)
{
    if (!sink || frameMode < 0 || frameMode > 3)
        return nullptr;
    const int method = g_seedMethod;
    void* encrypt = nullptr;
    void* decrypt = nullptr;
    if (method != kNoEncryption) {
        encrypt = Cipherwell_Create(1, method);
        decrypt = Cipherwell_Create(0, method);
    }
    auto session = std::make_unique<CSessionClient>(sink, frameMode, encrypt, decrypt);
    if (method != kNoEncryption && (!encrypt || !decrypt))
        return nullptr;  // never fall back to sending in the clear
    void* transport = Tidewire_Connect(netType, host, port, session.get());
    if (!transport)
        return nullptr;
    session->SetTransport(transport);
    return session.release();
}

void Linkmere_Disconnect(void* handle)
{
    if (!handle)
        return;
    Tidewire_Disconnect(Session(handle)->Transport());
    delete Session(handle);
}

int Linkmere_IsConnected(void* handle)
{
    return handle ? Tidewire_IsConnected(Session(handle)->Transport()) : 0;
}

int Linkmere_SendPacket(void* handle, const char* data, int length, int queueLimit)
{
    return handle ? Session(handle)->SendDataFrame(data, length, queueLimit) : 0;
}

int Linkmere_RequestRCOPID(void* handle)
{
    if (!handle)
        return 0;
    Session(handle)->SendControlFrame(linkmere::PKT_HEADER_RCOP, 0);
    return 1;
}

int Linkmere_RequestRCON(void* handle, DWORD sessionId)
{
    if (!handle)
        return 0;
    Session(handle)->SendControlFrame(linkmere::PKT_HEADER_RCON, static_cast<int>(sessionId));
    return 1;
}

int Linkmere_SetDCON(void* handle)
{
    if (!handle)
        return 0;
    Session(handle)->SendControlFrame(linkmere::PKT_HEADER_DCON, 0);
    return 1;
}

int Linkmere_WaitSent(void* handle, DWORD timeoutMs)
{
    return handle ? Tidewire_WaitSent(Session(handle)->Transport(), timeoutMs) : 0;
}
