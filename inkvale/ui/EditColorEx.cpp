#include "inkvale/ui/EditColorEx.h"

#include "kits/typeshift/Typeshift.h"
#include "platform/ui/Window.h"

namespace {

constexpr DWORD kImeMode = 8;

}  // namespace

CEditColorEx::CEditColorEx(QWidget* parent) : CEditColor(parent) {}

void CEditColorEx::focusInEvent(QFocusEvent* event)
{
    CEditColor::focusInEvent(event);
    Typeshift_SetIMEMode(platform::HandleOf(this), kImeMode, 0, FALSE);
}
