#pragma once
// The recording hotkeys Ctrl+F1 (start), Ctrl+F2 (pause) and Ctrl+F3 (stop): a key
// release acts while Ctrl has been pressed since the last key release. A Ctrl press
// arms the tracker; the next release of any key disarms it, and it acts when that key
// is F1, F2 or F3. Releasing Ctrl before any F key went down therefore disarms it; once
// F1, F2 or F3 went down while armed, Ctrl may come up first (a quick chord needs no
// hold) and the F key still acts at its release. Holding Ctrl while pressing F1 twice
// starts once. Keys typed with Alt held (system keys) and the
// keyboard's auto-repeat are not looked at. The tracker never swallows a key: its
// feeds only watch. Pure state, fed by the key sources of HotkeyMonitor.h.
#include <cstdint>

// Escape is no hotkey: it ends a presentation (HotkeyMonitor::SetEscapeHandler).
enum class HotkeyKey { Control, F1, F2, F3, Alt, Escape, Other };
enum class HotkeyAction { None, StartRecording, PauseRecording, StopRecording };

class HotkeyTracker {
public:
    // A key went down at `time` (milliseconds, any clock but never 0 for a real press).
    void KeyDown(HotkeyKey key, std::uint32_t time, bool autoRepeat, bool altHeld);
    // A key went up: what the hotkeys ask for.
    HotkeyAction KeyUp(HotkeyKey key, bool altHeld);

    bool Armed() const { return m_armed; }
    std::uint32_t CtrlDownTime() const { return m_ctrlDownTime; }

private:
    std::uint32_t m_ctrlDownTime = 0;
    bool m_armed = false;
    bool m_chordKeyDown = false;  // F1, F2 or F3 went down while armed
};
