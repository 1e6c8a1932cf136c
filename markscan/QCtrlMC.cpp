#include "markscan/QCtrlMC.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "platform/ui/RectConvert.h"
#include "uikit/ChildControl.h"
#include "uikit/SysColors.h"
#include "uikit/WinUser.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

int ScreenDpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace

CQCtrlMC::CQCtrlMC(int position) : m_position(position), m_fill(kWhite), m_text(kBlack) { hide(); }

BOOL CQCtrlMC::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    AttachChildControl(*this, style, rect, parent, id);
    // The GUI font's description with an 8-point bold Arial.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, (8 * ScreenDpiY() + 36) / 72));
    font.setWeight(QFont::Bold);
    m_font = font;
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

void CQCtrlMC::SetColors(COLORREF fill, COLORREF text)
{
    m_fill = fill;
    m_text = text;
    update();
}

void CQCtrlMC::OnLButtonUp()
{
    m_selected = !m_selected;
    if (m_selected)
        SetColors(kBlack, kWhite);
    else
        SetColors(kWhite, kBlack);
    RedrawParentArea(this);
    if (m_onToggled)
        m_onToggled();
}

void CQCtrlMC::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnLButtonUp();
    QWidget::mouseReleaseEvent(event);
}

void CQCtrlMC::paintEvent(QPaintEvent*)
{
    if (!m_font)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(m_fill));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(*m_font);
    painter.setPen(ToQColor(m_text));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_position + 1));
}
