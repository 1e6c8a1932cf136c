#include "platform/ui/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <random>

#include "platform/ui/CopyDataChannel.h"

namespace platform::detail {
namespace {

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(WindowDispatcher::MessageEventType()), message(message), wParam(wParam), lParam(lParam)
    {
    }
    const UINT message;
    const WPARAM wParam;
    const LPARAM lParam;
};

constexpr std::uint32_t kLastSerial = 0xFFFF;

// Where a fresh prefix's serials start: somewhere in its lower half, so that numbers
// of a process that held the prefix before are unlikely to be met again.
std::uint32_t FirstSerial()
{
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<std::uint32_t>(1, 0x8000)(random);
}

}  // namespace

Registry& Registry::Instance()
{
    // Never destroyed: widgets and threads may outlive static destruction order.
    static Registry* registry = new Registry;
    return *registry;
}

std::shared_ptr<ThreadInbox> Registry::InboxLocked(QThread* thread)
{
    auto& inbox = m_inboxes[thread];
    if (!inbox)
        inbox = std::make_shared<ThreadInbox>();
    return inbox;
}

HWND Registry::Issue(QWidget* widget, MessageWindow* handler)
{
    if (!widget || QThread::currentThread() != widget->thread())
        return {};
    std::unique_lock lock(m_mutex);
    if (auto it = m_dispatchers.find(widget); it != m_dispatchers.end()) {
        const std::int32_t handle = it->second->Handle();
        if (handle && handler)
            m_windows[handle].handler = handler;
        return HWND(handle);  // null once the widget's message part was destroyed
    }
    if (m_prefixes.empty() || m_nextSerial > kLastSerial) {
        lock.unlock();
        const std::uint16_t prefix = CopyDataChannel::Instance().ReservePrefix();
        lock.lock();
        if (m_prefixes.empty() || m_nextSerial > kLastSerial) {
            m_prefixes.push_back(prefix);
            m_nextSerial = FirstSerial();
        }
    }
    const auto number = static_cast<std::int32_t>((std::uint32_t{m_prefixes.back()} << 16) | m_nextSerial++);
    lock.unlock();

    // Made without the lock: adding a child sends the widget an event.
    auto* dispatcher = new WindowDispatcher(widget, number);
    lock.lock();
    m_windows[number] = Entry{widget, handler, dispatcher, widget->thread()};
    m_dispatchers[widget] = dispatcher;
    InboxLocked(widget->thread())->windows++;
    return HWND(number);
}

bool Registry::OwnsPrefix(std::uint16_t prefix)
{
    std::lock_guard lock(m_mutex);
    return std::find(m_prefixes.begin(), m_prefixes.end(), prefix) != m_prefixes.end();
}

void Registry::Release(std::int32_t handle)
{
    std::vector<std::shared_ptr<PendingSend>> dropped;
    std::unique_lock lock(m_mutex);
    auto it = m_windows.find(handle);
    if (it == m_windows.end())
        return;
    const Entry entry = it->second;
    m_windows.erase(it);
    if (entry.dispatcher)
        entry.dispatcher->Detach();
    if (auto inboxIt = m_inboxes.find(entry.thread); inboxIt != m_inboxes.end()) {
        auto inbox = inboxIt->second;
        auto& queue = inbox->queue;
        for (auto q = queue.begin(); q != queue.end();) {
            if ((*q)->target == handle) {
                dropped.push_back(*q);
                q = queue.erase(q);
            } else {
                ++q;
            }
        }
        if (--inbox->windows == 0 && queue.empty())
            m_inboxes.erase(inboxIt);
    }
    for (auto& send : dropped)
        Finish(lock, send, false);
}

void Registry::DispatcherGone(WindowDispatcher* dispatcher)
{
    const std::int32_t handle = dispatcher->Handle();
    if (handle)
        Release(handle);
    std::lock_guard lock(m_mutex);
    m_dispatchers.erase(dispatcher->Widget());
}

bool Registry::IsLive(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    return m_windows.count(handle) != 0;
}

QWidget* Registry::Widget(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(handle);
    if (it == m_windows.end() || it->second.thread != QThread::currentThread())
        return nullptr;
    return it->second.widget.data();
}

WindowDispatcher* Registry::Dispatcher(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(handle);
    if (it == m_windows.end() || it->second.thread != QThread::currentThread())
        return nullptr;
    return it->second.dispatcher;
}

bool Registry::Post(std::int32_t handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(handle);
    if (it == m_windows.end())
        return false;
    // The dispatcher cannot be destroyed meanwhile: its destructor takes the lock
    // first, and the events posted to it go with it.
    QCoreApplication::postEvent(it->second.dispatcher, new MessageEvent(message, wParam, lParam));
    return true;
}

std::optional<LRESULT> Registry::Dispatch(std::int32_t handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    MessageWindow* handler = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_windows.find(handle);
        if (it == m_windows.end() || it->second.thread != QThread::currentThread())
            return std::nullopt;
        handler = it->second.handler;
    }
    return handler ? handler->WindowProc(message, wParam, lParam) : 0;
}

