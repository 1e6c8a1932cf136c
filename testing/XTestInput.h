#pragma once
// A person at a real X server (an XvfbServer of the test): the pointer and the keys
// through the XTest extension, the program's windows found by their title, and the
// screen read back as pixels. Every call waits until the server has taken it; what the
// program does with the input comes later, so a test waits on what it expects to see.
// A test that includes this links X11 and Xtst (PkgConfig::XLIB) and compiles its file
// apart from a unity batch (Xlib's macros None, Bool, Status).
//
//     XTestInput person(xvfb.Display());
//     const auto window = person.WaitForWindow("Inkvale", std::chrono::seconds(60));
//     person.Drag(100, 100, 300, 200);
//     person.Key(XK_Escape);
//     const XTestInput::Shot shot = person.Grab(0, 0, 640, 480);
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/PollUntil.h"

class XTestInput {
public:
    explicit XTestInput(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        // A window can go between listing it and asking about it (the program closes a
        // popup): the request then fails, which Xlib's default handler would answer by
        // ending the test process. A failed request just finds nothing here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XTestInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool Connected() const { return m_display != nullptr; }

    // A mapped window and where it lies on the screen.
    struct WindowPlace {
        unsigned long id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        std::string title;
    };

    // The mapped windows whose title holds `title`, top-level ones first in stacking order.
    std::vector<WindowPlace> Windows(const std::string& title)
    {
        std::vector<WindowPlace> found;
        if (m_display)
            Collect(DefaultRootWindow(m_display),
                    [&](Window, const std::string& name) { return !name.empty() && name.find(title) != std::string::npos; },
                    found);
        return found;
    }
    // The mapped windows of the program whose X class (or instance name) is `program`,
    // whatever their titles.
    std::vector<WindowPlace> WindowsOf(const std::string& program)
    {
        std::vector<WindowPlace> found;
        if (m_display)
            Collect(DefaultRootWindow(m_display), [&](Window w, const std::string&) { return ClassIs(w, program); },
                    found);
        return found;
    }

    // The first mapped window whose title holds `title`, once one shows within `timeout`.
    std::optional<WindowPlace> WaitForWindow(const std::string& title, std::chrono::milliseconds timeout,
                                             const std::function<bool(const WindowPlace&)>& accept = {})
    {
        return PollFor(
            [&]() -> std::optional<WindowPlace> {
                for (const WindowPlace& w : Windows(title))
                    if (!accept || accept(w))
                        return w;
                return std::nullopt;
            },
            timeout, kLookAgain);
    }

    // Whether the keyboard focus is in `window` or one of its children: keys sent now
    // reach it. A window is mapped a moment before it takes the focus.
    bool HasFocus(unsigned long window)
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        while (focus != None && focus != PointerRoot) {
            if (focus == window)
                return true;
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, focus, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            focus = parent;
        }
        return false;
    }

