#pragma once
// The drawing packets the tools build, and the outgoing hook they are handed to.
//
// The board packet layer (slatehall/engine/packets, branch `packets`) takes these
// over when the branches meet: its body encoders replace the ones below and its
// SendBoardPacket replaces the hook. Until then the bodies are built here, byte for
// byte, and kept local: nothing in the room receives drawing packets.
//
// Bodies are little-endian; an owner is 80 UTF-16 characters (cut, NUL-padded).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

namespace boardpkt {

constexpr std::size_t kRectBodySize = 192;
constexpr std::size_t kStrokeHeaderSize = 172;
constexpr std::size_t kStrokeBufferSize = 412;  // at most 60 points
constexpr std::size_t kObjTouchBodySize = 340;
constexpr std::size_t kGroupBodySize = 540;
constexpr int kGroupMaxNumbers = 50;
constexpr std::size_t kPointerBodySize = 8;

// The stroke end marker.
constexpr POINT kEndMarker{-11111, -11111};

// Outgoing hook: every built body with its draw type. Tests observe it; without a
// hook the body is dropped.
using OutgoingHook = std::function<void(int type, const std::vector<std::uint8_t>& body)>;
void SetOutgoingHook(OutgoingHook hook);
void SendBoardPacket(int type, std::vector<std::uint8_t> body);

// CPktRect::OnLButtonUp.
void SendRectPacket(const std::wstring& owner, int type, COLORREF line, COLORREF fill, int width, int number,
                    const RECT& rect);
// CPktPoly::Send: 172 + 4 x count bytes; the points are cut at 60.
void SendStrokePacket(std::span<const POINT> points, const std::wstring& owner, int type, COLORREF color, int width,
                      int number);
// SendObjTouchPacket.
void SendObjTouchPacket(const std::wstring& targetOwner, const std::wstring& sender, int type, int number, int action,
                        int targetNumber, int dx, int dy);
// SendObjTouchGroupPacket: at most 50 numbers travel.
void SendObjTouchGroupPacket(const std::wstring& targetOwner, std::span<const int> numbers, const std::wstring& sender,
                             int number, int count, int dx, int dy);
// The pointer body: x, y in page coordinates.
void SendPointerPacket(POINT point);

// Decoders for tests and the merge check.
struct StrokeBody {
    COLORREF color = 0;
    std::wstring owner;
    int number = 0;
    int width = 0;
    std::vector<POINT> points;
};
bool DecodeStroke(const std::vector<std::uint8_t>& body, StrokeBody& out);
struct RectBody {
    RECT rect{};
    COLORREF line = 0;
    COLORREF fill = 0;
    int width = 0;
    std::wstring owner;
    int number = 0;
};
bool DecodeRect(const std::vector<std::uint8_t>& body, RectBody& out);
struct TouchBody {
    int action = 0;
    std::wstring sender;
    int number = 0;
    int dx = 0;
    int dy = 0;
    std::wstring targetOwner;
    int targetNumber = 0;          // object touch
    std::vector<int> targetNumbers;  // group move (count used)
};
bool DecodeObjTouch(const std::vector<std::uint8_t>& body, TouchBody& out);
bool DecodeGroup(const std::vector<std::uint8_t>& body, TouchBody& out);

}  // namespace boardpkt
