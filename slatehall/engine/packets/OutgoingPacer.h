#pragma once
// COutgoingPacer: the board packet sender's queue. A pen stroke's chunks must leave no
// closer together than a short gap (the chunk pause), so that a fast stroke does not
// flood the classroom server. The gap is kept here, in the sender: a packet that would
// come too early waits in the queue and a timer on the application's thread hands it
// on when its time has come; every later packet waits behind it, so the order stays
// the order of sending. Nothing waits on the caller's thread: pen input goes on at once.
// Packets are held back only on the application's thread (where the timer runs); on
// any other thread, or without an application, they go at once.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QTimer;

#include "slatehall/engine/packets/BoardPacketBodies.h"

class COutgoingPacer {
public:
    using Deliver = std::function<void(int type, const std::wstring& pageKey, boardpkt::ByteView body)>;
    using Clock = std::chrono::steady_clock;

    explicit COutgoingPacer(Deliver deliver);
    ~COutgoingPacer();
    COutgoingPacer(const COutgoingPacer&) = delete;
    COutgoingPacer& operator=(const COutgoingPacer&) = delete;

    // Hands a packet on now, or queues it while an earlier one waits or the gap after
    // the last paced packet has not passed. `gapAfter`: how long the next packet must
    // wait after this one (0 for none).
    void Send(int type, std::wstring pageKey, boardpkt::Bytes body, std::chrono::milliseconds gapAfter);
    // Packets waiting for their time (any thread).
    std::size_t Waiting() const;
    // Hands on every waiting packet at once, without the gaps (tests, shutdown).
    void Flush();

private:
    struct Packet {
        int type;
        // Shared by the packets of one page in a row: a fast stroke queues many.
        std::shared_ptr<const std::wstring> pageKey;
        boardpkt::Bytes body;
        std::chrono::milliseconds gapAfter;
    };
    // Hands on what is due; returns how long the next waiting packet still has to wait
    // (zero when none waits).
    Clock::duration DeliverDue(bool ignoreGaps);
    void ArmTimer(Clock::duration wait);
    void OnTimer();

    const Deliver m_deliver;
    mutable std::mutex m_mutex;
    std::deque<Packet> m_waiting;
    std::shared_ptr<const std::wstring> m_lastKey;  // the newest packet's page key
    Clock::time_point m_nextAllowed{};
    bool m_timerArmed = false;
    std::unique_ptr<QTimer> m_timer;  // made on first use, on the application's thread
    // Serialises deliveries, so that packets reach the observer in order even when a
    // flush and the timer meet.
    std::mutex m_deliverMutex;
};
