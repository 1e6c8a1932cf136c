// The recording hotkeys: the tracker's rules, the key filter of the focused program and
// the passive XRecord watch of a private X server, with keys pressed through XTest.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>

#include "inkvale/shell/HotkeyMonitor.h"
#include "inkvale/shell/HotkeyTracker.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "testing/XvfbServer.h"

// Xlib's headers come last: their macros (None, Bool, Status) would break the others.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None
#undef Bool
#undef Status
#undef KeyPress
#undef KeyRelease

namespace {

struct Step {
    bool down;
    HotkeyKey key;
    bool repeat = false;
    bool alt = false;
};

std::vector<HotkeyAction> Play(HotkeyTracker& tracker, const std::vector<Step>& steps)
{
    std::vector<HotkeyAction> actions;
    std::uint32_t time = 100;
    for (const Step& s : steps) {
        if (s.down) {
            tracker.KeyDown(s.key, time++, s.repeat, s.alt);
        } else if (const HotkeyAction a = tracker.KeyUp(s.key, s.alt); a != HotkeyAction::None) {
            actions.push_back(a);
        }
    }
    return actions;
}

TEST(HotkeyTrackerTest, CtrlArmsAndTheNextKeyReleaseActs)
{
    using K = HotkeyKey;
    using A = HotkeyAction;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<A> actions;
    };
    const Case cases[] = {
        {"Ctrl F1", {{true, K::Control}, {true, K::F1}, {false, K::F1}, {false, K::Control}}, {A::StartRecording}},
        {"Ctrl F2", {{true, K::Control}, {true, K::F2}, {false, K::F2}}, {A::PauseRecording}},
        {"Ctrl F3", {{true, K::Control}, {true, K::F3}, {false, K::F3}}, {A::StopRecording}},
        {"Ctrl up first", {{true, K::Control}, {false, K::Control}, {false, K::F1}}, {}},
        {"a quick chord: Ctrl up a moment before F1",
         {{true, K::Control}, {true, K::F1}, {false, K::Control}, {false, K::F1}},
         {A::StartRecording}},
        {"a quick chord, then F1 alone",
         {{true, K::Control}, {true, K::F2}, {false, K::Control}, {false, K::F2}, {true, K::F1}, {false, K::F1}},
         {A::PauseRecording}},
        {"Ctrl held, F1 twice",
         {{true, K::Control}, {true, K::F1}, {false, K::F1}, {true, K::F1}, {false, K::F1}},
         {A::StartRecording}},
        {"a new Ctrl press re-arms",
         {{true, K::Control}, {true, K::F1}, {false, K::F1}, {false, K::Control}, {true, K::Control},
          {true, K::F3}, {false, K::F3}},
         {A::StartRecording, A::StopRecording}},
        {"another key between", {{true, K::Control}, {true, K::Other}, {false, K::Other}, {false, K::F1}}, {}},
        {"Ctrl auto-repeat after the act",
         {{true, K::Control}, {true, K::F1}, {false, K::F1}, {true, K::Control, true}, {false, K::F2}},
         {A::StartRecording}},
        {"Alt held", {{true, K::Control, false, true}, {true, K::F1, false, true}, {false, K::F1, false, true}}, {}},
        {"a release with Alt held is not looked at",
         {{true, K::Control}, {true, K::F1}, {false, K::F1, false, true}, {false, K::F2}},
         {A::PauseRecording}},
        {"F1 alone", {{true, K::F1}, {false, K::F1}}, {}},
    };
    for (const Case& c : cases) {
        HotkeyTracker tracker;
        EXPECT_EQ(Play(tracker, c.steps), c.actions) << c.name;
    }
}

// Without the X watch the program's own key events feed the hotkeys; nothing is consumed.
TEST(HotkeyMonitorTest, TheKeyFilterFeedsTheHotkeysWithoutConsumingKeys)
{
    std::vector<HotkeyAction> actions;
    HotkeyMonitor monitor([&](HotkeyAction a) { actions.push_back(a); }, HotkeyMonitor::Source::FocusOnly);
    EXPECT_EQ(monitor.ActiveSource(), HotkeyMonitor::Source::FocusOnly);
    struct Receiver : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
        void keyReleaseEvent(QKeyEvent*) override { ++keys; }
    } widget;
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(type, key, mods);
        QCoreApplication::sendEvent(&widget, &event);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_F2, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(actions, std::vector<HotkeyAction>{HotkeyAction::PauseRecording});
    EXPECT_EQ(widget.keys, 4);
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier | Qt::AltModifier);
    send(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
    send(QEvent::KeyRelease, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(actions.size(), 1u);
}

// The X watch sees keys typed into any program of the display.
TEST(HotkeyMonitorTest, TheXRecordWatchSeesKeysOfTheWholeDisplay)
{
    XvfbServer xvfb(640, 480);
    ASSERT_TRUE(xvfb.Running());
    std::vector<HotkeyAction> actions;
    HotkeyMonitor monitor([&](HotkeyAction a) { actions.push_back(a); }, HotkeyMonitor::Source::XRecord,
                          xvfb.Display());
    ASSERT_EQ(monitor.ActiveSource(), HotkeyMonitor::Source::XRecord);

    Display* typist = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(typist, nullptr);
    const auto key = [&](KeySym symbol, bool down) {
        XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, symbol), down ? True : False, CurrentTime);
        XSync(typist, False);
    };
    key(XK_Control_L, true);
    key(XK_F1, true);
    key(XK_F1, false);
    key(XK_F1, true);
    key(XK_F1, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(inktest::WaitFor([&] { return !actions.empty(); }));
    // Ctrl released before F3: nothing; Alt held: nothing; then Ctrl+F3 stops.
    key(XK_Control_L, true);
    key(XK_Control_L, false);
    key(XK_F3, true);
    key(XK_F3, false);
    key(XK_Alt_L, true);
    key(XK_Control_L, true);
    key(XK_F2, true);
    key(XK_F2, false);
    key(XK_Control_L, false);
    key(XK_Alt_L, false);
    key(XK_Control_L, true);
    key(XK_F3, true);
    key(XK_F3, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(inktest::WaitFor([&] { return actions.size() >= 2; }));
    EXPECT_EQ(actions, (std::vector<HotkeyAction>{HotkeyAction::StartRecording, HotkeyAction::StopRecording}));

    // Esc typed into any program reaches the escape handler once per release; it is no
    // hotkey. A cleared handler hears nothing.
    int escapes = 0;
    monitor.SetEscapeHandler([&] { ++escapes; });
    key(XK_Escape, true);
    key(XK_Escape, true);  // auto-repeat
    key(XK_Escape, false);
    ASSERT_TRUE(inktest::WaitFor([&] { return escapes >= 1; }));
    monitor.SetEscapeHandler({});
    key(XK_Escape, true);
    key(XK_Escape, false);
    key(XK_Control_L, true);
    key(XK_F2, true);
    key(XK_F2, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(inktest::WaitFor([&] { return actions.size() >= 3; }));
    XCloseDisplay(typist);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(actions.back(), HotkeyAction::PauseRecording);
}

}  // namespace
