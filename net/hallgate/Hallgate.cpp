#include "net/hallgate/Hallgate.h"

#include "net/linkmere/Linkmere.h"
#include "net/hallgate/SessionClient.h"

namespace {

// Built at load, torn down at unload.
hallgate::CSessionClient g_session;

}  // namespace

int Hallgate_ConnectToServer(const wchar_t* host, const unsigned& port) { return g_session.ConnectTo(host, port); }

void Hallgate_DisconnectFromServer() { g_session.Disconnect(); }

int QUOServer_SendPacket(WORD command, WORD sub, const wchar_t* text, int, WORD& replyCommand, WORD& replySub,
                         wchar_t* replyText, int& replyChars, int wait, int timeoutMs)
{
    return g_session.Request(command, sub, text, replyCommand, replySub, replyText, replyChars, wait != 0, timeoutMs);
}

int Hallgate_IsConnected() { return g_session.IsConnected(); }

void Hallgate_SetCallbackFunc(void* callback)
{
    g_session.SetCallback(reinterpret_cast<HallgateCallbackFunc>(callback));
}

void Hallgate_SetUseAutoReconnect(int on) { hallgate::CSessionClient::s_autoReconnect = on; }

void Hallgate_Release() { Linkmere_Release(); }

void Hallgate_Init(const char*) {}

void Hallgate_SetInfo(const wchar_t*) {}

// Payload encryption stays off for the classroom session.
void Hallgate_SetEncryptMethod(int) {}

int Hallgate_DeleteFolder(const wchar_t*) { return 1; }
