#include "uikit/ToolTipCtrl.h"

#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

#include "platform/ui/RectConvert.h"

CToolTipCtrl::~CToolTipCtrl()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
}

BOOL CToolTipCtrl::Create(QWidget* owner)
{
    if (!owner)
        return FALSE;
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_owner = owner;
    owner->installEventFilter(this);
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(const QString& text, const RECT& rect, UINT id)
{
    if (!m_owner)
        return FALSE;
    m_tools.push_back({id, rect, text});
    return TRUE;
}

void CToolTipCtrl::DelTool(UINT id)
{
    std::erase_if(m_tools, [id](const Tool& tool) { return tool.id == id; });
}

void CToolTipCtrl::UpdateTipText(const QString& text, UINT id)
{
    for (Tool& tool : m_tools) {
        if (tool.id == id)
            tool.text = text;
    }
}

QString CToolTipCtrl::TextAt(const QPoint& point) const
{
    if (m_textAt)
        return m_textAt(point);
    for (const Tool& tool : m_tools) {
        const bool whole = tool.rect.Width() <= 0 || tool.rect.Height() <= 0;
        if (whole || platform::ToQRect(tool.rect).contains(point))
            return tool.text;
    }
    return {};
}

bool CToolTipCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = TextAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_owner);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
