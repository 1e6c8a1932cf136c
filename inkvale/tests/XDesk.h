#pragma once
// A person at a private X server, as the walk sees it: a person's hands (testing's
// XTestInput), and beyond them every top-level window with its kind and program, the
// screen as a picture, close requests as a window manager sends them, another
// program's window with the keyboard, and whether a window's program still answers
// (the window manager's ping, which toolkits answer from their event loop).
#include <QImage>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Xlib's headers come last: their macros (None, Bool, Status) would break the others.
#include <X11/Xatom.h>

#include "testing/XTestInput.h"
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

class XDesk : public XTestInput {
public:
    struct TopLevel {
        ::Window id = 0;
        std::string name;
        QRect rect;
        bool popup = false;  // override-redirect: a menu, a drop-down list, a tool tip
        std::string program;  // the class of its WM_CLASS: which program shows it
    };

    explicit XDesk(const std::string& display) : XTestInput(display)
    {
        if (!m_display)
            return;
        m_root = DefaultRootWindow(m_display);
        // A ping's answer goes to the root window for its structure listeners.
        XSelectInput(m_display, m_root, StructureNotifyMask | SubstructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
        m_delete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    }
    bool Open() const { return Connected(); }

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

    // What `find` finds on the screen once it shows within `timeout`, empty when it did
    // not: the screen is grabbed again until it does, as a person looks again (a window
    // draws a moment after it maps, a part of a window repaints a moment after what
    // covered it went). `seen` gets the last screen looked at, for a failure's message.
    template <typename Find>
    auto WaitToSee(Find find, std::chrono::milliseconds timeout, QImage* seen = nullptr)
    {
        QImage screen;
        auto found = PollFor(
            [&] {
                screen = Grab();
                return find(screen);
            },
            timeout, kLookAgain);
        if (seen)
            *seen = std::move(screen);
        return found;
    }

    void MoveTo(QPoint at) { Move(at.x(), at.y()); }
    void Click(QPoint at) { XTestInput::Click(at.x(), at.y()); }
    void DoubleClick(QPoint at)
    {
        Click(at);
        Click(at);
    }
    // Presses at `from`, moves to `to` in small steps, as a hand draws, and lets go.
    void Drag(QPoint from, QPoint to) { XTestInput::Drag(from.x(), from.y(), to.x(), to.y()); }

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
        PollUntil(
            [&] {
                XWindowAttributes a{};
                return !XGetWindowAttributes(m_display, window, &a) || a.map_state == IsViewable;
            },
            std::chrono::seconds(30));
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

    // Whether `window` asks to be modal (_NET_WM_STATE_MODAL): a box that holds its
    // program's other windows until it is answered, as a window manager sees it.
    bool Modal(::Window window)
    {
        const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
        const Atom modal = XInternAtom(m_display, "_NET_WM_STATE_MODAL", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &value) == Success &&
            value) {
            const auto* atoms = reinterpret_cast<const Atom*>(value);
            found = format == 32 && std::find(atoms, atoms + count, modal) != atoms + count;
            XFree(value);
        }
        return found;
    }

    // Asks the window's program to close it, as a window manager's close button does.
    void AskToClose(::Window window) { SendProtocol(window, m_delete, CurrentTime); }

    // Whether the program of `window` answers a ping within `timeout`.
    bool Answers(::Window window, std::chrono::milliseconds timeout)
    {
        const long token = ++m_pingToken;
        SendProtocol(window, m_ping, token, static_cast<long>(window));
        return PollUntil(
            [&] {
                while (XPending(m_display)) {
                    XEvent reply{};
                    XNextEvent(m_display, &reply);
                    if (reply.type == ClientMessage && reply.xclient.message_type == m_protocols &&
                        static_cast<Atom>(reply.xclient.data.l[0]) == m_ping && reply.xclient.data.l[1] == token)
                        return true;
                }
                return false;
            },
            timeout);
    }

private:
    // A window manager's WM_PROTOCOLS message to `window`: the protocol and its data.
    void SendProtocol(::Window window, Atom protocol, long first, long second = 0)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(protocol);
        e.xclient.data.l[1] = first;
        e.xclient.data.l[2] = second;
        XSendEvent(m_display, window, False, NoEventMask, &e);
        XSync(m_display, False);
    }

    ::Window m_root = 0;
    Atom m_protocols = 0;
    Atom m_ping = 0;
    Atom m_delete = 0;
    long m_pingToken = 0;
};
