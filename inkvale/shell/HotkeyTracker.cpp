#include "inkvale/shell/HotkeyTracker.h"

void HotkeyTracker::KeyDown(HotkeyKey key, std::uint32_t time, bool autoRepeat, bool altHeld)
{
    if (autoRepeat || altHeld)
        return;
    if (key == HotkeyKey::F1 || key == HotkeyKey::F2 || key == HotkeyKey::F3) {
        m_chordKeyDown = m_armed;
        return;
    }
    if (key != HotkeyKey::Control || m_ctrlDownTime != 0)
        return;
    // A press at time 0 still arms: the time only says that Ctrl is down.
    m_ctrlDownTime = time != 0 ? time : 1;
    m_armed = true;
}

HotkeyAction HotkeyTracker::KeyUp(HotkeyKey key, bool altHeld)
{
    if (altHeld || key == HotkeyKey::Alt)
        return HotkeyAction::None;
    m_ctrlDownTime = 0;
    // A quick chord lets Ctrl go a moment before the F key: pressed while armed, the F
    // key still acts at its own release.
    if (key == HotkeyKey::Control && m_chordKeyDown)
        return HotkeyAction::None;
    m_chordKeyDown = false;
    if (!m_armed)
        return HotkeyAction::None;
    m_armed = false;
    switch (key) {
    case HotkeyKey::F1: return HotkeyAction::StartRecording;
    case HotkeyKey::F2: return HotkeyAction::PauseRecording;
    case HotkeyKey::F3: return HotkeyAction::StopRecording;
    default: return HotkeyAction::None;
    }
}
