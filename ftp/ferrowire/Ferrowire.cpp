#include "ftp/ferrowire/Ferrowire.h"

#include <mutex>
#include <string>
#include <unordered_set>

#include "ftp/ferrowire/FerrowireClient.h"
#include "ftp/ferrowire/FtpLog.h"
#include "platform/ModuleLog.h"

namespace {

// The handles given out and not yet freed. A handle that is not among them (never
// given out, or already freed) is refused like a null one instead of being used.
class HandleRegistry {
public:
    void Add(CFTPClientEx* client)
    {
        std::lock_guard lock(m_mutex);
        m_live.insert(client);
    }
    CFTPClientEx* Find(void* handle)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_live.find(static_cast<CFTPClientEx*>(handle));
        return it == m_live.end() ? nullptr : *it;
    }
    CFTPClientEx* Take(void* handle)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_live.find(static_cast<CFTPClientEx*>(handle));
        if (it == m_live.end())
            return nullptr;
        CFTPClientEx* client = *it;
        m_live.erase(it);
        return client;
    }

private:
    std::mutex m_mutex;
    std::unordered_set<CFTPClientEx*> m_live;
};

HandleRegistry g_handles;

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

}  // namespace

void Ferrowire_Init(const wchar_t* logFolderName) { SetFtpLogFolderName(logFolderName); }

void* Ferrowire_Connect(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password, int reserved)
{
    (void)reserved;
    return Ferrowire_ConnectCancellable(host, port, user, password, nullptr, nullptr);
}

void* Ferrowire_ConnectCancellable(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password,
                                   FerrowireCancelFunc cancelled, void* context)
{
    auto* client = new CFTPClientEx();
    if (cancelled)
        client->SetCancelCheck([cancelled, context] { return cancelled(context) != 0; });
    if (!client->ConnectEx(Text(host), port, Text(user), Text(password))) {
        delete client;
        return nullptr;
    }
    g_handles.Add(client);
    return client;
}

void Ferrowire_Disconnect(void* handle)
{
    CFTPClientEx* client = g_handles.Take(handle);
    if (!client)
        return;
    if (client->IsConnected()) {
        client->Disconnect();
        platform::LogWriteln(FALSE, L"CFTPClient::DisonnectEx() => SUCCESS");
    }
    delete client;
}

int Ferrowire_Download(void* handle, const wchar_t* serverPath, const wchar_t* localPath)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client ? client->Download(Text(serverPath), Text(localPath)) : 0;
}

int Ferrowire_Upload(void* handle, const wchar_t* localPath, const wchar_t* serverPath)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client ? client->Upload(Text(localPath), Text(serverPath)) : 0;
}

int Ferrowire_Replace(void* handle, const wchar_t* localPath, const wchar_t* serverPath)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client ? client->Replace(Text(localPath), Text(serverPath)) : 0;
}

int Ferrowire_NameTaken(void* handle)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client && client->NameTaken() ? 1 : 0;
}

long long Ferrowire_GetFileSize(void* handle, const wchar_t* serverPath)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client ? client->StoredSize(Text(serverPath)) : -1;
}

int Ferrowire_CreateFolder(void* handle, const wchar_t* serverFolder)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client ? client->CreateFolder(Text(serverFolder)) : 0;
}

int Ferrowire_DeleteFolder(void* handle, const wchar_t* serverFolder)
{
    CFTPClientEx* client = g_handles.Find(handle);
    return client ? client->DeleteFolder(Text(serverFolder)) : 0;
}

void Ferrowire_Release() {}
