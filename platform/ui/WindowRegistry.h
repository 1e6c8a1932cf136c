#pragma once
// Inside the window layer: the process-wide handle registry, the per-thread queues of
// sent messages and the per-window dispatcher object. Not for use outside platform/ui.
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/Window.h"

class QThread;

namespace platform::detail {

struct ThreadInbox;

// A message sent to a window of another thread, waiting in that thread's inbox.
struct PendingSend {
    enum class State { Queued, Running, Done, Dropped };

    std::int32_t target = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    State state = State::Queued;
    LRESULT result = 0;
    // Told when the send is done or dropped: the waiting sender's inbox, or (for a
    // copy-data block from another process) a completion call made without the lock.
    std::shared_ptr<ThreadInbox> senderInbox;
    std::function<void(bool delivered, LRESULT result)> onDone;
    // A copy-data block received from another process, owned by the send.
    COPYDATASTRUCT copyData;
    std::vector<std::byte> copyBytes;
};

struct ThreadInbox {
    std::deque<std::shared_ptr<PendingSend>> queue;
    std::condition_variable wake;  // new work for this thread, or one of its sends finished
    int windows = 0;
};

class WindowDispatcher;

class Registry {
public:
    static Registry& Instance();

    HWND Issue(QWidget* widget, MessageWindow* handler);
    void Release(std::int32_t handle);  // the handle goes stale
    bool IsLive(std::int32_t handle);
    QWidget* Widget(std::int32_t handle);  // on the window's thread only
    WindowDispatcher* Dispatcher(std::int32_t handle);  // likewise

    bool Post(std::int32_t handle, UINT message, WPARAM wParam, LPARAM lParam);
    // Empty when the window is gone or the time ran out before the handler started.
    std::optional<LRESULT> Send(std::int32_t handle, UINT message, WPARAM wParam, LPARAM lParam,
                                std::optional<std::chrono::milliseconds> timeout);
    // Queues a copy-data block from another process; `onDone` is called on the
    // window's thread (false at once when the window is gone).
    void SendCopyDataAsync(std::int32_t handle, WPARAM sender, ULONG_PTR tag, std::vector<std::byte> bytes,
                           std::function<void(bool delivered, LRESULT result)> onDone);

    // Runs the sends queued for the calling thread's windows; false when there were none.
    bool RunQueuedSends();

    // True when handle numbers with this upper half are this process's.
    bool OwnsPrefix(std::uint16_t prefix);

    // Runs the window's handler on the calling thread, which must be the window's;
    // empty when the window is gone.
    std::optional<LRESULT> Dispatch(std::int32_t handle, UINT message, WPARAM wParam, LPARAM lParam);
    void DispatcherGone(WindowDispatcher* dispatcher);

private:
    struct Entry {
        QPointer<QWidget> widget;
        MessageWindow* handler = nullptr;
        WindowDispatcher* dispatcher = nullptr;
        QThread* thread = nullptr;
    };

    Registry() = default;
    std::shared_ptr<ThreadInbox> InboxLocked(QThread* thread);
    void Run(const std::shared_ptr<PendingSend>& send);
    void Finish(std::unique_lock<std::mutex>& lock, const std::shared_ptr<PendingSend>& send, bool delivered);

    std::mutex m_mutex;
    std::unordered_map<std::int32_t, Entry> m_windows;
    std::unordered_map<QWidget*, WindowDispatcher*> m_dispatchers;
    std::unordered_map<QThread*, std::shared_ptr<ThreadInbox>> m_inboxes;
    std::vector<std::uint16_t> m_prefixes;  // upper halves of this process's handle numbers
    std::uint32_t m_nextSerial = 1;
};

// One per registered widget, a child of it: receives the posted messages and the
// wake-ups for sent ones, and owns the window's timers.
class WindowDispatcher : public QObject {
public:
    WindowDispatcher(QWidget* widget, std::int32_t handle);
    ~WindowDispatcher() override;

    std::int32_t Handle() const { return m_handle; }
    QWidget* Widget() const { return m_widget; }
    void Detach() { m_handle = 0; KillAllTimers(); }
    bool SetTimer(UINT_PTR id, UINT elapseMs);
    bool KillTimer(UINT_PTR id);

    static QEvent::Type MessageEventType();
    static QEvent::Type WakeEventType();

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void KillAllTimers();

    QWidget* const m_widget;  // the parent, kept as a key only
    std::int32_t m_handle;
    std::map<UINT_PTR, int> m_timers;  // window timer id -> Qt timer id
};

}  // namespace platform::detail
