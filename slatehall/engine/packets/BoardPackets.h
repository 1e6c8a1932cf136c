#pragma once
// The board packets: one prototype per draw type in one registry, the outgoing hook
// that every packet builder ends in, the dispatch of received packets to the
// prototypes, and the parked-packet queue for local records whose page is not shown.
//
// Only content packets (type 19) leave the board, through the envelope
// (BoardPacketEnvelope.h); every other body is built and handed to the outgoing hook,
// which keeps it local. The receivers accept every type all the same.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

constexpr std::size_t kBoardPktKeyChars = 128;
constexpr std::size_t kBoardPktBodySize = 568;
constexpr const char* kServerPacketTag = "SVR_PKT_TCP";

// A local board packet: the page it belongs to, its authority flag, type and body.
struct stBOARD_PKT {
    char16_t pageKey[kBoardPktKeyChars];  // NUL-terminated
    std::int16_t flag;
    std::int16_t type;
    std::int32_t size;  // body bytes
    std::uint8_t body[kBoardPktBodySize];
};

// A local record with its page key, or nothing when the key (128 characters or more)
// or the body (over 568 bytes) does not fit: a cut key would name another page.
std::optional<stBOARD_PKT> MakeBoardPacket(int type, int flag, const std::wstring& pageKey, boardpkt::ByteView body);

// Root of the packet classes; one static prototype per draw type.
class CPkt {
public:
    explicit CPkt(int type) : m_type(type) {}
    virtual ~CPkt() = default;
    CPkt(const CPkt&) = delete;
    CPkt& operator=(const CPkt&) = delete;

    int GetType() const { return m_type; }

    // Pointer hooks of the pointer tool; `pagePoint` is already in page coordinates.
    virtual void OnPointerDown(UINT flags, POINT pagePoint);
    virtual void OnPointerUp(UINT flags, POINT pagePoint);
    virtual void OnPointerMove(UINT flags, POINT pagePoint);
    virtual int GetState() const { return 0; }
    // A web record (types 22, 23) for the shared web view.
    virtual void ReceiveHtml(IPacketWebView* web, boardpkt::ByteView body, int flag);
    // Applies a received body to a canvas; `authority` above 1 scrolls it into view.
    virtual void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority);

private:
    int m_type;
};

// The prototype of a type, or null (types 0, 10, 45 and anything out of range).
CPkt* FindPacketPrototype(int type);
// Every prototype in registry order (43).
const std::vector<CPkt*>& PacketPrototypes();

// What the packet layer has the host tell the user.
enum class BoardNotice {
    PacketTooLarge,  // an envelope of kEnvelopeLimitChars or more was refused
};

// The host side of the packet layer: the board container's answers, callable from any
// thread (the upload worker sends content packets). Unset members mean "no container".
struct BoardPacketHost {
    std::function<bool()> containerExists;
    std::function<std::wstring()> activeBoardId;   // the sender's active board id
    std::function<std::wstring()> activePageKey;   // current page of the active canvas; empty when none
};
void SetBoardPacketHost(BoardPacketHost host);
bool BoardContainerExists();
std::wstring ActiveBoardId();
std::wstring ActivePageKey();
// How the host tells the user a notice: called from any thread, the host shows it on
// its own. Without a handler the notice is dropped.
using BoardNoticeHandler = std::function<void(BoardNotice)>;
void SetBoardNoticeHandler(BoardNoticeHandler handler);
void TellBoardUser(BoardNotice notice);

// The library-wide authority mode that an authority of -1 stands for.
void SetPacketAuthorityMode(int mode);
int GetPacketAuthorityMode();

// The local packet hook: drawing packets stay on this machine. A packet with bytes,
// posted while a container exists, is queued for the outgoing observer (tests, a later
// transport), which sees the built packets in the order they were posted; true then,
// else false. Posted while no observer is set, it is let go at once (true). A packet posted with `gapAfter` holds the packets after it back for that
// long (a pen stroke's chunks): those wait in the queue and reach the observer from a
// timer of the application's thread, never delaying the poster.
using OutgoingPacketObserver = std::function<void(int type, const std::wstring& pageKey, boardpkt::ByteView body)>;
void SetOutgoingPacketObserver(OutgoingPacketObserver observer);
bool PostLocalPacket(int type, boardpkt::ByteView body,
                     std::chrono::milliseconds gapAfter = std::chrono::milliseconds(0));
