#pragma once
// The classroom session: one connection per process to the classroom packet server,
// request/reply with the session command packet, keep-alive, reconnect after a drop
// and a callback for the server's notifications.
#include "platform/WinTypes.h"

// Commands carried by the suite (requests are sent with sub 1; reply sub 2 = success).
constexpr WORD CMD_KEEP_ALIVE = 97;
constexpr WORD CMD_SERVER_TIME = 177;
constexpr WORD CMD_SQL_QUERY = 620;
constexpr WORD CMD_SQL_EXECUTE = 621;
constexpr WORD CMD_SITE_SQL_QUERY = 622;
constexpr WORD CMD_SITE_SQL_EXECUTE = 623;
constexpr WORD CMD_BOARD_RELAY = 224;
// Only handed to the callback when the session is lost for good; never sent.
constexpr WORD CMD_CONNECTION_LOST = 0xFFFF;

constexpr WORD CMD_SUB_REQUEST = 1;
constexpr WORD CMD_SUB_SUCCESS = 2;

// Called for notifications (command, sub, text, characters) and with
// CMD_CONNECTION_LOST, sub 0, no text and 0 characters.
using HallgateCallbackFunc = void (*)(WORD command, WORD sub, const wchar_t* text, int chars);

// 1 when connected and a session id was answered; 0 otherwise.
SUITE_EXPORT int Hallgate_ConnectToServer(const wchar_t* host, const unsigned& port);
SUITE_EXPORT void Hallgate_DisconnectFromServer();
// One request. `text` may be null; `textChars` is not read. With `wait` the call
// returns 1 only when the reply with the same command arrived within `timeoutMs`,
// and hands out its command, sub and text (UTF-8 converted, terminated; the buffer
// must hold PKT_TEXT_LEN characters). A reply text that does not fit that buffer
// whole fails the request (0, outputs untouched). A late reply to a request that
// timed out is dropped, never taken as the answer to a later one. Returns 0 at once
// while reconnecting.
SUITE_EXPORT int QUOServer_SendPacket(WORD command, WORD sub, const wchar_t* text, int textChars, WORD& replyCommand,
                                      WORD& replySub, wchar_t* replyText, int& replyChars, int wait, int timeoutMs);
SUITE_EXPORT int Hallgate_IsConnected();
SUITE_EXPORT void Hallgate_SetCallbackFunc(void* callback);
SUITE_EXPORT void Hallgate_SetUseAutoReconnect(int on);
SUITE_EXPORT void Hallgate_Release();
SUITE_EXPORT void Hallgate_Init(const char* text);
SUITE_EXPORT void Hallgate_SetInfo(const wchar_t* text);
SUITE_EXPORT void Hallgate_SetEncryptMethod(int method);
SUITE_EXPORT int Hallgate_DeleteFolder(const wchar_t* path);
