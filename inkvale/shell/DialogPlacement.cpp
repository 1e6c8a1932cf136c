#include "inkvale/shell/DialogPlacement.h"

#include "platform/ui/Placement.h"

void CenterOnParentOrScreen(QWidget& window)
{
    QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    platform::CenterInsideScreen(window, owner && owner->isVisible() ? owner : nullptr);
}
