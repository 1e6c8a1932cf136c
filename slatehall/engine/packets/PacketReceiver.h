#pragma once
// The receive path of the board container: received packet texts go into the packet
// ring (bodies of up to 830 bytes in all copied into its nodes; larger ones as their
// own copy), and one receive worker takes them out in arrival order and routes each to
// the board its sender id names, or to the shared web view.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/PktBuffData.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

constexpr std::size_t kRingSenderChars = 80;
constexpr std::size_t kRingBodyBytes = 1000;
constexpr std::size_t kSmallPacketMaxBytes = 830;   // whole packet, header included
constexpr std::size_t kBigPacketLimitBytes = 38400; // dropped from here on
constexpr DWORD kReceiveWorkerStopWaitMs = 2000;

// What the receive path holds at most. A peer that sends faster than the boards apply
// (a flood, or a user-interface thread that is busy for long) is refused at the entry
// once the ring holds this many packets or bytes; what was taken is applied in full.
constexpr std::size_t kRingMaxPackets = 10000;
constexpr std::size_t kRingMaxBytes = 16 * 1024 * 1024;
// Nodes the ring keeps once it has run empty; the rest are freed.
constexpr std::size_t kRingIdleNodes = 64;
// Records waiting for the user-interface thread above which the receive worker leaves
// further packets in the ring.
constexpr std::size_t kMaxPendingRecords = 1024;
// While the boards hold that many, the receive worker looks again this often.
constexpr DWORD kBacklogRecheckMs = 1;

// The board's packets in the suite's packet ring (common/PktBuffData.h), bounded by
// kRingMaxPackets and kRingMaxBytes and keeping kRingIdleNodes nodes once it has run
// empty. A small body is copied into its node (whose buffer is kept for the next
// packet); a large one is queued as its own copy.
class CBoardPacketRing {
public:
    struct Packet {
        std::string tag;
        std::u16string sender;
        std::vector<std::uint8_t> body;
        int size = 0;  // bytes of a small body; 0 for a large one
    };
    enum class Push {
        Taken,
        TooLarge,  // a small body over 1000 bytes
        Full,      // the ring holds kRingMaxPackets packets or kRingMaxBytes bytes
    };

    CBoardPacketRing();

    // Appends a packet. `big` is the body of a large packet (size 0).
    Push PushServerPacket(std::u16string_view sender, const std::uint8_t* body, int size,
                          std::unique_ptr<std::vector<std::uint8_t>> big = nullptr);
    // The oldest packet; false when the ring is empty.
    bool PopServerPacket(Packet& out);
    bool HasPacket() const { return m_ring.HasEntry(); }
    std::size_t NodeCount() const { return m_ring.NodeCount(); }
    std::size_t PacketCount() const { return m_ring.Count(); }
    std::size_t QueuedBytes() const { return m_ring.Bytes(); }
    // Sleeps until a packet waits or `stop()` holds; whoever makes it hold calls WakeWaiters.
    template <typename Stop>
    bool WaitForPacket(Stop&& stop)
    {
        return m_ring.WaitForEntry(std::forward<Stop>(stop));
    }
    void WakeWaiters() { m_ring.WakeWaiters(); }

private:
    struct Entry {
        char16_t sender[kRingSenderChars] = {};
        int size = 0;
        std::vector<std::uint8_t> body;
    };
    common::CPktBuffData<Entry> m_ring;
};

// The container's receive path: the entry, the ring and the receive worker.
class CBoardPacketReceiver {
public:
    // Starts the receive worker at once; without it (`startWorker` false) packets stay
    // in the ring until ProcessReceivedPacket takes them.
    explicit CBoardPacketReceiver(IBoardPacketTarget& target, bool startWorker = true);
    ~CBoardPacketReceiver();
    CBoardPacketReceiver(const CBoardPacketReceiver&) = delete;
    CBoardPacketReceiver& operator=(const CBoardPacketReceiver&) = delete;

    // A received packet text (UTF-16, `chars` units): 1 when taken, or dropped for its
    // size or because the workers are stopping; 0 when it has no board id or the ring is
    // full (a flood: refused, with one log line per run of refusals).
    int ServerPacketReceived(const BYTE* text, int chars);
    // Applies one queued packet: 1 when one was taken, 0 when stopping or empty.
    int ProcessReceivedPacket();
    // Stops the receive worker (bounded wait) and the parked-packet worker. After it
    // returns no packet reaches a board through this receiver.
    void StopWorkers();

    CBoardPacketRing& Ring() { return m_ring; }
    std::uint64_t AppliedCount() const { return m_applied.load(); }

private:
    void ReceiveWorker();

    IBoardPacketTarget& m_target;
    CBoardPacketRing m_ring;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_applied{0};
    std::atomic<std::uint64_t> m_refused{0};  // refusals of the current flood
    std::shared_ptr<platform::Event> m_event;
    std::shared_ptr<platform::Event> m_finished;
    std::thread m_worker;
};

// The library's receive entry (what SLATEHALL_ServerPacketReceived calls): routes the
// text to the receiver installed by the board container; 0 while there is none.
void SetActivePacketReceiver(CBoardPacketReceiver* receiver);
int ServerPacketReceivedEntry(BYTE* text, int chars);
