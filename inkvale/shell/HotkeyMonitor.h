#pragma once
// Feeds the recording hotkeys' tracker (HotkeyTracker.h) and reports what they ask
// for on the UI thread. Under X11 the keys come from a passive XRecord watch of the
// whole display, so the hotkeys work while another program has the focus, and no key
// is ever grabbed. Where that is not to be had (Wayland, a server without RECORD, the
// offscreen platform) an application-wide key filter feeds it: the hotkeys then work
// only while this program has the focus. The filter watches and never consumes a key.
#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "inkvale/shell/HotkeyTracker.h"

class XRecordKeyWatch;

class HotkeyMonitor : public QObject {
public:
    using Handler = std::function<void(HotkeyAction)>;
    enum class Source { XRecord, FocusOnly };

    // The watch of `display` (DISPLAY's when empty) when the application runs on X11,
    // otherwise the key filter.
    explicit HotkeyMonitor(Handler handler);
    // A chosen source; the XRecord watch falls back to the key filter when it cannot start.
    HotkeyMonitor(Handler handler, Source source, const std::string& display = {});
    ~HotkeyMonitor() override;

    Source ActiveSource() const { return m_source; }
    // Called on the UI thread when Esc is released (not its auto-repeat), from the same
    // source as the hotkeys: under X11 whichever program has the focus. Empty: none.
    void SetEscapeHandler(std::function<void()> handler) { m_escapeHandler = std::move(handler); }
    const HotkeyTracker& Tracker() const { return m_tracker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Start(Source source, const std::string& display);
    void Feed(HotkeyKey key, bool pressed, bool autoRepeat, bool altHeld, std::uint32_t time);

    Handler m_handler;
    std::function<void()> m_escapeHandler;
    HotkeyTracker m_tracker;
    Source m_source = Source::FocusOnly;
    std::unique_ptr<XRecordKeyWatch> m_watch;
};
