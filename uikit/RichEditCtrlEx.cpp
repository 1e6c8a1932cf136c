#include "uikit/RichEditCtrlEx.h"

#include <QTextBlock>
#include <QTextCursor>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/ChildControl.h"
#include "uikit/SysColors.h"

CRichEditCtrlEx::CRichEditCtrlEx()
{
    hide();
    setFrameShape(QFrame::NoFrame);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { EnforceLimit(position, added); });
}

BOOL CRichEditCtrlEx::Create(DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    AttachChildControl(*this, style, rect, parent, id);
    const bool multiLine = (style & ES_MULTILINE) != 0;
    setLineWrapMode(multiLine && !(style & ES_AUTOHSCROLL) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setReadOnly((style & ES_READONLY) != 0);
    setTabChangesFocus(!multiLine);
    m_created = true;
    OnCreate();
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CRichEditCtrlEx::CreateEx(DWORD, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    return Create(style, rect, parent, id);
}

void CRichEditCtrlEx::OnCreate() {}

void CRichEditCtrlEx::LimitText(int characters) { m_limit = std::max(0, characters); }

int CRichEditCtrlEx::GetTextLength() const { return document()->characterCount() - 1; }

void CRichEditCtrlEx::EnforceLimit(int position, int added)
{
    if (m_enforcing || m_limit <= 0 || added <= 0)
        return;
    const int excess = GetTextLength() - m_limit;
    if (excess <= 0)
        return;
    // Take back the end of what was just inserted.
    m_enforcing = true;
    const int end = position + added;
    QTextCursor cursor(document());
    cursor.setPosition(std::max(position, end - excess));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_enforcing = false;
}

void CRichEditCtrlEx::SetBackgroundColor(COLORREF colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ToQColor(colour));
    setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

RECT CRichEditCtrlEx::GetRect() const
{
    const QRect area = viewport()->geometry();
    const int margin = static_cast<int>(document()->documentMargin());
    return platform::ToRECT(area.adjusted(margin, margin, -margin, -margin));
}
