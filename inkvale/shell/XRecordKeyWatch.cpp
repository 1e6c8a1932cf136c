#include "inkvale/shell/XRecordKeyWatch.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>

#include <array>
#include <bitset>

namespace {

// How long the worker waits for events before it looks at the stop flag.
constexpr int kPollMs = 50;

}  // namespace

struct XRecordKeyWatch::State {
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    Callback callback;
    // Key codes of the keys the hotkeys look at.
    std::bitset<256> control_codes, alt_codes;
    std::array<KeyCode, 3> f_codes{};
    KeyCode escape_code = 0;
    std::bitset<256> down;

    HotkeyKey KeyOf(unsigned code) const
    {
        if (code >= 256)
            return HotkeyKey::Other;
        if (control_codes[code])
            return HotkeyKey::Control;
        if (alt_codes[code])
            return HotkeyKey::Alt;
        if (escape_code != 0 && code == escape_code)
            return HotkeyKey::Escape;
        for (std::size_t i = 0; i < f_codes.size(); ++i) {
            if (f_codes[i] == code)
                return static_cast<HotkeyKey>(static_cast<int>(HotkeyKey::F1) + static_cast<int>(i));
        }
        return HotkeyKey::Other;
    }
    bool AltHeld() const { return (down & alt_codes).any(); }

    void OnData(XRecordInterceptData* record)
    {
        if (record->category == XRecordFromServer && record->data) {
            const auto* event = reinterpret_cast<const xEvent*>(record->data);
            const int type = event->u.u.type & 0x7F;
            const unsigned code = event->u.u.detail;
            if ((type == KeyPress || type == KeyRelease) && code < 256) {
                const bool pressed = type == KeyPress;
                const bool repeat = pressed && down[code];
                const bool alt = AltHeld();
                down[code] = pressed;
                callback(XRecordKeyEvent{KeyOf(code), pressed, repeat, alt,
                                         static_cast<std::uint32_t>(event->u.keyButtonPointer.time)});
            }
        }
        XRecordFreeData(record);
    }
};

namespace {

void Intercept(XPointer closure, XRecordInterceptData* record)
{
    reinterpret_cast<XRecordKeyWatch::State*>(closure)->OnData(record);
}

void MarkCodes(Display* display, std::bitset<256>& codes, std::initializer_list<KeySym> symbols)
{
    for (KeySym symbol : symbols) {
        if (const KeyCode code = XKeysymToKeycode(display, symbol))
            codes[code] = true;
    }
}

}  // namespace

XRecordKeyWatch::XRecordKeyWatch(const std::string& display, Callback callback) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.callback = std::move(callback);
    const char* name = display.empty() ? nullptr : display.c_str();
    s.control = XOpenDisplay(name);
    s.data = s.control ? XOpenDisplay(name) : nullptr;
    int major = 0;
    int minor = 0;
    if (!s.data || !XRecordQueryVersion(s.control, &major, &minor))
        return;
    MarkCodes(s.control, s.control_codes, {XK_Control_L, XK_Control_R});
    MarkCodes(s.control, s.alt_codes, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift});
    s.f_codes = {XKeysymToKeycode(s.control, XK_F1), XKeysymToKeycode(s.control, XK_F2),
                 XKeysymToKeycode(s.control, XK_F3)};
    s.escape_code = XKeysymToKeycode(s.control, XK_Escape);
    XRecordRange* range = XRecordAllocRange();
    if (!range)
        return;
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    s.context = XRecordCreateContext(s.control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(s.control, False);
    if (!s.context || !XRecordEnableContextAsync(s.data, s.context, Intercept, reinterpret_cast<XPointer>(&s)))
        return;
    m_worker = std::thread([this] { Run(); });
}

XRecordKeyWatch::~XRecordKeyWatch()
{
    Stop();
    State& s = *m_state;
    if (s.context)
        XRecordFreeContext(s.control, s.context);
    if (s.data)
        XCloseDisplay(s.data);
    if (s.control)
        XCloseDisplay(s.control);
}

void XRecordKeyWatch::Run()
{
    pollfd fd{ConnectionNumber(m_state->data), POLLIN, 0};
    while (!m_stop.load()) {
        XRecordProcessReplies(m_state->data);
        fd.revents = 0;
        ::poll(&fd, 1, kPollMs);
    }
}

void XRecordKeyWatch::Stop()
{
    if (!m_worker.joinable())
        return;
    m_stop = true;
    m_worker.join();
    XRecordDisableContext(m_state->control, m_state->context);
    XSync(m_state->control, False);
}