std::optional<LRESULT> Registry::Send(std::int32_t handle, UINT message, WPARAM wParam, LPARAM lParam,
                                      std::optional<std::chrono::milliseconds> timeout)
{
    QThread* const current = QThread::currentThread();
    std::unique_lock lock(m_mutex);
    auto it = m_windows.find(handle);
    if (it == m_windows.end())
        return std::nullopt;
    if (it->second.thread == current) {
        lock.unlock();
        return Dispatch(handle, message, wParam, lParam);
    }

    auto send = std::make_shared<PendingSend>();
    send->target = handle;
    send->message = message;
    send->wParam = wParam;
    send->lParam = lParam;
    auto mineIt = m_inboxes.find(current);
    // A thread without windows waits on an inbox of its own that nobody else fills.
    auto mine = mineIt != m_inboxes.end() ? mineIt->second : std::make_shared<ThreadInbox>();
    send->senderInbox = mine;
    auto target = InboxLocked(it->second.thread);
    target->queue.push_back(send);
    target->wake.notify_all();
    QCoreApplication::postEvent(it->second.dispatcher, new QEvent(WindowDispatcher::WakeEventType()));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    for (;;) {
        if (send->state == PendingSend::State::Done)
            return send->result;
        if (send->state == PendingSend::State::Dropped)
            return std::nullopt;
        if (!mine->queue.empty()) {
            auto next = mine->queue.front();
            mine->queue.pop_front();
            next->state = PendingSend::State::Running;
            lock.unlock();
            Run(next);
            lock.lock();
            continue;
        }
        if (timeout && send->state == PendingSend::State::Queued) {
            if (Clock::now() >= deadline) {
                auto& queue = target->queue;
                queue.erase(std::remove(queue.begin(), queue.end(), send), queue.end());
                send->state = PendingSend::State::Dropped;
                return std::nullopt;
            }
            mine->wake.wait_until(lock, deadline);
        } else {
            mine->wake.wait(lock);
        }
    }
}

void Registry::SendCopyDataAsync(std::int32_t handle, WPARAM sender, ULONG_PTR tag, std::vector<std::byte> bytes,
                                 std::function<void(bool, LRESULT)> onDone)
{
    std::unique_lock lock(m_mutex);
    auto it = m_windows.find(handle);
    if (it == m_windows.end()) {
        lock.unlock();
        onDone(false, 0);
        return;
    }
    auto send = std::make_shared<PendingSend>();
    send->target = handle;
    send->message = WM_COPYDATA;
    send->wParam = sender;
    send->copyBytes = std::move(bytes);
    send->copyData.dwData = tag;
    send->copyData.cbData = static_cast<DWORD>(send->copyBytes.size());
    send->copyData.lpData = send->copyBytes.empty() ? nullptr : send->copyBytes.data();
    send->lParam = reinterpret_cast<LPARAM>(&send->copyData);
    send->onDone = std::move(onDone);
    auto target = InboxLocked(it->second.thread);
    target->queue.push_back(send);
    target->wake.notify_all();
    QCoreApplication::postEvent(it->second.dispatcher, new QEvent(WindowDispatcher::WakeEventType()));
}

bool Registry::RunQueuedSends()
{
    bool ran = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto it = m_inboxes.find(QThread::currentThread());
        if (it == m_inboxes.end() || it->second->queue.empty())
            return ran;
        auto next = it->second->queue.front();
        it->second->queue.pop_front();
        next->state = PendingSend::State::Running;
        lock.unlock();
        Run(next);
        ran = true;
        lock.lock();
    }
}

void Registry::Run(const std::shared_ptr<PendingSend>& send)
{
    const auto result = Dispatch(send->target, send->message, send->wParam, send->lParam);
    std::unique_lock lock(m_mutex);
    send->result = result.value_or(0);
    Finish(lock, send, result.has_value());
}

void Registry::Finish(std::unique_lock<std::mutex>& lock, const std::shared_ptr<PendingSend>& send, bool delivered)
{
    send->state = delivered ? PendingSend::State::Done : PendingSend::State::Dropped;
    if (send->senderInbox)
        send->senderInbox->wake.notify_all();
    if (auto onDone = std::move(send->onDone)) {
        lock.unlock();
        onDone(delivered, send->result);
        lock.lock();
    }
}

WindowDispatcher::WindowDispatcher(QWidget* widget, std::int32_t handle)
    : QObject(widget), m_widget(widget), m_handle(handle)
{
}

WindowDispatcher::~WindowDispatcher()
{
    KillAllTimers();
    Registry::Instance().DispatcherGone(this);
}

QEvent::Type WindowDispatcher::MessageEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type WindowDispatcher::WakeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool WindowDispatcher::event(QEvent* event)
{
    if (event->type() == MessageEventType()) {
        const auto* message = static_cast<MessageEvent*>(event);
        if (m_handle)
            Registry::Instance().Dispatch(m_handle, message->message, message->wParam, message->lParam);
        return true;
    }
    if (event->type() == WakeEventType()) {
        Registry::Instance().RunQueuedSends();
        return true;
    }
    return QObject::event(event);
}

bool WindowDispatcher::SetTimer(UINT_PTR id, UINT elapseMs)
{
    if (!m_handle)
        return false;
    KillTimer(id);
    const int qtId = startTimer(std::max<UINT>(elapseMs, 10));
    if (!qtId)
        return false;
    m_timers[id] = qtId;
    return true;
}

bool WindowDispatcher::KillTimer(UINT_PTR id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    killTimer(it->second);
    m_timers.erase(it);
    return true;
}

void WindowDispatcher::KillAllTimers()
{
    for (const auto& [id, qtId] : m_timers)
        killTimer(qtId);
    m_timers.clear();
}

void WindowDispatcher::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, qtId] : m_timers) {
        if (qtId == event->timerId()) {
            const UINT_PTR timerId = id;  // the handler may kill or set timers
            Registry::Instance().Dispatch(m_handle, WM_TIMER, timerId, 0);
            return;
        }
    }
}

}  // namespace platform::detail