// The same for a body built for it, which the queue takes over without a copy.
bool PostBuiltPacket(int type, boardpkt::Bytes body, std::chrono::milliseconds gapAfter = std::chrono::milliseconds(0));
// Packets waiting in the sender's queue, and handing them all on at once (tests).
std::size_t OutgoingPacketsWaiting();
void FlushOutgoingPackets();

// The packet classes. Every builder makes its body and posts it to the local packet
// hook; its result is the hook's.
class CPktRect : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
    static bool OnLButtonUp(const std::wstring& owner, int type, COLORREF line, COLORREF fill, int width, int number,
                            LONG left, LONG top, LONG right, LONG bottom);
    static bool PostClearPage();
};

class CPktPoly : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
    // One chunk of a stroke: at most 60 points travel. `gapAfter`: see PostLocalPacket.
    static bool Post(const std::vector<POINT>& points, const std::wstring& owner, int type, COLORREF color, int width,
                     int number, std::chrono::milliseconds gapAfter = std::chrono::milliseconds(0));
};

class CPktText : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
    static bool Post(const LOGFONTW& font, const std::wstring& text, int type, COLORREF color, const std::wstring& owner,
                     int number, const RECT& rect);
};

// Marks and checks; screen captures share the receiver.
class CPktMark : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

class CPktScrCap : public CPktMark {
public:
    using CPktMark::CPktMark;
};

class CPktScroll : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
    static bool Post(int x, int y);
};

class CPktZoom : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

class CPktPtmode : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

class CPktChangeView : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

class CPktContent : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

class CPktHtmlUrl : public CPkt {
public:
    using CPkt::CPkt;
    void ReceiveHtml(IPacketWebView* web, boardpkt::ByteView body, int flag) override;
};

// The pointer tool's hooks: down and every third move with the left button build the
// pointer body; up hands a pointer packet to the outgoing hook.
class CPktPointer : public CPkt {
public:
    using CPkt::CPkt;
    void OnPointerDown(UINT flags, POINT pagePoint) override;
    void OnPointerUp(UINT flags, POINT pagePoint) override;
    void OnPointerMove(UINT flags, POINT pagePoint) override;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
    const boardpkt::PointBody& LastBody() const { return m_body; }

private:
    boardpkt::PointBody m_body;
    static inline int s_moveCalls = 0;  // library-wide, reset after each packet
};

class CPktObjTouch : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

class CPktObjTouchGroup : public CPkt {
public:
    using CPkt::CPkt;
    void Receive(IPacketCanvas* canvas, boardpkt::ByteView body, int authority) override;
};

bool PostImagePacket(const std::wstring& path, const std::wstring& owner, int type, int number, int x, int y);
bool PostObjTouchPacket(const std::wstring& targetOwner, const std::wstring& sender, int type, int number, int action,
                        int targetNumber, int dx, int dy);
bool PostObjTouchGroupPacket(const std::wstring& targetOwner, const std::vector<int>& numbers,
                             const std::wstring& sender, int number, int count, int dx, int dy);
// The content text through the envelope (type 19): 1 when the server took it.
int SendContentPacket(const std::wstring& fileName, const std::wstring& kind, const std::wstring& pageName, int flag);
// The project number of the board library settings: in project 2000 content packets
// are not applied and the shared list is read in its project form.
void SetBoardProjectId(int project);
int GetBoardProjectId();
// The desktop's vertical pixels per inch for text point sizes (96 until set).
void SetDesktopDpiY(int dpi);

// Received packets. `body` of a server packet is the UTF-16 text after the board id:
// the decimal type, U+0001, then the type's body.
int DispatchReceivedPacket(const char* tag, boardpkt::ByteView body, const std::shared_ptr<IPacketCanvas>& canvas,
                           const stBOARD_PKT* record);
int ApplyServerPacket(boardpkt::ByteView body, IPacketCanvas* canvas);
int ReceivedPacket_Server(boardpkt::ByteView body, IPacketWebView* web);
int DispatchHtmlUrlPacket(const stBOARD_PKT& record, IPacketWebView* web);

// Local records: applied when their page is on screen, else parked until it is (or
// for at most 60 s; at most 1000 are kept). Content records are never parked.
int QueueReceivedPacket(const std::shared_ptr<IPacketCanvas>& canvas, const stBOARD_PKT& record);
// One pass over the parked records; returns how many are left.
int FlushPacketQueue();
int GetParkedPacketCount();
bool IsPacketWorkerRunning();
void StopPacketWorker();
constexpr DWORD kParkedPacketMaxAgeMs = 60000;
constexpr std::size_t kParkedPacketCap = 1000;
constexpr DWORD kPacketWorkerPeriodMs = 100;
