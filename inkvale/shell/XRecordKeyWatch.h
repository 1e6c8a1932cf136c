#pragma once
// A passive watch of the X server's key events through the RECORD extension: it sees
// the keys typed into any program of the display, never grabs a key and changes
// nothing. A worker thread reads the recorded events on a connection of its own and
// hands each Ctrl, Alt and F1-F3 press or release to the callback, which runs on that
// worker (the owner queues it to its UI thread). Stopping ends the worker within one
// poll interval.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "inkvale/shell/HotkeyTracker.h"

struct XRecordKeyEvent {
    HotkeyKey key;
    bool pressed;
    bool autoRepeat;  // a press of a key that is down already
    bool altHeld;
    std::uint32_t time;
};

class XRecordKeyWatch {
public:
    using Callback = std::function<void(const XRecordKeyEvent&)>;

    // Watches `display` (the DISPLAY variable's when empty); Running() says whether the
    // server has the extension and the watch started.
    XRecordKeyWatch(const std::string& display, Callback callback);
    ~XRecordKeyWatch();
    XRecordKeyWatch(const XRecordKeyWatch&) = delete;
    XRecordKeyWatch& operator=(const XRecordKeyWatch&) = delete;

    bool Running() const { return m_worker.joinable(); }
    void Stop();

    struct State;

private:
    void Run();

    std::unique_ptr<State> m_state;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};
