#include "slatehall/engine/packets/PacketReceiver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/ThreadName.h"
#include "slatehall/engine/packets/BoardPackets.h"

namespace {

char16_t UnitAt(const BYTE* text, std::size_t index)
{
    return static_cast<char16_t>(text[2 * index] | (text[2 * index + 1] << 8));
}

std::mutex g_entryMutex;
CBoardPacketReceiver* g_receiver = nullptr;

}  // namespace

CBoardPacketRing::CBoardPacketRing() : m_ring(common::RingLimits{kRingMaxPackets, kRingMaxBytes, kRingIdleNodes}) {}

CBoardPacketRing::Push CBoardPacketRing::PushServerPacket(std::u16string_view sender, const std::uint8_t* body,
                                                          int size, std::unique_ptr<std::vector<std::uint8_t>> big)
{
    if (size < 0 || static_cast<std::size_t>(size) > kRingBodyBytes)
        return Push::TooLarge;
    const std::size_t bytes = big ? big->size() : static_cast<std::size_t>(size);
    const common::RingPush pushed = m_ring.Push(bytes, [&](Entry& entry) {
        std::fill(std::begin(entry.sender), std::end(entry.sender), u'\0');
        std::copy_n(sender.begin(), std::min(sender.size(), kRingSenderChars - 1), entry.sender);
        entry.size = size;
        if (big)
            entry.body = std::move(*big);
        else
            entry.body.assign(body, body + size);
    });
    return pushed == common::RingPush::Taken ? Push::Taken : Push::Full;
}

bool CBoardPacketRing::PopServerPacket(Packet& out)
{
    return m_ring.Pop([&](Entry& entry) {
        out.tag = kServerPacketTag;
        out.sender.assign(entry.sender, std::find(entry.sender, entry.sender + kRingSenderChars, u'\0'));
        out.size = entry.size;
        if (entry.size > 0) {
            out.body.assign(entry.body.begin(), entry.body.end());  // the node keeps its buffer
        } else {
            out.body = std::move(entry.body);
            entry.body = {};
        }
    });
}

CBoardPacketReceiver::CBoardPacketReceiver(IBoardPacketTarget& target, bool startWorker)
    : m_target(target),
      m_event(std::make_shared<platform::Event>(true, false)),
      m_finished(std::make_shared<platform::Event>(true, false))
{
    if (startWorker)
        m_worker = std::thread([this] { ReceiveWorker(); });
}

CBoardPacketReceiver::~CBoardPacketReceiver()
{
    StopWorkers();
    std::lock_guard lock(g_entryMutex);
    if (g_receiver == this)
        g_receiver = nullptr;
}

int CBoardPacketReceiver::ServerPacketReceived(const BYTE* text, int chars)
{
    if (!text || chars <= 0)
        return 0;
    const std::size_t count = static_cast<std::size_t>(chars);
    // The board id is the first field; separators before it are skipped.
    std::size_t start = 0;
    while (start < count && UnitAt(text, start) == u'\x01')
        ++start;
    std::size_t end = start;
    while (end < count && UnitAt(text, end) != u'\x01' && UnitAt(text, end) != 0)
        ++end;
    if (end == start)
        return 0;
    if (end - start >= kRingSenderChars) {
        // A cut id could name another board.
        platform::LogWriteln(1, L"[Slatehall] packet refused: board id of %d characters", static_cast<int>(end - start));
        return 0;
    }
    std::u16string sender;
    for (std::size_t i = start; i < end; ++i)
        sender += UnitAt(text, i);
    if (m_stopping)
        return 1;
    const std::size_t whole = 2 * count;
    const std::size_t bodyStart = std::min(2 * (end + 1), whole);
    const std::uint8_t* body = text + bodyStart;
    const std::size_t bodySize = whole - bodyStart;
    CBoardPacketRing::Push pushed = CBoardPacketRing::Push::Taken;
    if (whole <= kSmallPacketMaxBytes) {
        pushed = m_ring.PushServerPacket(sender, body, static_cast<int>(bodySize));
    } else if (whole < kBigPacketLimitBytes) {
        // Each large body is queued as its own copy, so the next one cannot overwrite it.
        auto copy = std::make_unique<std::vector<std::uint8_t>>(body, body + bodySize);
        pushed = m_ring.PushServerPacket(sender, nullptr, 0, std::move(copy));
    }
    if (pushed == CBoardPacketRing::Push::Full) {
        if (m_refused++ == 0)
            platform::LogWriteln(1, L"[Slatehall] board packets refused: %d packets waiting to be applied",
                                 static_cast<int>(m_ring.PacketCount()));
        return 0;
    }
    if (const std::uint64_t refused = m_refused.exchange(0))
        platform::LogWriteln(1, L"[Slatehall] board packets taken again after %d refused", static_cast<int>(refused));
    return 1;
}

int CBoardPacketReceiver::ProcessReceivedPacket()
{
    if (m_stopping)
        return 0;
    CBoardPacketRing::Packet packet;
    if (!m_ring.PopServerPacket(packet))
        return 0;
    const boardpkt::ByteView body(packet.body.data(), packet.body.size());
    const std::wstring sender = platform::FromUtf16(packet.sender);
    int applied = 0;
    if (auto canvas = m_target.FindBoardCanvas(sender))
        applied = DispatchReceivedPacket(packet.tag.c_str(), body, canvas, nullptr);
    if (!applied) {
        if (auto web = m_target.SharedWebView())
            ReceivedPacket_Server(body, web.get());
    }
    ++m_applied;
    return 1;
}

void CBoardPacketReceiver::ReceiveWorker()
{
    platform::NameCurrentThread("board receive");
    // Queued packets are drained back to back. With the ring empty the worker sleeps
    // until a packet is pushed or a stop is asked for: idle costs nothing. Only while
    // the boards still have many records to apply (the worker hands records over
    // without waiting, so it never blocks on the user-interface thread) does it look
    // again every kBacklogRecheckMs. The stop event ends the loop either way.
    while (!m_event->IsSet() && !m_stopping) {
        if (!m_ring.HasPacket()) {
            m_ring.WaitForPacket([this] { return m_stopping.load() || m_event->IsSet(); });
            continue;
        }
        if (m_target.PendingRecords() < kMaxPendingRecords)
            ProcessReceivedPacket();
        else
            m_event->Wait(kBacklogRecheckMs);
    }
    m_event->Reset();
    m_finished->Set();
}

void CBoardPacketReceiver::StopWorkers()
{
    m_stopping = true;
    if (m_worker.joinable()) {
        m_event->Set();
        m_ring.WakeWaiters();
        // The worker leaves after the packet it is routing, which only queues records;
        // it is always joined so that it never outlives the boards.
        if (!m_finished->Wait(kReceiveWorkerStopWaitMs))
            platform::LogWriteln(1, L"[Slatehall] receive worker still applying a packet after %d ms",
                                 static_cast<int>(kReceiveWorkerStopWaitMs));
        m_worker.join();
    }
    StopPacketWorker();
}

void SetActivePacketReceiver(CBoardPacketReceiver* receiver)
{
    std::lock_guard lock(g_entryMutex);
    g_receiver = receiver;
}

int ServerPacketReceivedEntry(BYTE* text, int chars)
{
    std::lock_guard lock(g_entryMutex);
    return g_receiver ? g_receiver->ServerPacketReceived(text, chars) : 0;
}
