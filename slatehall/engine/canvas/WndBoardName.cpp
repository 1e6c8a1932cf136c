#include "slatehall/engine/canvas/WndBoardName.h"

#include <QPainter>

#include "platform/ui/Window.h"
#include "uikit/SkinTables.h"

namespace {

constexpr QRgb kNameColour = 0xFF184DAF;  // COLORREF 0xAF4D18

}  // namespace

CWndBoardName::CWndBoardName(const std::wstring& name, QWidget* canvas) : QWidget(canvas), m_name(name)
{
    platform::SetDlgCtrlID(this, kControlId);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(10, 5, 140, 15);  // (10, 5) - (150, 20)
}

void CWndBoardName::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    if (const SkinFont& font = GetSkinFont(1); font.font)
        dc.setFont(*font.font);
    dc.setPen(QColor::fromRgb(kNameColour));
    dc.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                QString::fromStdWString(m_name));
}