    // The process that made `window`, as its toolkit tells it (_NET_WM_PID, which Qt
    // sets on its windows): what a person signals to end that program. 0 when the
    // window tells none.
    long WindowPid(unsigned long window)
    {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        long pid = 0;
        if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &value) == Success &&
            value) {
            if (format == 32 && count == 1)
                pid = *reinterpret_cast<const long*>(value);
            XFree(value);
        }
        return pid;
    }

    void Move(int x, int y)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
        XSync(m_display, False);
    }
    void Button(unsigned button, bool down)
    {
        XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void Click(int x, int y, unsigned button = 1)
    {
        Move(x, y);
        Pause();
        Button(button, true);
        Pause();
        Button(button, false);
        Pause();
    }
    // Presses at the first point, moves in `steps` steps to the second and releases.
    void Drag(int x1, int y1, int x2, int y2, int steps = 20)
    {
        Move(x1, y1);
        Pause();
        Button(1, true);
        for (int i = 1; i <= steps; ++i) {
            Pause();
            Move(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        }
        Pause();
        Button(1, false);
        Pause();
    }
    // Turns the wheel over a point: `clicks` notches away from the person (down the
    // page) when positive, towards when negative.
    void Wheel(int x, int y, int clicks)
    {
        Move(x, y);
        const unsigned button = clicks > 0 ? 5 : 4;
        for (int i = 0; i < (clicks > 0 ? clicks : -clicks); ++i) {
            Pause();
            Button(button, true);
            Button(button, false);
        }
        Pause();
    }
    // Presses and releases a key (an X key symbol such as XK_Escape), with the
    // modifier keys given held around it.
    void Key(unsigned long keysym, const std::vector<unsigned long>& modifiers = {})
    {
        for (unsigned long m : modifiers)
            FakeKey(m, true);
        FakeKey(keysym, true);
        Pause();
        FakeKey(keysym, false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            FakeKey(*m, false);
        Pause();
    }
    // Types plain ASCII text, with Shift held for the characters that need it.
    void Type(const std::string& text)
    {
        for (char c : text) {
            const KeySym symbol = static_cast<unsigned char>(c);
            const KeyCode code = XKeysymToKeycode(m_display, symbol);
            const bool shifted = code && XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol &&
                                 XkbKeycodeToKeysym(m_display, code, 0, 1) == symbol;
            if (shifted)
                Key(symbol, {XK_Shift_L});
            else
                Key(symbol);
        }
    }

    // A part of the screen as 0xRRGGBB pixels, row by row.
    struct Shot {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;

        std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
        bool Empty() const { return pixels.empty(); }
        // How many pixels differ from `other` (of the same size; all when the sizes differ).
        std::size_t Differing(const Shot& other) const
        {
            if (other.width != width || other.height != height)
                return pixels.size();
            std::size_t n = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i)
                n += pixels[i] != other.pixels[i];
            return n;
        }
        // How many pixels have a colour other than `colour`.
        std::size_t Other(std::uint32_t colour) const
        {
            std::size_t n = 0;
            for (std::uint32_t p : pixels)
                n += p != colour;
            return n;
        }
        // How many pixels are a strong green, the colour of the blocks of the tests'
        // pages (JPEG and scaling leave it green).
        std::size_t Green() const
        {
            std::size_t n = 0;
            for (std::uint32_t p : pixels) {
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                n += g > 100 && r < 70 && b < 70;
            }
            return n;
        }
        // Written as a binary PPM, for a person to look at when a check fails.
        bool SavePpm(const std::string& path) const
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f)
                return false;
            std::fprintf(f, "P6\n%d %d\n255\n", width, height);
            for (std::uint32_t p : pixels) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            return std::fclose(f) == 0;
        }
    };

    Shot Grab(int x, int y, int width, int height)
    {
        Shot shot;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return shot;
        shot.width = width;
        shot.height = height;
        shot.pixels.reserve(static_cast<std::size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                shot.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFFu);
        XDestroyImage(image);
        return shot;
    }
    Shot GrabScreen()
    {
        return Grab(0, 0, DisplayWidth(m_display, DefaultScreen(m_display)),
                    DisplayHeight(m_display, DefaultScreen(m_display)));
    }

    // A window's title: the UTF-8 one toolkits set, else the plain one (which cannot
    // carry a title outside Latin-1, such as a Korean one).
    std::string Title(Window window)
    {
        std::string title;
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(m_display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &value) ==
                Success &&
            value) {
            title.assign(reinterpret_cast<const char*>(value), count);
            XFree(value);
        }
        XTextProperty property{};
        if (title.empty() && XGetWMName(m_display, window, &property) && property.value) {
            title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            XFree(property.value);
        }
        return title;
    }

    // Polls `done` until it holds or `timeout` passes; whether it held.
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        return PollUntil(done, timeout, kLookAgain);
    }

protected:
    // How often a waiting person looks at the screen again.
    static constexpr std::chrono::milliseconds kLookAgain{50};

    // Between the events of one gesture: a person's hand is never faster than this, and
    // a program that merges motion events still sees a path.
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }

    Display* m_display = nullptr;

private:

    void FakeKey(unsigned long keysym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

    bool ClassIs(Window window, const std::string& program)
    {
        XClassHint hint{};
        if (!XGetClassHint(m_display, window, &hint))
            return false;
        const bool is = (hint.res_class && program == hint.res_class) || (hint.res_name && program == hint.res_name);
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        return is;
    }

    void Collect(Window parent, const std::function<bool(Window, const std::string&)>& take,
                 std::vector<WindowPlace>& found)
    {
        Window root = 0, parentOut = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, parent, &root, &parentOut, &children, &count))
            return;
        // Topmost first.
        for (unsigned i = count; i-- > 0;) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            const std::string name = Title(children[i]);
            if (take(children[i], name)) {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(m_display, children[i], root, 0, 0, &x, &y, &child);
                found.push_back({children[i], x, y, attributes.width, attributes.height, name});
            }
        }
        for (unsigned i = count; i-- > 0;) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
                Collect(children[i], take, found);
        }
        if (children)
            XFree(children);
    }
};
