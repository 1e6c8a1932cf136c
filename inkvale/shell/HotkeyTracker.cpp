#include "inkvale/shell/HotkeyTracker.h"

void HotkeyTracker::KeyDown(HotkeyKey key, std::uint32_t time, bool autoRepeat, bool altHeld)
{
    if (autoRepeat || altHeld || key != HotkeyKey::Control || m_ctrlDownTime != 0)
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
