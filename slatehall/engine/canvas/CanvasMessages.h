#pragma once
// The canvas's window messages and its notices to the host.
#include "platform/ui/Messages.h"
#include "slatehall/engine/model/ContentsView.h"
// WM_TYPEDRECORD (2048, lParam a TypedRecord): one definition with the packet layer,
// whose records it carries.
#include "slatehall/engine/packets/BoardPacketTarget.h"

// Posted to the host window (WM_USER + 2010) with a code and a value.
constexpr UINT UM_BOARD_NOTIFY = WM_USER + 2010;
enum BoardNotifyCode : WPARAM {
    BOARD_NOTIFY_ZOOM = 26,
    BOARD_NOTIFY_POINTER_MODE = 27,
    BOARD_NOTIFY_PAGE = 28,
    BOARD_NOTIFY_SUBVIEW = 1001,
};

