#pragma once
// A person at a private X server: what the screen shows (pixels and the top-level
// windows), the mouse and the keyboard through XTest, and whether a window's program
// still answers (the window manager's ping, which toolkits answer from their event loop).
#include <QImage>
#include <QRect>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib's headers come last: their macros (None, Bool, Status) would break the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

class XDesk {
public:
    struct TopLevel {
        ::Window id = 0;
        std::string name;
        QRect rect;
        bool popup = false;  // override-redirect: a menu, a drop-down list, a tool tip
        std::string program;  // the class of its WM_CLASS: which program shows it
    };

    explicit XDesk(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            return;
        // A window may go between a listing and a look at it: that is no failure.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_root = DefaultRootWindow(m_display);
        // A ping's answer goes to the root window for its structure listeners.
        XSelectInput(m_display, m_root, StructureNotifyMask | SubstructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        m_delete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        m_netName = XInternAtom(m_display, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    }
    ~XDesk()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    bool Open() const { return m_display != nullptr; }

    // The viewable top-level windows, bottom of the stack first.
    std::vector<TopLevel> Windows()
    {
        std::vector<TopLevel> list;
        ::Window rootOut = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, m_root, &rootOut, &parent, &children, &count))
            return list;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (a.width <= 3 && a.height <= 3)
                continue;
            TopLevel top;
            top.id = children[i];
            top.rect = QRect(a.x, a.y, a.width, a.height);
            top.popup = a.override_redirect != 0;
            top.name = Title(children[i]);
            XClassHint hint{};
            if (XGetClassHint(m_display, children[i], &hint)) {
                if (hint.res_class)
                    top.program = hint.res_class;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            list.push_back(top);
        }
        if (children)
            XFree(children);
        return list;
    }

    // A window's title: the UTF-8 one toolkits set, else the plain one (which cannot
    // carry a title outside Latin-1, such as a Korean one).
    std::string Title(::Window window)
    {
        std::string title;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(m_display, window, m_netName, 0, 1024, False, m_utf8, &type, &format, &count, &after,
                               &value) == Success &&
            value) {
            title.assign(reinterpret_cast<const char*>(value), count);
            XFree(value);
        }
        char* name = nullptr;
        if (title.empty() && XFetchName(m_display, window, &name) && name) {
            title = name;
            XFree(name);
        }
        return title;
    }

    // What the screen shows in `area` (the whole screen for a null one).
    QImage Grab(QRect area = {})
    {
        XWindowAttributes a{};
        XGetWindowAttributes(m_display, m_root, &a);
        const QRect screen(0, 0, a.width, a.height);
        area = area.isNull() ? screen : area.intersected(screen);
        QImage image(area.size(), QImage::Format_RGB32);
        if (area.isEmpty())
            return image;
        XImage* x = XGetImage(m_display, m_root, area.x(), area.y(), static_cast<unsigned>(area.width()),
                              static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
        if (!x)
            return {};
        for (int row = 0; row < area.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < area.width(); ++col)
                line[col] = 0xFF000000u | static_cast<QRgb>(XGetPixel(x, col, row));
        }
        XDestroyImage(x);
        return image;
    }

    void MoveTo(QPoint at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XSync(m_display, False);
    }
    void Click(QPoint at)
    {
        MoveTo(at);
        // The toolkit sees the pointer arrive before the press, as with a hand.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    void DoubleClick(QPoint at)
    {
        Click(at);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    // Presses at `from`, moves to `to` in small steps, as a hand draws, and lets go.
    void Drag(QPoint from, QPoint to)
    {
        MoveTo(from);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XSync(m_display, False);
        constexpr int kSteps = 20;
        for (int i = 1; i <= kSteps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            MoveTo(from + (to - from) * i / kSteps);
        }
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    void Key(KeySym symbol, bool shift = false)
    {
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
        XSync(m_display, False);
    }
    // Letters, digits, '_' and '-'.
    void Type(const std::string& text)
    {
        for (const char c : text) {
            if (c == '_')
                Key(XK_underscore, true);
            else if (c == '-')
                Key(XK_minus);
            else if (c >= 'A' && c <= 'Z')
                Key(XK_a + (c - 'A'), true);
            else if (c >= 'a' && c <= 'z')
                Key(XK_a + (c - 'a'));
            else if (c >= '0' && c <= '9')
                Key(XK_0 + (c - '0'));
        }
    }

    // A window of another program, shown at `area` with the keyboard focus: the keys
    // typed next go to it, not to the program under test.
    ::Window OpenFocusedWindow(QRect area)
    {
        const ::Window window =
            XCreateSimpleWindow(m_display, m_root, area.x(), area.y(), static_cast<unsigned>(area.width()),
                                static_cast<unsigned>(area.height()), 0, 0, WhitePixel(m_display, 0));
        XStoreName(m_display, window, "another program");
        XMapRaised(m_display, window);
        XSync(m_display, False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        XWindowAttributes a{};
        while (XGetWindowAttributes(m_display, window, &a) && a.map_state != IsViewable &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        return window;
    }
    void CloseWindow(::Window window)
    {
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }
    // The window with the keyboard focus.
    ::Window Focus()
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }

    // Asks the window's program to close it, as a window manager's close button does.
    void AskToClose(::Window window)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(m_delete);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &e);
        XSync(m_display, False);
    }

    // Whether the program of `window` answers a ping within `timeout`.
    bool Answers(::Window window, std::chrono::milliseconds timeout)
    {
        const long token = ++m_pingToken;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(m_ping);
        e.xclient.data.l[1] = token;
        e.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(m_display, window, False, NoEventMask, &e);
        XSync(m_display, False);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(m_display)) {
                XEvent reply{};
                XNextEvent(m_display, &reply);
                if (reply.type == ClientMessage && reply.xclient.message_type == m_protocols &&
                    static_cast<Atom>(reply.xclient.data.l[0]) == m_ping && reply.xclient.data.l[1] == token)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    Display* m_display = nullptr;
    ::Window m_root = 0;
    Atom m_protocols = 0;
    Atom m_ping = 0;
    Atom m_delete = 0;
    Atom m_netName = 0;
    Atom m_utf8 = 0;
    long m_pingToken = 0;
};
