#pragma once
// The request gate of the uploaders: hands a conversion or table-update request (JSON
// text) to the server. Two libraries are built from it, libReelgate.so for the
// lecture-content uploader and libPortreeveEx.so for the content uploader; each
// exports these three functions.
//
// A request is posted as UTF-8 JSON to "<base>ToMP4V3" or "<base>UpdateVCTableV3",
// where <base> is the value "URL" of section "Gate" in
// "<all-users data>/<gate name>/gate.ini" when that file sets one (a service address
// of its own: the server named by Portreeve_SetServerInfo is usually the file server,
// whose port speaks FTP), else "http://<host>:<port>/" of Portreeve_SetServerInfo.
// A 2xx answer accepts the request.
//
// The two request functions answer non-zero only for an accepted request. Their zero
// covers two cases a caller tells apart with Portreeve_GetLastResult: a refusal (a
// complete answer of another status, or a request that never reached the server) and a
// request that went out whole but got no complete answer in time (cut short, or too
// slow): the server may have taken that one, and sending it again may ask twice. Each
// outcome other than acceptance is logged with its reason.
#include "platform/WinTypes.h"

// What became of the calling thread's last request.
constexpr int kGateAccepted = 1;
constexpr int kGateRefused = 0;
constexpr int kGateNoAnswer = -1;

// The server the requests go to when the settings name no URL. The host must be a
// plain host name or address and the port 1 to 65535; otherwise every request is
// refused. Always 1.
SUITE_EXPORT int Portreeve_SetServerInfo(const wchar_t* host, int port);
// A conversion request; non-zero when the server accepted it.
SUITE_EXPORT int Portreeve_ToMP4V3(const wchar_t* json);
// A video-table update; non-zero when the server accepted it.
SUITE_EXPORT int Portreeve_UpdateVCTableV3(const wchar_t* json);
// The outcome of the calling thread's last request: kGateAccepted, kGateRefused or
// kGateNoAnswer (kGateRefused before any request).
SUITE_EXPORT int Portreeve_GetLastResult();
