#pragma once
// The receive path of the board container: received packet texts go into a ring of
// pre-allocated nodes (bodies of up to 830 bytes in all; larger ones as their own
// copy), and one receive worker takes them out in arrival order and routes each to the
// board its sender id names, or to the shared web view.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Sync.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

constexpr std::size_t kRingTagBytes = 80;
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

// The ring: a circular list of nodes that grows by one node when every node is in use,
// and gives back all but kRingIdleNodes nodes each time it runs empty. Push and pop
// exclude each other through a test-and-set flag.
class CPktBuffData {
public:
    struct Node {
        int used = 0;
        char tag[kRingTagBytes] = {};
        char16_t sender[kRingSenderChars] = {};
        int size = 0;  // 0: the body is in `big`
        std::uint8_t body[kRingBodyBytes] = {};
        std::unique_ptr<std::vector<std::uint8_t>> big;  // a large body, queued as its own copy
        Node* next = nullptr;
    };
    struct Packet {
        std::string tag;
        std::u16string sender;
        std::vector<std::uint8_t> body;
        int size = 0;
    };
    enum class Push {
        Taken,
        TooLarge,  // a node body over 1000 bytes
        Full,      // the ring holds kRingMaxPackets packets or kRingMaxBytes bytes
    };

    CPktBuffData();
    ~CPktBuffData();
    CPktBuffData(const CPktBuffData&) = delete;
    CPktBuffData& operator=(const CPktBuffData&) = delete;

    // Appends a packet. `big` is the body of a large packet (size 0).
    Push PushServerPacket(std::u16string_view sender, const std::uint8_t* body, int size,
                          std::unique_ptr<std::vector<std::uint8_t>> big = nullptr);
    // The oldest packet; false when the ring is empty.
    bool PopServerPacket(Packet& out);
    // True when the node at the read cursor holds a packet.
    bool HasPacket();
    std::size_t NodeCount();
    std::size_t PacketCount();
    std::size_t QueuedBytes();

private:
    void Lock();
    void Unlock() { m_busy.clear(std::memory_order_release); }
    // A counter read under the flag.
    std::size_t Read(const std::size_t& field);
    static void Fill(Node& node, std::u16string_view sender, const std::uint8_t* body, int size,
                     std::unique_ptr<std::vector<std::uint8_t>> big);
    // Under the flag, with every node free: frees the nodes beyond kRingIdleNodes.
    void TrimIdleNodes();

    Node* m_write;
    Node* m_read;
    Node* m_lastFilled;  // the node filled last: a new node goes in behind it
    std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    std::size_t m_nodes = 1;
    std::size_t m_packets = 0;
    std::size_t m_bytes = 0;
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

    CPktBuffData& Ring() { return m_ring; }
    std::uint64_t AppliedCount() const { return m_applied.load(); }

private:
    void ReceiveWorker();

    IBoardPacketTarget& m_target;
    CPktBuffData m_ring;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::uint64_t> m_applied{0};
    std::atomic<std::uint64_t> m_refused{0};  // refusals of the current flood
    std::shared_ptr<platform::Event> m_event;
    std::shared_ptr<platform::Event> m_finished;
    // Set by every packet pushed (and by a stop): wakes the worker from an empty ring.
    platform::Event m_arrived{false, false};
    std::thread m_worker;
};

// The library's receive entry (what SLATEHALL_ServerPacketReceived calls): routes the
// text to the receiver installed by the board container; 0 while there is none.
void SetActivePacketReceiver(CBoardPacketReceiver* receiver);
int ServerPacketReceivedEntry(BYTE* text, int chars);
