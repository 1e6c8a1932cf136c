#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "slatehall/engine/model/DrawTypes.h"

// Local records whose page is not on screen wait here, in arrival order, for their
// page or their age limit; a worker thread looks at them while any wait.
using boardpkt::ByteView;

namespace {

// The parked-packet queue.
struct Parked {
    std::shared_ptr<IPacketCanvas> canvas;
    stBOARD_PKT record;
    std::chrono::system_clock::time_point parkedAt;
};

struct ParkedQueue {
    std::mutex mutex;  // the map and the last key
    // Held from taking records out to handing them to their canvas, by a flush and by a
    // record applied at once: two passes (the worker's and a receive path's) would each
    // take a share of one page's records and hand them over interleaved, and a record
    // for the page on screen could overtake older parked ones still being handed over.
    // Recursive: a canvas may receive a record while it takes one. Canvases only queue
    // what they take, so no other lock is waited on while it is held.
    std::recursive_mutex delivery;
    // Keyed by arrival: the oldest packet first.
    std::map<std::uint64_t, std::unique_ptr<Parked>> map;
    std::uint64_t lastKey = 0;
    std::mutex workerMutex;  // the worker thread and its event
    std::thread worker;
    std::shared_ptr<platform::Event> event;     // ends the worker
    std::shared_ptr<platform::Event> finished;  // set by the worker as it leaves
    std::atomic<bool> running{false};
    std::wstring lastPageKey;  // the page key of the last local record routed
};

ParkedQueue& Queue()
{
    static ParkedQueue queue;
    return queue;
}

std::wstring RecordKey(const stBOARD_PKT& record)
{
    std::u16string key(record.pageKey, std::find(record.pageKey, record.pageKey + kBoardPktKeyChars, u'\0'));
    return platform::FromUtf16(key);
}

int ApplyRecord(IPacketCanvas* canvas, const stBOARD_PKT& record)
{
    CPkt* prototype = FindPacketPrototype(record.type);
    if (!prototype)
        return 0;
    const std::size_t size = std::clamp<std::int32_t>(record.size, 0, kBoardPktBodySize);
    prototype->Receive(canvas, ByteView(record.body, size), record.flag);
    return 1;
}

void PacketWorkerProc(std::shared_ptr<platform::Event> event, std::shared_ptr<platform::Event> finished)
{
    ParkedQueue& q = Queue();
    while (!event->Wait(kPacketWorkerPeriodMs)) {
        if (FlushPacketQueue() == 0)
            break;
    }
    {
        std::lock_guard lock(q.workerMutex);
        if (q.event == event)
            q.running = false;
    }
    finished->Set();
}

void StartWorkerIfIdle()
{
    ParkedQueue& q = Queue();
    std::lock_guard lock(q.workerMutex);
    if (q.running)
        return;
    if (q.worker.joinable())
        q.worker.join();  // a worker that has finished its last pass
    q.event = std::make_shared<platform::Event>(true, false);
    q.finished = std::make_shared<platform::Event>(true, false);
    q.running = true;
    q.worker = std::thread(PacketWorkerProc, q.event, q.finished);
}

}  // namespace

int QueueReceivedPacket(const std::shared_ptr<IPacketCanvas>& canvas, const stBOARD_PKT& record)
{
    if (record.type == DRAW_WEB_URL || record.type == DRAW_WEB_SCROLL)
        return 0;
    if (record.type == DRAW_CONTENT) {
        std::lock_guard delivery(Queue().delivery);
        FlushPacketQueue();
        return ApplyRecord(canvas.get(), record);
    }
    ParkedQueue& q = Queue();
    const std::wstring key = RecordKey(record);
    {
        std::lock_guard lock(q.mutex);
        q.lastPageKey = key;
    }
    // The page is asked and the record parked or applied in one turn: a record parked
    // just as its page came up could otherwise go after a newer one applied at once.
    std::lock_guard delivery(q.delivery);
    const std::wstring current = canvas ? canvas->CurrentPageKey() : std::wstring();
    if (key != current) {
        {
            std::lock_guard lock(q.mutex);
            q.map[++q.lastKey] = std::make_unique<Parked>(Parked{canvas, record, platform::Now()});
        }
        StartWorkerIfIdle();
        return 0;
    }
    // The parked records of this page go first.
    FlushPacketQueue();
    return ApplyRecord(canvas.get(), record);
}

int FlushPacketQueue()
{
    ParkedQueue& q = Queue();
    struct Candidate {
        std::uint64_t key;
        std::shared_ptr<IPacketCanvas> canvas;
        std::wstring pageKey;
        int type;
    };
    std::vector<Candidate> candidates;
    std::lock_guard delivery(q.delivery);
    {
        std::lock_guard lock(q.mutex);
        if (q.map.empty())
            return 0;
        for (const auto& [key, entry] : q.map)
            candidates.push_back({key, entry->canvas, RecordKey(entry->record), entry->record.type});
    }
    // The canvases are asked for their page without the lock held, each once per pass:
    // a page turned while the pass asks would otherwise send the newer part of its
    // records now and the older part a pass later.
    std::map<const IPacketCanvas*, std::wstring> pages;
    std::vector<std::uint64_t> shown;
    for (const Candidate& c : candidates) {
        if (!c.canvas || !FindPacketPrototype(c.type))
            continue;
        auto page = pages.find(c.canvas.get());
        if (page == pages.end())
            page = pages.emplace(c.canvas.get(), c.canvas->CurrentPageKey()).first;
        if (page->second == c.pageKey)
            shown.push_back(c.key);
    }
    std::vector<std::unique_ptr<Parked>> due;
    std::size_t left = 0;
    {
        std::lock_guard lock(q.mutex);
        for (const std::uint64_t key : shown) {
            auto it = q.map.find(key);
            if (it != q.map.end()) {
                due.push_back(std::move(it->second));
                q.map.erase(it);
            }
        }
        const auto now = platform::Now();
        std::erase_if(q.map, [&](const auto& item) {
            return now - item.second->parkedAt > std::chrono::milliseconds(kParkedPacketMaxAgeMs);
        });
        // Oldest first when the queue holds too many.
        while (q.map.size() > kParkedPacketCap)
            q.map.erase(q.map.begin());
        left = q.map.size();
    }
    // Applied outside the lock: the canvas applies records on the user-interface
    // thread, which may itself be about to park a packet.
    for (auto& entry : due)
        ApplyRecord(entry->canvas.get(), entry->record);
    return static_cast<int>(left);
}

int GetParkedPacketCount()
{
    ParkedQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return static_cast<int>(q.map.size());
}

bool IsPacketWorkerRunning() { return Queue().running.load(); }

void StopPacketWorker()
{
    ParkedQueue& q = Queue();
    std::thread worker;
    std::shared_ptr<platform::Event> event;
    std::shared_ptr<platform::Event> finished;
    {
        std::lock_guard lock(q.workerMutex);
        worker = std::move(q.worker);
        event = std::move(q.event);
        finished = std::move(q.finished);
        q.running = false;
    }
    if (event)
        event->Set();
    if (worker.joinable()) {
        // A pass in progress may be waiting on a canvas: at most 2000 ms, then the
        // worker is left to end on its own (it holds its own events).
        if (finished && finished->Wait(2000))
            worker.join();
        else
            worker.detach();
    }
    std::lock_guard lock(q.mutex);
    q.map.clear();
}
