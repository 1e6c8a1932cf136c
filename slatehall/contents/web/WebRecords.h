#pragma once
// The web records of the board packets and how they reach the shared web view.
//
// Web page body (type 22): the page address, UTF-16LE, NUL-terminated.
// Web scroll body (type 23): x and y (32-bit signed, little-endian), then a UTF-16LE
// text; the scroll sender builds it in a 568-byte buffer with an empty text and the
// declared size 2 x length + 9.
//
// A server packet body (as the receive ring holds it) is a UTF-16LE text: the decimal
// type up to U+0001 (leading separators skipped), then the record body. A local record
// (stBOARD_PKT) is 832 bytes: page key (128 UTF-16 characters), flag (16-bit), type
// (16-bit), body size (32-bit), body (568 bytes).
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class CHtmlURLShare;

// Commands of SLATEHALL_WebControlCommand.
enum eWebTool : int {
    WEBTOOL_NONE = 0,
    WEBTOOL_NAVIGATE = 1,
    WEBTOOL_BACK = 2,
    WEBTOOL_FORWARD = 3,
    WEBTOOL_STOP = 4,
    WEBTOOL_REFRESH = 5,
    WEBTOOL_SYNC = 6,
    WEBTOOL_CAPTURE = 7,
};

namespace webshare {

constexpr int kDrawWebPage = 22;
constexpr int kDrawWebScroll = 23;
// The buffer every record body is built in.
constexpr int kRecordBodyBytes = 568;
constexpr int kLocalRecordBytes = 832;
constexpr const char* kServerPacketTag = "SVR_PKT_TCP";

std::vector<BYTE> BuildWebPageBody(std::u16string_view address);
// A 568-byte buffer holding x, y and `text` (cut to fit, NUL-terminated); `declaredSize`
// gets 2 x length + 9 (length of the whole text).
std::vector<BYTE> BuildWebScrollBody(int x, int y, std::u16string_view text, int& declaredSize);
// A server packet body: the type in decimal, U+0001, then `body`.
std::vector<BYTE> BuildServerPacketBody(int type, const std::vector<BYTE>& body);
// A local record (stBOARD_PKT) with an empty page key.
std::vector<BYTE> BuildLocalRecord(int type, int flag, const std::vector<BYTE>& body);

// The UTF-16LE text at the start of `bytes`, up to its NUL or the end.
std::wstring ReadUtf16Text(const BYTE* bytes, int size);

// The receive entries below, delivering the web page or web scroll record as a typed
// record (WM_TYPEDRECORD) to any window that handles it (the web view's handle in the
// board).
void ReceiveHtmlTo(HWND window, int type, const BYTE* body, int size);
int ReceivedServerPacketTo(HWND window, int size, const BYTE* body);
int DispatchLocalRecordTo(HWND window, const BYTE* record);
int DispatchReceivedPacketTo(const char* tag, const BYTE* record, HWND window, int size);

}  // namespace webshare

// Hands a web scroll record to the outgoing packet hook. The hook's result, 0 without one.
bool PostWebScrollPacket(int x, int y);

// The web prototype's receiver: makes the draw-data record of a web page or web scroll
// body and sends it to the view. Other types, and a scroll body shorter than its two
// numbers, are ignored.
void ReceiveHtml(CHtmlURLShare* view, int type, const BYTE* body, int size, int flag);

// The receive path's entries for the web view. A server packet (the tag "SVR_PKT_TCP",
// any case) goes to ReceivedWebPacket_Server; another tag with a record type above 0 to
// DispatchHtmlUrlPacket. Their result, 0 otherwise.
int DispatchReceivedPacketToWeb(const char* tag, const BYTE* record, CHtmlURLShare* view, int size);
// A server packet body of `size` bytes (0: the container's big-packet buffer). Only types
// 22 and 23 with a registered prototype are taken: 1, else 0.
int ReceivedWebPacket_Server(int size, const BYTE* body, CHtmlURLShare* view);
// A local record of type 22 or 23 with a registered prototype: 1, else 0.
int DispatchHtmlUrlPacket(const BYTE* record, CHtmlURLShare* view);
